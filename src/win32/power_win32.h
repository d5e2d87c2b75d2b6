// Power requests on Windows: ExitWindowsEx, never forced, after enabling the
// shutdown privilege that Windows NT and later require for shutdown,
// restart and power-off.
#pragma once

#include "power.h"

#include <windows.h>

#include <string>

namespace offtide::win32 {

class Win32PowerControl final : public PowerControl {
public:
    PowerResult PowerRequest(PowerAction action) override;
};

// The system's text for an error code, trimmed, with the code:
// "Access is denied. (error 5)".
std::string DescribeError(DWORD code);

}  // namespace offtide::win32
