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
    cls.lpszClassName = L"OfftideMessage";
    if (!CreateWithClass(cls, kExStyle, Widen(kProgramTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, 0, 0, owner, nullptr))
        return false;

    const HFONT font = font_.Handle();
    const int textWidth = kClientWidth - kTextLeft - kMargin;
    // Plain text: SS_NOPREFIX keeps "&" as it is; a static control knows no
    // other markup.
    HWND icon = MakeControl(hwnd_, L"STATIC", "", SS_ICON, kMargin, kMargin, kIconSize, kIconSize,
                            0, nullptr);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
    HWND label = MakeControl(hwnd_, L"STATIC", message.text, SS_LEFT | SS_NOPREFIX, kTextLeft, kMargin,
                             textWidth, 0, kTextId, font);
    // Measured in the label's own DC, where it draws: a replacement font
    // for the face may be wider than the one asked for.
    const SIZE textSize = TextSize(label, textWidth);
    SetWindowPos(label, nullptr, 0, 0, textWidth, textSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int y = kMargin + std::max(LONG(kIconSize), textSize.cy) + kGap;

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
    HWND ok = MakeControl(hwnd_, L"BUTTON", kOkButtonCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                          (kClientWidth - kOkWidth) / 2, y, kOkWidth, kOkHeight, kOkId, font);
    const SIZE outer = OuterSize(kStyle, kExStyle, kClientWidth, y + kOkHeight + kMargin);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreOnWorkArea(hwnd_);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(ok);
    return true;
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
    }
    return Default(msg, wParam, lParam);
}

void MessageWindows::Show(HWND owner, const Message& message)
{
    Prune();
    auto window = std::make_unique<MessageWindow>();
    if (window->Create(owner, message))
        windows_.push_back(std::move(window));
}

bool MessageWindows::DialogKeys(MSG& msg)
{
    for (const auto& window : windows_)
        if (window->Window() && IsDialogMessageW(window->Window(), &msg))
            return true;
    return false;
}

std::vector<HWND> MessageWindows::Open()
{
    Prune();
    std::vector<HWND> open;
    for (const auto& window : windows_)
        open.push_back(window->Window());
    return open;
}

void MessageWindows::Prune()
{
    // A window closed by its OK is gone; its object goes here, outside its
    // own window procedure.
    std::erase_if(windows_, [](const auto& window) { return window->Window() == nullptr; });
}

}  // namespace offtide::win32
