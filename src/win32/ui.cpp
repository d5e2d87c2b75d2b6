#include "ui.h"

#include "accessible_names.h"
#include "dpi.h"
#include "text.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>
#include <vector>

namespace offtide::win32 {

Font::Font(std::string_view face, int height, BYTE charset)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring name = Widen(face);
    lstrcpynW(lf.lfFaceName, name.c_str(), LF_FACESIZE);
    font_ = CreateFontIndirectW(&lf);
}

Font Font::MessageFont(int dpi)
{
    LOGFONTW logFont{};
    Font font;
    if (MessageLogFontForDpi(dpi, logFont))
        font.font_ = CreateFontIndirectW(&logFont);
    if (!font.font_)
        return Font(kMainFace, ScaleToDpi(kMainFontHeight, dpi));
    return font;
}

Font::~Font()
{
    if (font_)
        DeleteObject(font_);
}

Font& Font::operator=(Font&& other) noexcept
{
    if (this != &other) {
        if (font_)
            DeleteObject(font_);
        font_ = other.font_;
        other.font_ = nullptr;
    }
    return *this;
}

bool Font::Shows(std::wstring_view text) const
{
    if (!font_ || text.size() > INT_MAX)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    bool shows = false;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (!(tm.tmPitchAndFamily & TMPF_TRUETYPE)) {
        // A raster font covers one code page: the text must fit in it.
        CHARSETINFO info{};
        if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(tm.tmCharSet)), &info,
                                 TCI_SRCCHARSET)) {
            BOOL usedDefault = FALSE;
            const int n = WideCharToMultiByte(info.ciACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                              static_cast<int>(text.size()), nullptr, 0, nullptr,
                                              &usedDefault);
            shows = n > 0 && !usedDefault;
        }
    } else {
        std::wstring glyphsOf(text);
        std::vector<WORD> glyphs(text.size());
        shows = GetGlyphIndicesW(dc, glyphsOf.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                 GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
                std::find(glyphs.begin(), glyphs.end(), WORD(0xFFFF)) == glyphs.end();
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return shows;
}

HWND MakeControl(HWND parent, const wchar_t* cls, std::string_view caption, DWORD style,
                 int x, int y, int width, int height, int id, HFONT font, DWORD exStyle)
{
    HWND hwnd = CreateWindowExW(exStyle, cls, Widen(caption).c_str(), WS_CHILD | WS_VISIBLE | style,
                                x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd && font)
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hwnd;
}

void PlaceAtDpi(HWND control, const layout::Box& box, int dpi)
{
    const layout::Box at = ScaleToDpi(box, dpi);
    SetWindowPos(control, nullptr, at.x, at.y, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND ScaledControls::Make(HWND parent, const wchar_t* cls, std::string_view caption, DWORD style,
                          const layout::Box& box, int id, HFONT font, DWORD exStyle)
{
    const HWND hwnd = MakeControl(parent, cls, caption, style, ScaleToDpi(box, dpi_), id, font, exStyle);
    if (hwnd)
        controls_.push_back({hwnd, box, font != nullptr});
    NameAfterCaption(names_, hwnd, caption);
    return hwnd;
}

void ScaledControls::Follow(int dpi, HFONT font)
{
    dpi_ = dpi;
    for (const Control& c : controls_) {
        if (c.withFont)
            SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        PlaceAtDpi(c.hwnd, c.box, dpi);
    }
}

Icon::Icon(HINSTANCE module, const wchar_t* name, int size)
    : icon_(static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR)))
{
}

Icon::~Icon()
{
    if (icon_)
        DestroyIcon(icon_);
}

Icon& Icon::operator=(Icon&& other) noexcept
{
    if (this != &other) {
        if (icon_)
            DestroyIcon(icon_);
        icon_ = other.icon_;
        other.icon_ = nullptr;
    }
    return *this;
}

void WindowIcons::Follow(HWND hwnd, int iconId, int dpi)
{
    // The window takes the new icons before the old ones go.
    const HINSTANCE module = GetModuleHandleW(nullptr);
    Icon big(module, MAKEINTRESOURCEW(iconId), SystemMetricForDpi(SM_CXICON, dpi));
    Icon small(module, MAKEINTRESOURCEW(iconId), SystemMetricForDpi(SM_CXSMICON, dpi));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.Handle()));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.Handle()));
    big_ = std::move(big);
    small_ = std::move(small);
}

SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height)
{
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

void SizeClientForDpi(HWND hwnd, DWORD style, DWORD exStyle, const layout::Size& client, int dpi)
{
    const layout::Size scaled = ScaleToDpi(client, dpi);
    const SIZE outer = OuterSizeForDpi(style, exStyle, scaled.width, scaled.height, dpi);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BITMAPINFO TopDownRgb32(int width, int height)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

void CentreOnWorkArea(HWND hwnd)
{
    RECT window{};
    GetWindowRect(hwnd, &window);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& work = mi.rcWork;
    const int x = work.left + ((work.right - work.left) - (window.right - window.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (window.bottom - window.top)) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowOrBringForward(HWND hwnd)
{
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd);
}

namespace {

bool IsTopmost(HWND hwnd)
{
    return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void PlaceInZOrder(HWND hwnd, HWND after)
{
    SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

void SetTopmost(HWND hwnd, bool topmost)
{
    if (IsTopmost(hwnd) == topmost)
        return;
    PlaceInZOrder(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST);
    if (!topmost || IsTopmost(hwnd))
        return;
    // Workaround: Wine (8.0, and its window code still does it) loses the
    // request when the window owns a popup above it, as its tooltip is:
    // SetWindowPos moves the owned popups to the top first and then puts
    // the window just after the last of them, and the server makes a
    // window put after a topmost one topmost only when the window after it
    // is topmost too. With a topmost window of ours just above, that one
    // follows it: asked again, the request holds. No Wine bug report for it
    // was found. Windows honours the first request, so this runs only where
    // the fault shows; it can go once Wine keeps the first request
    // (TopmostWindow.HoldsOverItsOwnedPopupsEachTime passes without it).
    const HWND follower = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", nullptr, WS_POPUP, 0, 0,
                                          0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    PlaceInZOrder(hwnd, HWND_TOPMOST);
    if (follower)
        DestroyWindow(follower);
}

SIZE MeasureText(HFONT font, std::wstring_view text, int maxWidth)
{
    if (text.size() > INT_MAX)
        return {maxWidth, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE TextSize(HWND control, int maxWidth)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // Measured the way a static control draws (DrawText), so line breaks
    // in the text and wrapping at maxWidth come out as they will be shown.
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), length, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    // A pixel or two of slack: the control wraps a line that fills its
    // width exactly, and the last glyph would go to a line nobody sees.
    const SIZE size{std::min(r.right - r.left + 2, LONG(maxWidth)), r.bottom - r.top};
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

HWND MakeTooltip(HWND owner)
{
    return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

namespace {

void SendToolText(UINT message, HWND tooltip, HWND owner, HWND tool, std::string_view text)
{
    std::wstring wide = Widen(text);
    TTTOOLINFOW info{};
    // The oldest layout that has everything used here: accepted by every
    // comctl32 version.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = wide.data();
    SendMessageW(tooltip, message, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

void AddTooltip(HWND tooltip, HWND owner, HWND tool, std::string_view text)
{
    SendToolText(TTM_ADDTOOLW, tooltip, owner, tool, text);
}

void SetTooltipText(HWND tooltip, HWND owner, HWND tool, std::string_view text)
{
    SendToolText(TTM_UPDATETIPTEXTW, tooltip, owner, tool, text);
}

RECT RectInParent(HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HICON LoadIconSized(int id, int size)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

PackedDib FindPackedDib(int id)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = found ? SizeofResource(module, found) : 0;
    if (!info || size < sizeof(BITMAPINFOHEADER) || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The colour table (or the three masks of a bit-field DIB with the
    // short header) comes between the header and the pixels.
    const DWORD colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? DWORD(1) << h.biBitCount : 0;
    const DWORD masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
    const DWORD offset = h.biSize + colours * sizeof(RGBQUAD) + masks * sizeof(DWORD);
    const DWORD stride = ((DWORD(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biCompression != BI_RGB && !masks) ||
        offset + stride * DWORD(std::abs(h.biHeight)) > size)
        return {};
    return {info, reinterpret_cast<const BYTE*>(info) + offset};
}

WNDCLASSEXW DialogWindowClass(const wchar_t* name, int iconId)
{
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hIcon = LoadIconSized(iconId, GetSystemMetrics(SM_CXICON));
    cls.hIconSm = LoadIconSized(iconId, GetSystemMetrics(SM_CXSMICON));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = name;
    return cls;
}

}  // namespace offtide::win32
