#include "message_window.h"

#include "dpi.h"
#include "text.h"

#include <algorithm>

namespace offtide::win32 {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextLeft = kMargin + kIconSize + kMargin;
constexpr int kGap = 10;
constexpr int kOkWidth = 75;
constexpr int kOkHeight = 25;

// An edit control breaks lines only at "\r\n".
std::wstring WithCrLf(std::string_view utf8)
{
    const std::wstring wide = Widen(utf8);
    std::wstring out;
    out.reserve(wide.size() + wide.size() / 16);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r'))
            out += L'\r';
        out += wide[i];
    }
    return out;
}

}  // namespace

// Fonts and places come with the DPI, once the window has one (FollowDpi).
MessageWindow::MessageWindow() = default;

bool MessageWindow::Create(HWND owner, const Message& message)
{
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"Offtide.MessageWindow";
    if (!CreateWithClass(cls, kExStyle, Widen(kProgramTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, 0, 0, owner, nullptr))
        return false;
    MakeControl(hwnd_, L"STATIC", "", SS_ICON, kMargin, kMargin, kIconSize, kIconSize, kIconId, nullptr);
    // Plain text: SS_NOPREFIX keeps "&" as it is; a static control knows no
    // other markup.
    MakeControl(hwnd_, L"STATIC", "", SS_LEFT | SS_NOPREFIX, kTextLeft, kMargin, 0, 0, kTextId,
                font_.Handle());
    MakeControl(hwnd_, L"BUTTON", kOkButtonCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0,
                kOkWidth, kOkHeight, kOkId, font_.Handle());
    Fill(message);
    // The font, icon and places at the monitor's DPI, for the texts.
    FollowDpi(WindowDpi(hwnd_));
    CentreOnWorkArea(hwnd_);
    ComeForward();
    return true;
}

void MessageWindow::Replace(HWND owner, const Message& message)
{
    if (reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT)) != owner)
        SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    RECT before{};
    GetWindowRect(hwnd_, &before);
    Fill(message);
    LayOut();
    // Around the same centre (where the user may have moved it), but whole
    // on the work area, since a longer message makes it taller.
    RECT after{};
    GetWindowRect(hwnd_, &after);
    const int width = after.right - after.left;
    const int height = after.bottom - after.top;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& work = mi.rcWork;
    int x = (before.left + before.right - width) / 2;
    int y = (before.top + before.bottom - height) / 2;
    x = std::max(LONG(work.left), std::min(LONG(x), work.right - width));
    y = std::max(LONG(work.top), std::min(LONG(y), work.bottom - height));
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ComeForward();
}

void MessageWindow::Fill(const Message& message)
{
    SetWindowTextW(GetDlgItem(hwnd_, kTextId), Widen(message.text).c_str());
    // The details of an earlier message go; this one's get a field of their own.
    if (const HWND old = GetDlgItem(hwnd_, kDetailsId))
        DestroyWindow(old);
    if (!message.details.empty()) {
        HWND field = MakeControl(hwnd_, L"EDIT", "",
                                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                 0, 0, 0, 0, kDetailsId, font_.Handle(), WS_EX_CLIENTEDGE);
        // Longer than an edit control's default limit is fine: it is read-only.
        SendMessageW(field, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextW(field, WithCrLf(message.details).c_str());
    }
}

void MessageWindow::LayOut()
{
    // The lengths are the layout's 96-DPI pixels, scaled; the heights of
    // the texts are measured in the font at this DPI.
    const auto scaled = [this](int length) { return ScaleToDpi(length, dpi_); };
    const HFONT font = font_.Handle();
    PlaceAtDpi(GetDlgItem(hwnd_, kIconId), {kMargin, kMargin, kIconSize, kIconSize}, dpi_);
    const int textWidth = scaled(kClientWidth - kTextLeft - kMargin);
    const HWND label = GetDlgItem(hwnd_, kTextId);
    // Measured in the label's own DC, where it draws: a replacement font
    // for the face may be wider than the one asked for.
    const SIZE textSize = TextSize(label, textWidth);
    SetWindowPos(label, nullptr, scaled(kTextLeft), scaled(kMargin), textWidth, textSize.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    int y = scaled(kMargin) + std::max(LONG(scaled(kIconSize)), textSize.cy) + scaled(kGap);

    if (const HWND field = GetDlgItem(hwnd_, kDetailsId)) {
        const int length = GetWindowTextLengthW(field);
        std::wstring details(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(field, details.data(), length + 1);
        details.resize(static_cast<std::size_t>(length));
        const int width = scaled(kClientWidth - 2 * kMargin);
        // The field's frame and inner margins take a few pixels of its own.
        const SIZE detailsSize =
            MeasureText(font, details, width - scaled(8) - SystemMetricForDpi(SM_CXVSCROLL, dpi_));
        const int height = std::min(int(detailsSize.cy) + scaled(8), scaled(kMaxDetailsHeight));
        SetWindowPos(field, nullptr, scaled(kMargin), y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        y += height + scaled(kGap);
    }
    SetWindowPos(GetDlgItem(hwnd_, kOkId), nullptr, scaled((kClientWidth - kOkWidth) / 2), y, scaled(kOkWidth),
                 scaled(kOkHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE outer =
        OuterSizeForDpi(kStyle, kExStyle, scaled(kClientWidth), y + scaled(kOkHeight + kMargin), dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MessageWindow::FollowDpi(int dpi)
{
    dpi_ = dpi;
    // The messages are English sentences and the system's own words: in the
    // font of the system's message boxes, as the user expects them. The
    // controls take the new font before the old one goes.
    Font font = Font::MessageFont(dpi);
    for (const int id : {kTextId, kDetailsId, kOkId})
        if (const HWND control = GetDlgItem(hwnd_, id))
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
    font_ = std::move(font);
    // The system's warning icon at the size the DPI wants; the static keeps
    // it as it is (SS_REALSIZECONTROL aside, it takes the icon's size).
    Icon icon(nullptr, IDI_WARNING, ScaleToDpi(kIconSize, dpi));
    SendMessageW(GetDlgItem(hwnd_, kIconId), STM_SETICON, reinterpret_cast<WPARAM>(icon.Handle()), 0);
    icon_ = std::move(icon);
    LayOut();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MessageWindow::ComeForward()
{
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(GetDlgItem(hwnd_, kOkId));
}

LRESULT MessageWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // OK, Enter and Escape.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(hwnd_);
            return 0;
        }
        break;
    case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_DPICHANGED: {
        // Where the system suggests, at the size of the text in the new font.
        FollowDpi(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        // Closed by a message sent from elsewhere, the window would leave
        // WaitUntilClosed asleep in GetMessage: a posted one wakes it.
        PostMessageW(nullptr, WM_NULL, 0, 0);
        break;
    }
    return Default(msg, wParam, lParam);
}

void MessageWindows::Show(HWND owner, const Message& message)
{
    if (Shown()) {
        window_->Replace(owner, message);
        return;
    }
    window_ = std::make_unique<MessageWindow>();
    if (!window_->Create(owner, message))
        window_.reset();
}

bool MessageWindows::DialogKeys(MSG& msg)
{
    const HWND shown = Shown();
    return shown && IsDialogMessageW(shown, &msg);
}

HWND MessageWindows::Shown()
{
    // A window closed by its OK is gone; its object goes here, outside its
    // own window procedure.
    if (window_ && !window_->Window())
        window_.reset();
    return window_ ? window_->Window() : nullptr;
}

void MessageWindows::WaitUntilClosed()
{
    MSG msg;
    while (Shown() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (DialogKeys(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace offtide::win32
