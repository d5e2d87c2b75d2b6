// Small helpers shared by the three window classes.
#pragma once

#include "captions.h"
#include "layout.h"
#include "scale.h"

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::win32 {

class AccessibleNames;

// An owned GDI font.
class Font {
public:
    Font() = default;
    Font(std::string_view face, int height, BYTE charset = DEFAULT_CHARSET);
    // The font the system's own message boxes use, at dpi.
    static Font MessageFont(int dpi);
    ~Font();
    Font(Font&& other) noexcept : font_(other.font_) { other.font_ = nullptr; }
    Font& operator=(Font&& other) noexcept;
    HFONT Handle() const { return font_; }

    // Whether the font itself has a glyph for every character of text
    // (font linking aside).
    bool Shows(std::wstring_view text) const;

private:
    HFONT font_ = nullptr;
};

// The main font of every window (a negative height asks for the
// character height in pixels).
inline constexpr std::string_view kMainFace = kCaptionFace;
inline constexpr int kMainFontHeight = -layout::kFontPixels;

// The layout's 0x00RRGGBB (any top byte) as GDI's 0x00BBGGRR.
constexpr COLORREF ToColorRef(Rgb rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A child control at client pixels, with the font set and the caption given
// as UTF-8.
HWND MakeControl(HWND parent, const wchar_t* cls, std::string_view caption, DWORD style,
                 int x, int y, int width, int height, int id, HFONT font, DWORD exStyle = 0);
inline HWND MakeControl(HWND parent, const wchar_t* cls, std::string_view caption, DWORD style,
                        const layout::Box& box, int id, HFONT font, DWORD exStyle = 0)
{
    return MakeControl(parent, cls, caption, style, box.x, box.y, box.width, box.height, id, font,
                       exStyle);
}

// Moves and sizes a control to box, scaled from the layout's pixels to dpi.
void PlaceAtDpi(HWND control, const layout::Box& box, int dpi);

// A window's controls, made from their boxes in the layout's 96-DPI pixels
// at the window's DPI and kept with those boxes, so that a new DPI
// (WM_DPICHANGED) places them again from the same boxes, never from their
// rounded places at the old one.
class ScaledControls {
public:
    // Each control named after its caption with names (NameAfterCaption).
    explicit ScaledControls(AccessibleNames* names = nullptr) : names_(names) {}
    int Dpi() const { return dpi_; }
    // A control at box scaled to Dpi(), as MakeControl makes it, and named.
    HWND Make(HWND parent, const wchar_t* cls, std::string_view caption, DWORD style,
              const layout::Box& box, int id, HFONT font, DWORD exStyle = 0);
    // Every control placed at dpi; those made with a font get font.
    void Follow(int dpi, HFONT font);

private:
    struct Control {
        HWND hwnd;
        layout::Box box;
        bool withFont;
    };
    std::vector<Control> controls_;
    AccessibleNames* names_;
    int dpi_ = kLayoutDpi;
};

// An owned icon, loaded at a size of its own (not shared, so the system
// never hands out a copy cached at another size).
class Icon {
public:
    Icon() = default;
    // An icon of module (nullptr: one of the system's, IDI_WARNING ...),
    // the nearest image it has scaled to size.
    Icon(HINSTANCE module, const wchar_t* name, int size);
    ~Icon();
    Icon(Icon&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
    Icon& operator=(Icon&& other) noexcept;
    HICON Handle() const { return icon_; }

private:
    HICON icon_ = nullptr;
};

// A window's own title-bar and taskbar icons (WM_SETICON) at the sizes of
// a DPI, from one of the program's icon resources; the window class's are
// the system DPI's.
class WindowIcons {
public:
    void Follow(HWND hwnd, int iconId, int dpi);

private:
    Icon big_;
    Icon small_;
};

// The outer size of a window whose client area is width x height.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height);

// Resizes a window made at 96 DPI so that its client area is client (in
// 96-DPI units) at dpi, in place.
void SizeClientForDpi(HWND hwnd, DWORD style, DWORD exStyle, const layout::Size& client, int dpi);

// A 32-bit top-down DIB of width x height, its rows 0xAARRGGBB as the
// core's pixmaps are.
BITMAPINFO TopDownRgb32(int width, int height);

// The messages of a borderless window that paints all of its client area
// itself with paint(HDC): no frame to measure or draw (Wine's
// DefWindowProc would set up fonts for one), no background to erase, the
// same picture for WM_PRINTCLIENT. Empty for every other message.
template <class Paint>
std::optional<LRESULT> SelfPaintedMessage(HWND hwnd, UINT msg, WPARAM wParam, Paint paint)
{
    switch (msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return std::nullopt;
    }
}

// Moves a top-level window to the middle of its monitor's work area.
void CentreOnWorkArea(HWND hwnd);

// Shows a dialog-like window, or brings it forward when it is shown already.
void ShowOrBringForward(HWND hwnd);

// Puts a top-level window on top of all others (topmost), or back among them.
void SetTopmost(HWND hwnd, bool topmost);

HICON LoadIconSized(int id, int size);

// A bitmap resource of the program as the module stores it (a packed DIB),
// drawn straight from there: no bitmap object, and no memory DC (which
// would select a font of its own).
struct PackedDib {
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    int Width() const { return info ? info->bmiHeader.biWidth : 0; }
    int Height() const { return info ? std::abs(info->bmiHeader.biHeight) : 0; }
};
// Empty when the resource is missing or not a DIB.
PackedDib FindPackedDib(int id);

// The window class of a dialog-like window: the given icon in both sizes,
// arrow cursor, button-face background.
WNDCLASSEXW DialogWindowClass(const wchar_t* name, int iconId);

// The size a control's text takes in its own font, measured in its own DC;
// text wider than maxWidth wraps at words, as SS_LEFT wraps it, and takes
// all of maxWidth.
SIZE TextSize(HWND control, int maxWidth);

// The size text takes in a font, as a static control draws it (DrawText,
// wrapping at words beyond maxWidth).
SIZE MeasureText(HFONT font, std::wstring_view text, int maxWidth);

// A tooltip control for a window's tools, and one tool: a control of the
// window (or the window itself) showing text while the pointer rests on it.
HWND MakeTooltip(HWND owner);
void AddTooltip(HWND tooltip, HWND owner, HWND tool, std::string_view text);
// A tool's new text, shown at once if its tip is up.
void SetTooltipText(HWND tooltip, HWND owner, HWND tool, std::string_view text);

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);

}  // namespace offtide::win32
