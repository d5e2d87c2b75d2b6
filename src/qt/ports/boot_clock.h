// The countdown's clock on Linux: CLOCK_BOOTTIME, which goes on through a
// suspend (CLOCK_MONOTONIC stops there) and is not set by anyone.
#pragma once

#include "core/boot_clock.h"

namespace offtide::qt {

class LinuxBootClock final : public offtide::BootClock {
public:
    std::int64_t Milliseconds() override;
};

}  // namespace offtide::qt
