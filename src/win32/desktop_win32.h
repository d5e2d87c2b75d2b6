// The countdown's neighbours on the Windows desktop: the system kept awake
// while it counts, and the last minute's warning in the notification area.
// The system calls sit behind small interfaces, so tests see what would be
// asked without asking it.
#pragma once

#include "power.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace offtide::win32 {

// The calls that keep the system from sleeping.
class SleepCalls {
public:
    virtual ~SleepCalls() = default;
    // A power request with this reason, or nullptr where the system has
    // none (before Windows 7) or refuses one.
    virtual HANDLE CreatePowerRequest(const std::wstring& why) = 0;
    virtual bool SetSystemRequired(HANDLE request) = 0;
    virtual void ClearSystemRequired(HANDLE request) = 0;
    virtual void CloseRequest(HANDLE request) = 0;
    virtual void SetExecutionState(EXECUTION_STATE state) = 0;
};

// The real calls; the power request functions are looked up at run time.
class SystemSleepCalls final : public SleepCalls {
public:
    SystemSleepCalls();
    HANDLE CreatePowerRequest(const std::wstring& why) override;
    bool SetSystemRequired(HANDLE request) override;
    void ClearSystemRequired(HANDLE request) override;
    void CloseRequest(HANDLE request) override;
    void SetExecutionState(EXECUTION_STATE state) override;

private:
    using Create = HANDLE(WINAPI*)(PREASON_CONTEXT);
    using Change = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);
    Create create_ = nullptr;
    Change set_ = nullptr;
    Change clear_ = nullptr;
    // The reason's text, kept while a request may point at it.
    std::wstring why_;
};

// Sleep is held off with a power request (PowerRequestSystemRequired), or,
// where there is none, with the thread's execution state. The display may
// still blank and the screen still lock.
class Win32SleepBlock final : public SleepBlock {
public:
    explicit Win32SleepBlock(SleepCalls& calls) : calls_(calls) {}
    ~Win32SleepBlock() override { Release(); }
    void Hold(std::string_view why) override;
    void Release() override;

private:
    enum class Held { Nothing, Request, ExecutionState };
    SleepCalls& calls_;
    Held held_ = Held::Nothing;
    HANDLE request_ = nullptr;
};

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

// The last minute: the countdown window comes to the front (the main
// window keeps itself on top while the core says so), and a balloon from a
// notification-area icon that is there only for that minute. A balloon has
// no button, so its text says how to pause; a click on it brings the
// window forward, where the menu is.
class Win32Warning final : public Warning {
public:
    static constexpr UINT kIconId = 1;
    // What happens to the icon and its balloon comes to the window as this
    // message, the event (NIN_BALLOONUSERCLICK ...) in lParam.
    static constexpr UINT kIconMessage = WM_APP + 1;

    Win32Warning(std::function<HWND()> window, NotifyCalls& calls)
        : window_(std::move(window)), calls_(calls)
    {
    }
    ~Win32Warning() override { Withdraw(); }
    void Show(PowerAction action, std::int64_t secondsLeft) override;
    void Withdraw() override;

private:
    std::function<HWND()> window_;
    NotifyCalls& calls_;
    // The window the icon was added for: the icon is named by it.
    HWND iconWindow_ = nullptr;
};

}  // namespace offtide::win32
