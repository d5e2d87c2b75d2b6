// The About box: product, version and contact lines. Non-modal;
// closing it only hides it.
#pragma once

#include "base_window.h"
#include "ui.h"

namespace offtide::win32 {

class AccessibleNames;

class AboutBox : public BaseWindow<AboutBox> {
public:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // A top-level window of its own with its own taskbar button, not owned
    // by the main window: a window manager that minimises an owner with its
    // dialog would otherwise take the countdown window off the screen too.
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    // names, if given, names the controls for a screen reader.
    explicit AboutBox(AccessibleNames* names = nullptr);
    ~AboutBox() { DestroyOwnWindow(); }

    // With the main window, which owns it in all but the system's sense.
    void Destroy() { DestroyOwnWindow(); }
    // OnAbout: makes the box the first time, shows it, or brings it forward.
    void Present();

    // Handler.
    void OnOk();

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Made hidden, on first use.
    bool Create();
    void CreateControls();
    // Controls, font and icons at dpi; the window's size is the caller's.
    void FollowDpi(int dpi);
    void LayOutLabels();

    AccessibleNames* names_;
    Font font_;
    ScaledControls controls_;
    Icon icon_;
    WindowIcons icons_;
    bool shown_ = false;
};

}  // namespace offtide::win32
