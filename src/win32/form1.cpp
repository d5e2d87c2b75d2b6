#include "form1.h"

#include "captions.h"
#include "form2.h"
#include "form3.h"
#include "instance.h"
#include "resource.h"
#include "single_instance.h"
#include "text.h"

#include <windowsx.h>

#include <utility>

namespace offtide::win32 {
namespace {

// Label1 is in Fixedsys where Fixedsys has the caption's Chinese glyphs (a
// Chinese Windows). Elsewhere it has none and the caption would be boxes:
// then it is in the window's main font, whose 12-pixel Chinese glyphs stay
// readable where 11-pixel ones lose strokes.
Font Label1Font()
{
    Font fixedsys(layout::kLabel1Face, -layout::kLabel1FontPixels, ANSI_CHARSET);
    if (fixedsys.Shows(Widen(kLabel1Caption)))
        return fixedsys;
    return Font(kMainFace, kMainFontHeight);
}

}  // namespace

TForm1::TForm1(Countdown& countdown, MessageSink& messages, TForm2& form2, TForm3& form3)
    : countdown_(countdown),
      messages_(messages),
      form2_(form2),
      form3_(form3),
      mainFont_(kMainFace, kMainFontHeight),
      label1Font_(Label1Font()),
      silverBrush_(CreateSolidBrush(ToColorRef(layout::kForm1Colour))),
      blackBrush_(CreateSolidBrush(ToColorRef(layout::kLabel1Ground))),
      vrClock1_([&countdown] { return RenderClock(countdown.Clock()); }),
      vrNum1_([&countdown] { return RenderNum(countdown.Num()); })
{
}

TForm1::~TForm1()
{
    DestroyOwnWindow();
    if (popupMenu1_)
        DestroyMenu(popupMenu1_);
    if (background_)
        DeleteObject(background_);
    DeleteObject(silverBrush_);
    DeleteObject(blackBrush_);
}

bool TForm1::Create(std::vector<std::string> args)
{
    args_ = std::move(args);
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hIcon = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXICON));
    cls.hIconSm = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXSMICON));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = nullptr;  // PaintBackground covers the client area
    cls.lpszClassName = kMainWindowClass;
    // Borderless, so the window is exactly the client area.
    const SIZE outer = OuterSize(kStyle, kExStyle, layout::kForm1Client.width, layout::kForm1Client.height);
    return CreateWithClass(cls, kExStyle, Widen(kProgramTitle).c_str(), kStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr);
}

void TForm1::Show(int showCommand)
{
    const bool first = !shown_;
    if (first) {
        CentreOnWorkArea(hwnd_);
        shown_ = true;
    }
    ShowWindow(hwnd_, showCommand);
    FollowTopmost();
    UpdateWindow(hwnd_);
    // A program started from a shortcut has no console: the reason goes to
    // a message window in front of the countdown window, which goes on.
    if (first && !startupDiagnostic_.empty())
        messages_.Show(hwnd_, std::exchange(startupDiagnostic_, {}));
}

void TForm1::CreateControls()
{
    background_ = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                  MAKEINTRESOURCEW(IDB_OFFTIDE_BACKGROUND),
                                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // Image1 is the form's own background. The first child created is the
    // topmost, so the others follow top to bottom. A plain static is
    // transparent to the mouse, so a right-click on Label1 reaches the form.
    label1_ = MakeControl(hwnd_, L"STATIC", kLabel1Caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                          layout::kForm1Label1, IDC_FORM1_LABEL1, label1Font_.Handle());
    vrClock1_.Create(hwnd_, IDC_FORM1_VRCLOCK1, layout::kForm1VrClock1);
    vrNum1_.Create(hwnd_, IDC_FORM1_VRNUM1, layout::kForm1VrNum1);

    popupMenu1_ = CreatePopupMenu();
    AppendMenuW(popupMenu1_, MF_STRING, IDM_SETTIME1, Widen(kSetTime1Caption).c_str());
    AppendMenuW(popupMenu1_, MF_SEPARATOR, 0, nullptr);  // N3
    AppendMenuW(popupMenu1_, MF_STRING, IDM_ABOUT1, Widen(kAbout1Caption).c_str());
    AppendMenuW(popupMenu1_, MF_SEPARATOR, 0, nullptr);  // N4
    AppendMenuW(popupMenu1_, MF_STRING, IDM_PAUSE1, Widen(kPause1Caption).c_str());
    AppendMenuW(popupMenu1_, MF_SEPARATOR, 0, nullptr);  // N5
    AppendMenuW(popupMenu1_, MF_STRING, IDM_EXIT1, Widen(kExit1Caption).c_str());
    CreateTooltip();
}

void TForm1::CreateTooltip()
{
    // The window has no visible control: resting the pointer on it says
    // where the commands are, over the displays as well.
    tooltip_ = MakeTooltip(hwnd_);
    for (const HWND tool : {hwnd_, vrClock1_.Window(), vrNum1_.Window()})
        AddTooltip(tooltip_, hwnd_, tool, kForm1Tooltip);
}

void TForm1::FormCreate()
{
    startupDiagnostic_ = countdown_.FormCreate(args_).diagnostic;
    Follow();
}

void TForm1::Timer1Timer()
{
    if (countdown_.Tick() != TickOutcome::Nothing)
        Follow();
}

void TForm1::SetTime1Click()
{
    form2_.ShowForm();
}

void TForm1::About1Click()
{
    form3_.ShowForm();
}

void TForm1::Pause1Click()
{
    countdown_.PauseToggle();
    Follow();
}

void TForm1::Exit1Click()
{
    DestroyWindow(hwnd_);
}

void TForm1::Follow()
{
    if (!hwnd_)
        return;
    RepaintDisplays();
    FollowTimer();
    FollowMenu();
    FollowTopmost();
}

void TForm1::FollowTopmost()
{
    // On top of other windows for the last minute's warning only.
    // Compared with the window itself: set while the window was still being
    // created, the flag does not stick.
    const bool topmost = countdown_.WarningShown();
    if (topmost == ((GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0))
        return;
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::string TForm1::ArgumentsHandedOver(const std::vector<std::string>& args)
{
    std::string answer = TakeHandedOver(countdown_, args);
    // Refused: nothing changed, and the window stays behind the message
    // the start shows.
    if (!answer.empty())
        return answer;
    Follow();
    form2_.ShowChoice();
    BringForward();
    return answer;
}

void TForm1::BringForward()
{
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
}

void TForm1::ShowFailure(const Message& message)
{
    messages_.Show(hwnd_, message);
}

void TForm1::RepaintDisplays()
{
    vrClock1_.Refresh();
    vrNum1_.Refresh();
}

void TForm1::FollowTimer()
{
    if (!hwnd_)
        return;
    if (countdown_.TimerEnabled()) {
        // SetTimer on a set timer starts its period again: only when the
        // phase moved on, so a running timer keeps its rhythm.
        const std::uint32_t phase = countdown_.TimerPhase();
        if (!timer1Set_ || phase != timer1Phase_)
            timer1Set_ = SetTimer(hwnd_, kTimer1, layout::kTimer1IntervalMs, nullptr) != 0;
        timer1Phase_ = phase;
    } else if (timer1Set_) {
        KillTimer(hwnd_, kTimer1);
        timer1Set_ = false;
    }
}

void TForm1::FollowMenu()
{
    EnableMenuItem(popupMenu1_, IDM_PAUSE1,
                   MF_BYCOMMAND | (countdown_.PauseEnabled() ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(popupMenu1_, IDM_PAUSE1,
                  MF_BYCOMMAND | (countdown_.PauseChecked() ? MF_CHECKED : MF_UNCHECKED));
}

void TForm1::PopupMenu1Popup(int screenX, int screenY)
{
    if (screenX == -1 && screenY == -1) {  // from the keyboard
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        screenX = origin.x;
        screenY = origin.y;
    }
    FollowMenu();
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(popupMenu1_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screenX, screenY, 0,
                   hwnd_, nullptr);
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void TForm1::PaintBackground(HDC dc) const
{
    RECT client{0, 0, layout::kForm1Client.width, layout::kForm1Client.height};
    FillRect(dc, &client, silverBrush_);
    if (!background_)
        return;
    BITMAP bm{};
    GetObjectW(background_, sizeof bm, &bm);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, background_);
    // Unscaled at the top left; the strips right of and below it stay silver.
    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        CreateControls();
        FormCreate();
        return 0;
    case WM_TIMER:
        if (wParam == kTimer1) {
            Timer1Timer();
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_SETTIME1:
            SetTime1Click();
            return 0;
        case IDM_ABOUT1:
            About1Click();
            return 0;
        case IDM_PAUSE1:
            Pause1Click();
            return 0;
        case IDM_EXIT1:
            Exit1Click();
            return 0;
        }
        break;
    case WM_COPYDATA: {
        // From another process: only a well-formed command line of ours.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto args = data ? UnpackArguments(*data) : std::nullopt;
        if (!args)
            return FALSE;
        // wParam is the second start's window for the answer.
        SendAnswer(hwnd_, reinterpret_cast<HWND>(wParam), ArgumentsHandedOver(*args));
        return TRUE;
    }
    case WM_CONTEXTMENU:
        PopupMenu1Popup(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == label1_) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ToColorRef(layout::kLabel1Text));
            SetBkColor(dc, ToColorRef(layout::kLabel1Ground));
            return reinterpret_cast<LRESULT>(blackBrush_);
        }
        break;
    case WM_ERASEBKGND:
        return 1;  // PaintBackground covers the client area
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        PaintBackground(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        PaintBackground(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_DESTROY:
        // An answer that comes in after the window finds nobody to tell.
        countdown_.SetObserver(nullptr);
        // The dialogs are not owned by this window, so they go explicitly.
        form2_.Destroy();
        form3_.Destroy();
        if (timer1Set_) {
            KillTimer(hwnd_, kTimer1);
            timer1Set_ = false;
        }
        PostQuitMessage(0);
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
