// One C++ object per window class, in the manner of the Win32 BaseWindow
// sample: CreateWindowExW hands `this` over in lpCreateParams, WM_NCCREATE
// stores it in GWLP_USERDATA, and every message after that goes to the
// object's HandleMessage, which hands it to a named handler.
#pragma once

#include <windows.h>

namespace offtide::win32 {

// What every window class shares: one window procedure and one way to
// register and create, whatever the class (made once, not per class).
class WindowBase {
public:
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    HWND Window() const { return hwnd_; }

protected:
    WindowBase() = default;
    // Derived classes destroy their window in their own destructor, while
    // their HandleMessage can still run.
    ~WindowBase() = default;

    void DestroyOwnWindow();

    // Registers the class on first use and creates the window.
    bool CreateWithClass(WNDCLASSEXW cls, DWORD exStyle, const wchar_t* title, DWORD style,
                         int x, int y, int width, int height, HWND parent, HMENU idOrMenu);

    // A message-only window of its own class: never shown, it takes the
    // messages posted to it.
    bool CreateMessageOnly(const wchar_t* className);

    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;

private:
    // The derived class's HandleMessage.
    virtual LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// A window class's object: its messages go to Derived::HandleMessage.
template <class Derived>
class BaseWindow : public WindowBase {
protected:
    BaseWindow() = default;
    ~BaseWindow() = default;

private:
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) final
    {
        return static_cast<Derived*>(this)->HandleMessage(msg, wParam, lParam);
    }
};

}  // namespace offtide::win32
