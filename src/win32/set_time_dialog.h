// The set-time dialog "设定   ": when (hours and minutes, or a wait for a
// program, a quiet computer or an absent user) and the action then. Non-modal; closing it only hides it, so its texts and radio
// choice last as long as the process.
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "message_window.h"
#include "ui.h"

#include <array>
#include <optional>

namespace offtide::win32 {

class AccessibleNames;
class MainWindow;

class SetTimeDialog : public BaseWindow<SetTimeDialog> {
public:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // A top-level window of its own with its own taskbar button, not owned
    // by the main window: a window manager that minimises an owner with its
    // dialog would otherwise take the countdown window off the screen too.
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    // names, if given, names the controls for a screen reader.
    SetTimeDialog(Countdown& countdown, MessageSink& messages, MainWindow& mainWindow,
                  AccessibleNames* names = nullptr);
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
    // A row's radio button: only its fields take input.
    void EnableRowFields();

    HWND Tooltip() const { return tooltip_; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Made hidden, on first use.
    bool Create();
    void CreateControls();
    // Controls, font and icons at dpi; the window's size is the caller's.
    void FollowDpi(int dpi);
    void Hide();
    // The row checked in the "什么时候" frame: a wait's kind, or none for a time.
    std::optional<TriggerKind> Row() const;
    // The running programs' names, anew; what is typed stays.
    void RefreshPrograms();
    // An armed wait opens the dialog on its own row and value.
    void ShowArmedWait();
    HWND WaitField(TriggerKind kind) const;
    // The list's closed field as high as the layout's at this DPI.
    void SizeProgramBox();

    Countdown& countdown_;
    MessageSink& messages_;
    MainWindow& mainWindow_;
    AccessibleNames* names_;
    Font font_;
    ScaledControls controls_;
    WindowIcons icons_;
    HWND okButton_ = nullptr;
    HWND cancelButton_ = nullptr;
    HWND hoursEdit_ = nullptr;
    HWND minutesEdit_ = nullptr;
    HWND programBox_ = nullptr;
    // The quiet and away minutes, in TriggerKind order.
    std::array<HWND, 2> waitEdits_{};
    // The wait the dialog armed or showed last (DialogShowsWait).
    std::optional<TriggerRequest> waitShown_;
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool shown_ = false;
};

}  // namespace offtide::win32
