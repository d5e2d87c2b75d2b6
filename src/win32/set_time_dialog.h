// The set-time dialog "设定   ": hours, minutes and the action at
// expiry. Non-modal; closing it only hides it, so its texts and radio
// choice last as long as the process.
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "message_window.h"
#include "ui.h"

namespace offtide::win32 {

class MainWindow;

class SetTimeDialog : public BaseWindow<SetTimeDialog> {
public:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // A top-level window of its own with its own taskbar button, not owned
    // by the main window: a window manager that minimises an owner with its
    // dialog would otherwise take the countdown window off the screen too.
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    SetTimeDialog(Countdown& countdown, MessageSink& messages, MainWindow& mainWindow);
    ~SetTimeDialog() { DestroyOwnWindow(); }

    // With the main window, which owns it in all but the system's sense.
    void Destroy() { DestroyOwnWindow(); }
    // OnSetTime: makes the dialog the first time, shows it, or brings it
    // forward as it is.
    void Present();
    // The radio buttons check the countdown's choice (none to check before
    // the dialog is made: it checks the choice when it is).
    void ShowChoice();

    // Handlers.
    void OnOk();
    void OnCancel();
    void OnActionClicked(PowerAction action);

    HWND Tooltip() const { return tooltip_; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Made hidden, on first use.
    bool Create();
    void CreateControls();
    // Controls, font and icons at dpi; the window's size is the caller's.
    void FollowDpi(int dpi);
    void Hide();

    Countdown& countdown_;
    MessageSink& messages_;
    MainWindow& mainWindow_;
    Font font_;
    ScaledControls controls_;
    WindowIcons icons_;
    HWND okButton_ = nullptr;
    HWND cancelButton_ = nullptr;
    HWND hoursEdit_ = nullptr;
    HWND minutesEdit_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool shown_ = false;
};

}  // namespace offtide::win32
