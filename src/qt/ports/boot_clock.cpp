#include "ports/boot_clock.h"

#include <time.h>

namespace offtide::qt {

std::int64_t LinuxBootClock::Milliseconds()
{
    timespec now{};
    // Cannot fail with a clock the kernel has had since 2.6.39.
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace offtide::qt
