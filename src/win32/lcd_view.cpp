#include "lcd_view.h"

#include "scale.h"
#include "ui.h"

#include <windowsx.h>

namespace offtide::win32 {

bool LcdView::Create(HWND parent, int id, const layout::Box& box)
{
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = L"Offtide.LcdDisplay";
    return CreateWithClass(cls, 0, L"", WS_CHILD | WS_VISIBLE, box.x, box.y, box.width, box.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void LcdView::Place(const layout::Box& box, int dpi)
{
    factor_ = WholePixelFactor(dpi);
    const layout::Box scaled = ScaleToDpi(box, dpi);
    SetWindowPos(hwnd_, nullptr, scaled.x, scaled.y, scaled.width, scaled.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Refresh();
}

void LcdView::Refresh()
{
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void LcdView::Paint(HDC dc) const
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    Pixmap pixmap = render_(countdown_);
    if (factor_ != 1 || pixmap.width != client.right || pixmap.height != client.bottom)
        pixmap = ScaleIntoBox(pixmap, factor_, client.right, client.bottom);
    // Pixmap rows are 0xAARRGGBB from the top: a 32-bit top-down DIB, whose
    // top byte GDI does not use.
    const BITMAPINFO bmi = TopDownRgb32(pixmap.width, pixmap.height);
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pixmap.width), static_cast<DWORD>(pixmap.height),
                      0, 0, 0, static_cast<UINT>(pixmap.height), pixmap.pixels.data(), &bmi,
                      DIB_RGB_COLORS);
}

LRESULT LcdView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (const auto painted = SelfPaintedMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); }))
        return *painted;
    // A left press on a display is one on the window's face, which may
    // begin a drag there; the main window's capture takes the rest.
    if (msg == WM_LBUTTONDOWN) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const HWND parent = GetParent(hwnd_);
        MapWindowPoints(hwnd_, parent, &at, 1);
        return SendMessageW(parent, msg, wParam, MAKELPARAM(at.x, at.y));
    }
    // A right-click becomes WM_CONTEXTMENU, which DefWindowProc passes on
    // to the main window.
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
