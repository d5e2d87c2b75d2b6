// One C++ object per window class, in the manner of the Win32 BaseWindow
// sample: CreateWindowExW hands `this` over in lpCreateParams, WM_NCCREATE
// stores it in GWLP_USERDATA, and every message after that goes to the
// object's HandleMessage, which hands it to a named handler.
#pragma once

#include <windows.h>

namespace offtide::win32 {

template <class Derived>
class BaseWindow {
public:
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    HWND Window() const { return hwnd_; }

protected:
    BaseWindow() = default;
    // Derived classes destroy their window in their own destructor, while
    // their HandleMessage can still run.
    ~BaseWindow() = default;

    void DestroyOwnWindow()
    {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        Derived* self = nullptr;
        if (msg == WM_NCCREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            self = static_cast<Derived*>(cs->lpCreateParams);
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        } else {
            self = reinterpret_cast<Derived*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        }
        if (!self)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        const LRESULT result = self->HandleMessage(msg, wParam, lParam);
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->hwnd_ = nullptr;
        }
        return result;
    }

    // Registers the class on first use and creates the window.
    bool CreateWithClass(WNDCLASSEXW cls, DWORD exStyle, const wchar_t* title, DWORD style,
                         int x, int y, int width, int height, HWND parent, HMENU idOrMenu)
    {
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = &BaseWindow::WindowProc;
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        if (!GetClassInfoExW(cls.hInstance, cls.lpszClassName, &existing) && !RegisterClassExW(&cls))
            return false;
        CreateWindowExW(exStyle, cls.lpszClassName, title, style, x, y, width, height, parent,
                        idOrMenu, cls.hInstance, static_cast<Derived*>(this));
        return hwnd_ != nullptr;
    }

    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
};

}  // namespace offtide::win32
