// A local clock for the tests: it reads the time the test sets, counts its
// readings, and shows a clock time as "HH:MM".
#pragma once

#include "clock_time.h"

#include <cstdio>
#include <string>

namespace offtide::testing_support {

class FixedClock : public LocalClock {
public:
    explicit FixedClock(LocalTime time = {}) : now(time) {}
    LocalTime Now() override
    {
        ++readings;
        return now;
    }
    std::string Show(ClockTime time) override
    {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
        return text;
    }
    LocalTime now;
    int readings = 0;
};

}  // namespace offtide::testing_support
