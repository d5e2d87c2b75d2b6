// The user's absence on Windows: the time since the session's last
// keyboard or mouse input (GetLastInputInfo), answered at once.
#pragma once

#include "triggers.h"

#include <windows.h>

#include <cstdint>

namespace offtide::win32 {

// Milliseconds from then to now on GetTickCount's 32-bit clock, which wraps
// every 49.7 days.
std::int64_t TicksBetween(DWORD then, DWORD now);

class Win32IdleMonitor final : public IdleMonitor {
public:
    // done runs before this returns.
    void Query(Done done) override;
};

}  // namespace offtide::win32
