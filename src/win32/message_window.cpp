#include "message_window.h"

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

// The messages are English sentences and the system's own words: in the
// font of the system's message boxes, as the user expects them.
MessageWindow::MessageWindow() : font_(Font::MessageFont()) {}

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
    const HWND icon = MakeControl(hwnd_, L"STATIC", "", SS_ICON, kMargin, kMargin, kIconSize, kIconSize,
                                  0, nullptr);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
    // Plain text: SS_NOPREFIX keeps "&" as it is; a static control knows no
    // other markup.
    MakeControl(hwnd_, L"STATIC", "", SS_LEFT | SS_NOPREFIX, kTextLeft, kMargin, 0, 0, kTextId,
                font_.Handle());
    MakeControl(hwnd_, L"BUTTON", kOkButtonCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0,
                kOkWidth, kOkHeight, kOkId, font_.Handle());
    Fill(message);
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
    const HFONT font = font_.Handle();
    const int textWidth = kClientWidth - kTextLeft - kMargin;
    const HWND label = GetDlgItem(hwnd_, kTextId);
    SetWindowTextW(label, Widen(message.text).c_str());
    // Measured in the label's own DC, where it draws: a replacement font
    // for the face may be wider than the one asked for.
    const SIZE textSize = TextSize(label, textWidth);
    SetWindowPos(label, nullptr, 0, 0, textWidth, textSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int y = kMargin + std::max(LONG(kIconSize), textSize.cy) + kGap;

    // The details of an earlier message go; this one's get a field of their own.
    if (const HWND old = GetDlgItem(hwnd_, kDetailsId))
        DestroyWindow(old);
    if (!message.details.empty()) {
        const std::wstring details = WithCrLf(message.details);
        const int width = kClientWidth - 2 * kMargin;
        // The field's frame and inner margins take a few pixels of its own.
        const SIZE detailsSize = MeasureText(font, details, width - 8 - GetSystemMetrics(SM_CXVSCROLL));
        const int height = std::min(int(detailsSize.cy) + 8, kMaxDetailsHeight);
        HWND field = MakeControl(hwnd_, L"EDIT", "",
                                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                 kMargin, y, width, height, kDetailsId, font, WS_EX_CLIENTEDGE);
        // Longer than an edit control's default limit is fine: it is read-only.
        SendMessageW(field, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextW(field, details.c_str());
        y += height + kGap;
    }
    SetWindowPos(GetDlgItem(hwnd_, kOkId), nullptr, (kClientWidth - kOkWidth) / 2, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE outer = OuterSize(kStyle, kExStyle, kClientWidth, y + kOkHeight + kMargin);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
