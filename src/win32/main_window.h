// The main window: a borderless LCD panel with the popup menu and the
// one-second timer. It forwards every event to the Countdown and shows what
// the Countdown says.
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "lcd_view.h"
#include "local_clock.h"
#include "message_window.h"
#include "window_words.h"
#include "ui.h"
#include "window_follow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace offtide::win32 {

class SetTimeDialog;
class AboutBox;
class AccessibleNames;

class MainWindow : public BaseWindow<MainWindow>, public CountdownObserver {
public:
    static constexpr UINT_PTR kTickTimer = 1;
    static constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN;
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    // names, if given, names the menus' items for a screen reader.
    MainWindow(Countdown& countdown, MessageSink& messages, SetTimeDialog& timeDialog, AboutBox& aboutBox,
               AccessibleNames* names = nullptr);
    ~MainWindow();

    // Creates the window; its OnCreate runs inside, with these arguments
    // (the command line after the program's own path, UTF-8).
    bool Create(std::vector<std::string> args);
    // Shows the window, centred on the work area the first time.
    void Show(int showCommand);

    // Handlers.
    void OnCreate();
    void OnTick();
    void OnSetTime();
    void OnAbout();
    void OnPause();
    void OnSnooze();
    void OnExit();

    // Brings everything shown in line with the countdown, as follower_
    // says it changed: the displays, the words, the pause and "15 more
    // minutes" items, the timer and the place above other windows.
    void Follow();

    // A command line handed over by a second start, taken by the core's
    // rule (TakeHandedOver): a used or bare one brings the window forward;
    // a refused one changes nothing here. Returns the answer for the start,
    // which shows the reason itself.
    std::string ArgumentsHandedOver(const std::vector<std::string>& args);

    // CountdownObserver: an answer came in; the dialog's choice changed.
    void CountdownChanged() override { Follow(); }
    void ShowFailure(const Message& message) override;
    void ChoiceChanged() override { FollowTooltip(); }

    HMENU Menu() const { return menu_; }
    HWND Tooltip() const { return tooltip_; }

    // The background and its picture; serves WM_PAINT and WM_PRINTCLIENT.
    void PaintBackground(HDC dc) const;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void CreateControls();
    // Fonts, controls and pictures at the given DPI (the window's own size
    // is the caller's: WM_DPICHANGED suggests one).
    void FollowDpi(int dpi);
    // The displays' window texts, what a screen reader reads of them, when
    // their words change.
    void FollowSpoken();
    void FollowTimer(TimerChange change);
    void FollowMenu(const MenuState& menu);
    void FollowTopmost();
    void CreateTooltip();
    // What resting the pointer says, when its words change.
    void FollowTooltip();
    void BringForward();
    void PopUpMenu(int screenX, int screenY);
    // The notification icon's menu, at the pointer.
    void PopUpIconMenu();

    Countdown& countdown_;
    Win32LocalClock clock_;
    MessageSink& messages_;
    SetTimeDialog& timeDialog_;
    AboutBox& aboutBox_;
    AccessibleNames* names_;
    std::vector<std::string> args_;
    // Why the command line was not used, shown once the window is.
    std::string startupDiagnostic_;

    Font timeLeftFont_;
    std::optional<bool> fixedsysShowsCaption_;
    HBRUSH backgroundBrush_ = nullptr;
    HBRUSH timeLeftBrush_ = nullptr;
    PackedDib background_;
    HMENU menu_ = nullptr;
    HWND timeLeftLabel_ = nullptr;
    HWND tooltip_ = nullptr;
    LcdView clockDisplay_;
    LcdView secondsDisplay_;
    bool tickTimerSet_ = false;
    // Where the left button went down, in client points.
    POINT pressedAt_{};
    WindowFollower follower_;
    bool shown_ = false;
    int dpi_ = 96;
    std::string spoken_;
    std::string tooltipText_;
};

}  // namespace offtide::win32
