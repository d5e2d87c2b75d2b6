#include "lcd_view.h"

#include "scale.h"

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
    Pixmap pixmap = render_();
    if (factor_ != 1 || pixmap.width != client.right || pixmap.height != client.bottom)
        pixmap = ScaleIntoBox(pixmap, factor_, client.right, client.bottom);
    // Pixmap rows are 0x00RRGGBB from the top: a 32-bit top-down DIB.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = pixmap.width;
    bmi.bmiHeader.biHeight = -pixmap.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pixmap.width), static_cast<DWORD>(pixmap.height),
                      0, 0, 0, static_cast<UINT>(pixmap.height), pixmap.pixels.data(), &bmi,
                      DIB_RGB_COLORS);
}

LRESULT LcdView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0;  // no border: the client area is the whole window
    case WM_ERASEBKGND:
        return 1;  // Paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        // A right-click becomes WM_CONTEXTMENU, which DefWindowProc passes
        // on to the main window.
        return Default(msg, wParam, lParam);
    }
}

}  // namespace offtide::win32
