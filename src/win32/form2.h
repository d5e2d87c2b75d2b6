// TForm2, the set-time dialog "设定   ": hours, minutes and the action at
// expiry. Non-modal; closing it only hides it, so its texts and radio
// choice last as long as the process.
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "message_window.h"
#include "ui.h"

namespace offtide::win32 {

class TForm1;

class TForm2 : public BaseWindow<TForm2> {
public:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // A top-level window of its own with its own taskbar button, not owned
    // by the main window: a window manager that minimises an owner with its
    // dialog would otherwise take the countdown window off the screen too.
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    TForm2(Countdown& countdown, MessageSink& messages, TForm1& form1);
    ~TForm2() { DestroyOwnWindow(); }

    // Created hidden.
    bool Create();
    // With the main window, which owns it in all but the system's sense.
    void Destroy() { DestroyOwnWindow(); }
    // SetTime1Click: shows the dialog, or brings it forward as it is.
    void ShowForm();
    // The radio buttons check the countdown's choice.
    void ShowChoice();

    // Handlers.
    void Button1Click();
    void Button2Click();
    void RadioButtonClick(PowerAction action);

    HWND Tooltip() const { return tooltip_; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void CreateControls();
    void Hide();

    Countdown& countdown_;
    MessageSink& messages_;
    TForm1& form1_;
    Font font_;
    HWND button1_ = nullptr;
    HWND button2_ = nullptr;
    HWND edit1_ = nullptr;
    HWND edit2_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool shown_ = false;
};

}  // namespace offtide::win32
