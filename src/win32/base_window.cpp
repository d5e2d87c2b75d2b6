/*
 * Keeps an object and its window in step through hwnd_, which the window procedure sets during
 * creation and clears after the last message. Creating, destroying and default handling all read
 * that one field, so it must change nowhere else.
 */
#include "base_window.h"

namespace offtide::win32 {

void WindowBase::DestroyOwnWindow()
{
    // Null before creation and after WM_NCDESTROY, so an explicit destroy followed by the
    // destructor's is harmless.
    if (hwnd_)
        DestroyWindow(hwnd_);
}

LRESULT CALLBACK WindowBase::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowBase* self = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        self = static_cast<WindowBase*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // WM_GETMINMAXINFO can come before WM_NCCREATE, when no object is stored yet.
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    const LRESULT result = self->Dispatch(msg, wParam, lParam);
    // Cleared only after Dispatch, whose handler may still pass hwnd_ to Default.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

bool WindowBase::CreateWithClass(WNDCLASSEXW cls, DWORD exStyle, const wchar_t* title, DWORD style,
                                 int x, int y, int width, int height, HWND parent, HMENU idOrMenu)
{
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &WindowBase::WindowProc;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A second window of the class keeps the first registration, icons included.
    if (!GetClassInfoExW(cls.hInstance, cls.lpszClassName, &existing) && !RegisterClassExW(&cls))
        return false;
    CreateWindowExW(exStyle, cls.lpszClassName, title, style, x, y, width, height, parent,
                    idOrMenu, cls.hInstance, this);
    // If creation fails after WM_NCCREATE, WM_NCDESTROY has already reset hwnd_.
    return hwnd_ != nullptr;
}

bool WindowBase::CreateMessageOnly(const wchar_t* className)
{
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = className;
    return CreateWithClass(cls, 0, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

LRESULT WindowBase::Default(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace offtide::win32
