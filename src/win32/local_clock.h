// The local clock for the core's time-of-day rules: read with GetLocalTime
// and shown in the user's time format.
#pragma once

#include "clock_time.h"

namespace offtide::win32 {

class Win32LocalClock final : public LocalClock {
public:
    LocalTime Now() override;
    // GetTimeFormatEx with TIME_NOSECONDS: the end time is to the minute.
    std::string Show(ClockTime time) override;
};

}  // namespace offtide::win32
