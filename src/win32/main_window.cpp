#include "main_window.h"

#include "accessible_names.h"
#include "captions.h"
#include "command_line.h"
#include "ports/warning.h"
#include "dpi.h"
#include "scale.h"
#include "set_time_dialog.h"
#include "about_box.h"
#include "instance.h"
#include "messages.h"
#include "resource.h"
#include "ports/single_instance.h"
#include "window_drag.h"
#include "window_words.h"
#include "text.h"

#include <windowsx.h>

#include <optional>
#include <utility>

namespace offtide::win32 {
namespace {

// Whether a font is a raster font, of one size: GDI scales it by whole
// factors only, and Wine then draws the glyphs at their own size with the
// wider spacing.
bool IsRaster(const Font& font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font.Handle());
    TEXTMETRICW tm{};
    const bool measured = GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return measured && !(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR));
}

// The "time left" caption is in Fixedsys where Fixedsys has the caption's Chinese glyphs (a
// Chinese Windows). Elsewhere it has none and the caption would be boxes:
// then it is in the window's main font, whose 12-pixel Chinese glyphs stay
// readable where 11-pixel ones lose strokes. Whether it has them is asked
// once: a raster font's glyphs are its code page's at every size.
Font TimeLeftFont(int dpi, std::optional<bool>& fixedsysShowsCaption)
{
    Font fixedsys(layout::kTimeLeftFace, ScaleToDpi(-layout::kTimeLeftFontPixels, dpi), ANSI_CHARSET);
    if (!fixedsysShowsCaption)
        fixedsysShowsCaption = fixedsys.Shows(Widen(kTimeLeftCaption));
    // A raster Fixedsys stays at its one size, half as tall as the displays
    // beside it at 200 %: from a whole factor of 2, where the LCD pixels
    // grow, the caption grows with them in the main font.
    if (*fixedsysShowsCaption && (WholePixelFactor(dpi) == 1 || !IsRaster(fixedsys)))
        return fixedsys;
    return Font(kMainFace, ScaleToDpi(kMainFontHeight, dpi));
}

// The pause and "15 more minutes" items of a menu as the core says.
void ApplyMenuState(HMENU menu, const MenuState& state)
{
    EnableMenuItem(menu, IDM_PAUSE, MF_BYCOMMAND | (state.pauseEnabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, IDM_PAUSE, MF_BYCOMMAND | (state.pauseChecked ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(menu, IDM_SNOOZE, MF_BYCOMMAND | (state.snoozeEnabled ? MF_ENABLED : MF_GRAYED));
}

// A popup menu whose commands come to window as WM_COMMAND. The window in
// front before the menu, and a message posted after it: otherwise the menu
// stays open when the user clicks outside it, and the next one may close
// at once (Microsoft documents this under TrackPopupMenu's remarks).
// Needed as long as TrackPopupMenu is.
void TrackMenu(HWND window, HMENU menu, int screenX, int screenY, UINT align)
{
    SetForegroundWindow(window);
    TrackPopupMenu(menu, align | TPM_RIGHTBUTTON, screenX, screenY, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
}

}  // namespace

MainWindow::MainWindow(Countdown& countdown, MessageSink& messages, SetTimeDialog& timeDialog, AboutBox& aboutBox,
                       AccessibleNames* names)
    : countdown_(countdown),
      messages_(messages),
      timeDialog_(timeDialog),
      aboutBox_(aboutBox),
      names_(names),
      backgroundBrush_(CreateSolidBrush(ToColorRef(layout::kBackgroundColour))),
      timeLeftBrush_(CreateSolidBrush(ToColorRef(layout::kTimeLeftGroundColour))),
      clockDisplay_(countdown, [](const Countdown& shown) { return RenderClock(shown.Clock()); }),
      secondsDisplay_(countdown, [](const Countdown& shown) { return RenderSeconds(shown.Seconds()); })
{
    countdown_.SetClock(&clock_);
}

MainWindow::~MainWindow()
{
    countdown_.SetClock(nullptr);
    DestroyOwnWindow();
    if (menu_) {
        ForgetMenuNames(names_, menu_);
        DestroyMenu(menu_);
    }
    DeleteObject(backgroundBrush_);
    DeleteObject(timeLeftBrush_);
}

bool MainWindow::Create(std::vector<std::string> args)
{
    args_ = std::move(args);
    WNDCLASSEXW cls{};
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hIcon = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXICON));
    cls.hIconSm = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXSMICON));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = nullptr;  // PaintBackground covers the client area
    cls.lpszClassName = kMainWindowClass;
    // Borderless, so the window is exactly the client area (no frame to
    // measure: Wine measures the caption and menu fonts for that).
    return CreateWithClass(cls, kExStyle, Widen(kProgramTitle).c_str(), kStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, layout::kMainClient.width, layout::kMainClient.height, nullptr, nullptr);
}

void MainWindow::Show(int showCommand)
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

void MainWindow::FollowDpi(int dpi)
{
    dpi_ = dpi;
    timeLeftFont_ = TimeLeftFont(dpi, fixedsysShowsCaption_);
    SendMessageW(timeLeftLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(timeLeftFont_.Handle()), FALSE);
    const layout::Box label = ScaleToDpi(layout::kTimeLeftLabel, dpi);
    SetWindowPos(timeLeftLabel_, nullptr, label.x, label.y, label.width, label.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    clockDisplay_.Place(layout::kClockDisplay, dpi);
    secondsDisplay_.Place(layout::kSecondsDisplay, dpi);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::CreateControls()
{
    background_ = FindPackedDib(IDB_OFFTIDE_BACKGROUND);
    // The background picture is the window's own. The first child created is the
    // topmost, so the others follow top to bottom. A plain static is
    // transparent to the mouse, so a right-click on the caption reaches the window.
    // Its font comes with the DPI, below.
    timeLeftLabel_ = MakeControl(hwnd_, L"STATIC", kTimeLeftCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                          layout::kTimeLeftLabel, IDC_MAIN_TIMELEFT, nullptr);
    NameAfterCaption(names_, timeLeftLabel_, kTimeLeftCaption);
    clockDisplay_.Create(hwnd_, IDC_MAIN_CLOCK, layout::kClockDisplay);
    secondsDisplay_.Create(hwnd_, IDC_MAIN_SECONDS, layout::kSecondsDisplay);

    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, IDM_SETTIME, Widen(kSetTimeItemCaption).c_str());
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING, IDM_ABOUT, Widen(kAboutItemCaption).c_str());
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING, IDM_PAUSE, Widen(kPauseItemCaption).c_str());
    AppendMenuW(menu_, MF_STRING, IDM_SNOOZE, Widen(SnoozeCaption()).c_str());
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING, IDM_EXIT, Widen(kExitItemCaption).c_str());
    NameMenuItems(names_, menu_);
    CreateTooltip();
    // Made at 96 DPI, then brought to the monitor's.
    FollowDpi(WindowDpi(hwnd_));
    const layout::Size client = ScaleToDpi(layout::kMainClient, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, client.width, client.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::CreateTooltip()
{
    // The window has no visible control: resting the pointer on it says
    // where the commands are, and what happens when, over the displays as
    // well.
    tooltip_ = MakeTooltip(hwnd_);
    tooltipText_ = WindowTooltip(countdown_);
    for (const HWND tool : {hwnd_, clockDisplay_.Window(), secondsDisplay_.Window()})
        AddTooltip(tooltip_, hwnd_, tool, tooltipText_);
}

void MainWindow::FollowTooltip()
{
    // Its words change at an arming, a pause, a resume or a new choice,
    // not with a tick.
    if (!tooltip_)
        return;
    std::string text = WindowTooltip(countdown_);
    if (text == tooltipText_)
        return;
    tooltipText_ = std::move(text);
    for (const HWND tool : {hwnd_, clockDisplay_.Window(), secondsDisplay_.Window()})
        SetTooltipText(tooltip_, hwnd_, tool, tooltipText_);
}

void MainWindow::OnCreate()
{
    // At once: the Windows power port answers whether a sleep can be done
    // before it returns, so the line's answer is in when Begin returns.
    startupDiagnostic_ = BeginWithCommandLine(countdown_, args_, &clock_);
    Follow();
}

void MainWindow::OnTick()
{
    if (countdown_.Tick() != TickOutcome::Nothing)
        Follow();
}

void MainWindow::OnSetTime()
{
    timeDialog_.Present();
}

void MainWindow::OnAbout()
{
    aboutBox_.Present();
}

void MainWindow::OnPause()
{
    countdown_.PauseToggle();
    Follow();
}

void MainWindow::OnSnooze()
{
    countdown_.Snooze();
    Follow();
}

void MainWindow::OnExit()
{
    DestroyWindow(hwnd_);
}

void MainWindow::Follow()
{
    if (!hwnd_)
        return;
    const WindowChanges changes = follower_.Follow(countdown_, tickTimerSet_);
    if (changes.clockDigits)
        clockDisplay_.Refresh();
    if (changes.secondsDigits)
        secondsDisplay_.Refresh();
    if (changes.words) {
        FollowSpoken();
        FollowTooltip();
    }
    FollowTimer(changes.timer);
    FollowMenu(changes.menu);
    // Forward for the warning, restored if minimised, but never the
    // foreground window: the keyboard stays where the user types.
    // SetTopmost puts it in front of the others.
    if (changes.comeForward && IsIconic(hwnd_)) {
        const HWND front = GetForegroundWindow();
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        // Workaround: Wine (8.0) activates a minimised window that
        // SW_SHOWNOACTIVATE restores, where Windows restores it without;
        // the window in front before is given the foreground back. No Wine
        // bug report for it was found. On Windows the test never holds; it
        // can go once Wine restores without activating (the warning tests
        // pass without it).
        if (front && front != hwnd_ && GetForegroundWindow() == hwnd_)
            SetForegroundWindow(front);
    }
    // Told every time: SetTopmost looks at the window itself, which
    // something else may have moved.
    SetTopmost(hwnd_, changes.onTop);
}

void MainWindow::FollowTopmost()
{
    // On top of other windows for the last minute's warning only.
    SetTopmost(hwnd_, countdown_.WarningShown());
}

std::string MainWindow::ArgumentsHandedOver(const std::vector<std::string>& args)
{
    // At once, as at start-up: the second start waits in SendMessage for it.
    HandOverTaken taken = TakeHandedOver(countdown_, args, &clock_);
    Follow();
    // Refused, or a question: the window stays behind what the start shows.
    if (!taken.bringForward)
        return std::move(taken.answer);
    timeDialog_.ShowChoice();
    BringForward();
    return std::move(taken.answer);
}

void MainWindow::BringForward()
{
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
}

void MainWindow::ShowFailure(const Message& message)
{
    messages_.Show(hwnd_, message);
}

void MainWindow::FollowSpoken()
{
    // Once a minute at most while counting: the words have no seconds.
    std::string spoken = SpokenTimeLeft(countdown_);
    if (spoken == spoken_)
        return;
    spoken_ = std::move(spoken);
    const std::wstring text = Widen(spoken_);
    for (const HWND display : {clockDisplay_.Window(), secondsDisplay_.Window()})
        SetWindowTextW(display, text.c_str());
}

void MainWindow::FollowTimer(TimerChange change)
{
    switch (change) {
    case TimerChange::Start:
        // SetTimer on a set timer starts its period again. One that could
        // not be set is asked for again at the next change.
        tickTimerSet_ = SetTimer(hwnd_, kTickTimer, layout::kTickIntervalMs, nullptr) != 0;
        break;
    case TimerChange::Stop:
        KillTimer(hwnd_, kTickTimer);
        tickTimerSet_ = false;
        break;
    case TimerChange::Keep:
        break;
    }
}

void MainWindow::FollowMenu(const MenuState& menu)
{
    ApplyMenuState(menu_, menu);
}

void MainWindow::PopUpMenu(int screenX, int screenY)
{
    if (screenX == -1 && screenY == -1) {  // from the keyboard
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        screenX = origin.x;
        screenY = origin.y;
    }
    FollowMenu(MenuOf(countdown_));
    TrackMenu(hwnd_, menu_, screenX, screenY, TPM_LEFTALIGN | TPM_TOPALIGN);
}

void MainWindow::PopUpIconMenu()
{
    // The notification icon is there for the last minute only: its menu
    // holds what can be done about what comes, the main menu's pause and
    // "15 more minutes", and the window itself, what a click on the icon
    // brings (the default item, in bold).
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, IDM_PAUSE, Widen(kPauseItemCaption).c_str());
    AppendMenuW(menu, MF_STRING, IDM_SNOOZE, Widen(SnoozeCaption()).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_SHOW_WINDOW, Widen(kShowWindowItemCaption).c_str());
    SetMenuDefaultItem(menu, IDM_SHOW_WINDOW, FALSE);
    NameMenuItems(names_, menu);
    ApplyMenuState(menu, MenuOf(countdown_));
    // Above the pointer, as the taskbar's own menus open.
    POINT at{};
    GetCursorPos(&at);
    TrackMenu(hwnd_, menu, at.x, at.y, TPM_RIGHTALIGN | TPM_BOTTOMALIGN);
    ForgetMenuNames(names_, menu);
    DestroyMenu(menu);
}

void MainWindow::PaintBackground(HDC dc) const
{
    const layout::Size size = ScaleToDpi(layout::kMainClient, dpi_);
    RECT client{0, 0, size.width, size.height};
    FillRect(dc, &client, backgroundBrush_);
    if (!background_.info)
        return;
    // At the top left, scaled as the layout is (pixel for pixel: no blur,
    // its frame's lines all of one width); the strips right of and below
    // it stay silver.
    const int height = background_.Height();
    const bool bottomUp = background_.info->bmiHeader.biHeight > 0;
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    for (const auto& [from, to] :
         FramedPicturePieces({background_.Width(), height}, layout::kBackgroundFrame, dpi_)) {
        if (to.width <= 0 || to.height <= 0)
            continue;
        // A bottom-up DIB counts its rows from the bottom.
        const int fromY = bottomUp ? height - from.y - from.height : from.y;
        StretchDIBits(dc, to.x, to.y, to.width, to.height, from.x, fromY, from.width, from.height,
                      background_.bits, background_.info, DIB_RGB_COLORS, SRCCOPY);
    }
    SetStretchBltMode(dc, oldMode);
}

LRESULT MainWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Borderless, the background covering the client area.
    if (const auto painted = SelfPaintedMessage(hwnd_, msg, wParam, [this](HDC dc) { PaintBackground(dc); }))
        return *painted;
    switch (msg) {
    case WM_CREATE:
        CreateControls();
        OnCreate();
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            OnTick();
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_SETTIME:
            OnSetTime();
            return 0;
        case IDM_ABOUT:
            OnAbout();
            return 0;
        case IDM_PAUSE:
            OnPause();
            return 0;
        case IDM_SNOOZE:
            OnSnooze();
            return 0;
        case IDM_EXIT:
            OnExit();
            return 0;
        case IDM_SHOW_WINDOW:
            BringForward();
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
    case Win32Warning::kIconMessage:
        // The balloon has no buttons: a click on it, or on the icon beside
        // it, brings the window, and its menu, forward.
        if (LOWORD(lParam) == NIN_BALLOONUSERCLICK || LOWORD(lParam) == WM_LBUTTONUP)
            BringForward();
        // A right-click on the icon (WM_CONTEXTMENU where the shell speaks
        // a later version of the icon's messages) opens its menu; one that
        // comes after the icon has gone, nothing.
        else if ((LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_CONTEXTMENU) &&
                 countdown_.WarningShown())
            PopUpIconMenu();
        return 0;
    case WM_CONTEXTMENU:
        PopUpMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        // Maybe the start of a drag: the window has no title bar to move
        // it by. Captured, the pointer is followed off the window too.
        pressedAt_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetCapture(hwnd_);
        return 0;
    case WM_MOUSEMOVE:
        // Client points: the window stands still until the drag begins.
        if (GetCapture() == hwnd_ && (wParam & MK_LBUTTON) &&
            DragBegins(GET_X_LPARAM(lParam) - pressedAt_.x, GET_Y_LPARAM(lParam) - pressedAt_.y,
                       GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG))) {
            // The system's own move, as by a caption, from where the pointer
            // is now; it gets the button's release itself.
            ReleaseCapture();
            SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, GetMessagePos());
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        break;
    case WM_SYSKEYDOWN:
        // Shift+F10, the menu key of keyboards without one. DefWindowProc
        // is documented to make WM_CONTEXTMENU of it; said here, it does not
        // hang on that.
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
            PopUpMenu(-1, -1);
            return 0;
        }
        break;
    case WM_KEYUP:
        // Workaround: the Menu key. Wine 8.0's DefWindowProc makes no
        // WM_CONTEXTMENU of it, where Windows' does on its key-up, so the
        // key-up opens the menu here on both, and DefWindowProc never sees
        // it: the menu opens once. No Wine bug report for it was found; it
        // can go once Wine's DefWindowProc does what Windows' does.
        if (wParam == VK_APPS) {
            PopUpMenu(-1, -1);
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == timeLeftLabel_) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, ToColorRef(layout::kTimeLeftTextColour));
            SetBkColor(dc, ToColorRef(layout::kTimeLeftGroundColour));
            return reinterpret_cast<LRESULT>(timeLeftBrush_);
        }
        break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI, or its setting changed: the
        // system suggests where the window goes at the new size.
        FollowDpi(HIWORD(wParam));
        MoveToSuggestedRect(hwnd_, lParam);
        return 0;
    }
    case WM_DESTROY:
        // An answer that comes in after the window finds nobody to tell.
        countdown_.SetObserver(nullptr);
        // The dialogs are not owned by this window, so they go explicitly.
        timeDialog_.Destroy();
        aboutBox_.Destroy();
        if (tickTimerSet_) {
            KillTimer(hwnd_, kTickTimer);
            tickTimerSet_ = false;
        }
        PostQuitMessage(0);
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
