// Power requests on Windows: ExitWindowsEx, never forced, after enabling the
// shutdown privilege that Windows NT and later require for shutdown,
// restart and power-off. ExitWindowsEx only starts the shutdown and returns
// at once, so the answer is given inside the request.
#pragma once

#include "power.h"

#include <windows.h>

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
};

// The real calls.
class SystemShutdownCalls final : public ShutdownCalls {
public:
    DWORD EnableShutdownPrivilege() override;
    DWORD StartExit(UINT flags, DWORD reason) override;
};

class Win32PowerControl final : public PowerControl {
public:
    explicit Win32PowerControl(ShutdownCalls& calls) : calls_(calls) {}
    void PowerRequest(PowerAction action, Done done) override;

private:
    ShutdownCalls& calls_;
};

// The flag ExitWindowsEx takes for an action; never EWX_FORCE.
UINT ExitWindowsFlags(PowerAction action);

// The system's text for an error code, trimmed; empty where it has none.
std::string SystemErrorText(DWORD code);
// What names the error apart from its text: "Windows error 5".
std::string ErrorCodeText(DWORD code);

}  // namespace offtide::win32
