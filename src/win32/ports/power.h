// Power requests on Windows: ExitWindowsEx, never forced, after enabling the
// shutdown privilege that Windows NT and later require for shutdown,
// restart and power-off. ExitWindowsEx only starts the shutdown and returns
// at once, so the answer is given inside the request. A sleep is
// SetSuspendState, which returns only once the machine is awake again: it
// runs on a thread of its own, and its answer comes through the message loop.
#pragma once

#include "core/power.h"

#include <windows.h>

#include <memory>
#include <string>

namespace offtide::win32 {

// The two system calls of a request, behind a seam so a test can see what
// would be asked without asking it.
class ShutdownCalls {
public:
    virtual ~ShutdownCalls() = default;
    // ERROR_SUCCESS, or why SeShutdownPrivilege could not be enabled.
    virtual DWORD EnableShutdownPrivilege() = 0;
    // ERROR_SUCCESS, or ExitWindowsEx's GetLastError().
    virtual DWORD StartExit(UINT flags, DWORD reason) = 0;
    // IsPwrHibernateAllowed or IsPwrSuspendAllowed; false where the system
    // has neither.
    virtual bool SleepAllowed(bool hibernate) = 0;
    // SetSuspendState(hibernate, FALSE, FALSE), on the sleep's own thread:
    // ERROR_SUCCESS once awake again, or its GetLastError().
    virtual DWORD Suspend(bool hibernate) = 0;
};

// The real calls. powrprof.dll is looked up at run time, from the system
// folder, on the first sleep: the actions that end never load it.
class SystemShutdownCalls final : public ShutdownCalls {
public:
    ~SystemShutdownCalls() override;
    DWORD EnableShutdownPrivilege() override;
    DWORD StartExit(UINT flags, DWORD reason) override;
    bool SleepAllowed(bool hibernate) override;
    DWORD Suspend(bool hibernate) override;

private:
    FARPROC PowrProf(const char* name);
    HMODULE powrprof_ = nullptr;
};

class WakeWindow;

class Win32PowerControl final : public PowerControl {
public:
    explicit Win32PowerControl(ShutdownCalls& calls);
    // A sleep still out is not answered.
    ~Win32PowerControl() override;
    void PowerRequest(PowerAction action, Done done) override;
    // IsPwrSuspendAllowed or IsPwrHibernateAllowed, answered at once.
    void AskAbility(PowerAction action, Answered answered) override;

private:
    void StartSuspend(bool hibernate, Done done);

    ShutdownCalls& calls_;
    // Where the sleep's thread sends its answer; made on the first sleep.
    std::unique_ptr<WakeWindow> wake_;
};

// The flag ExitWindowsEx takes for one of the actions that end; never EWX_FORCE.
UINT ExitWindowsFlags(PowerAction action);

// The system's text for an error code, trimmed; empty where it has none.
std::string SystemErrorText(DWORD code);
// What names the error apart from its text: "Windows error 5".
std::string ErrorCodeText(DWORD code);
// A reason in one piece: the system's text, or the code where it has none.
std::string SystemReason(DWORD code);

}  // namespace offtide::win32
