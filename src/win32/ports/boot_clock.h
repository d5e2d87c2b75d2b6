// The countdown's clock on Windows: GetTickCount64, the milliseconds since
// the system started, which go on through a sleep and a hibernation and
// are not set by anyone. (QueryUnbiasedInterruptTime leaves the sleep out,
// the very time the countdown must not lose.)
#pragma once

#include "core/boot_clock.h"

#include <windows.h>

namespace offtide::win32 {

class Win32BootClock final : public BootClock {
public:
    std::int64_t Milliseconds() override { return static_cast<std::int64_t>(GetTickCount64()); }
};

}  // namespace offtide::win32
