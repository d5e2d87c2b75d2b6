// The last minute's warning on the Windows desktop: a balloon in the
// notification area. Shell_NotifyIconW sits behind a small interface, so
// tests see what would be asked without asking it.
#pragma once

#include "base_window.h"
#include "core/power.h"
#include "ui.h"

#include <windows.h>
#include <shellapi.h>

namespace offtide::win32 {

// Shell_NotifyIconW.
class NotifyCalls {
public:
    virtual ~NotifyCalls() = default;
    virtual bool NotifyIcon(DWORD message, const NOTIFYICONDATAW& data) = 0;
};

class SystemNotifyCalls final : public NotifyCalls {
public:
    bool NotifyIcon(DWORD message, const NOTIFYICONDATAW& data) override;
};

// The last minute: a balloon from a notification-area icon that is there
// only for that minute (the main window comes to the front and keeps
// itself on top while the core says so). A balloon has no button, so its
// text says how to pause; a click on it brings the window forward, where
// the menu is.
class Win32Warning final : public Warning {
public:
    static constexpr UINT kIconId = 1;
    // What happens to the icon and its balloon comes to the window as this
    // message, the event (NIN_BALLOONUSERCLICK ...) in lParam.
    static constexpr UINT kIconMessage = WM_APP + 1;

    explicit Win32Warning(NotifyCalls& calls) : calls_(calls) {}
    ~Win32Warning() override { Withdraw(); }
    // The window whose messages the icon's events come as; its handle is
    // read at each warning, since the window may be made after this.
    void SetWindow(const WindowBase& window) { window_ = &window; }
    void Show(PowerAction action, std::int64_t secondsLeft) override;
    void Withdraw() override;

private:
    const WindowBase* window_ = nullptr;
    NotifyCalls& calls_;
    // The window the icon was added for: the icon is named by it.
    HWND iconWindow_ = nullptr;
    // Its picture, destroyed with it.
    Icon icon_;
};

}  // namespace offtide::win32
