// The local clock for the core's time-of-day rules: the system's UTC time
// in the time zone's local time of that date, shown in the user's format.
#pragma once

#include "clock_time.h"

namespace offtide::win32 {

class Win32LocalClock final : public LocalClock {
public:
    LocalTime Now() override;
    LocalTime At(std::int64_t instant) override;
    // GetTimeFormatEx with TIME_NOSECONDS: the end time is to the minute.
    std::string Show(ClockTime time) override;
};

}  // namespace offtide::win32
