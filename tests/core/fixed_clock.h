// A local clock for the tests: it shows the time the test sets, one hour
// ahead of UTC, with a change of the clocks where the test puts one; it
// counts its readings, and shows a clock time as "HH:MM".
#pragma once

#include "clock_time.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace offtide::testing_support {

class FixedClock : public LocalClock {
public:
    // The clock shows this now.
    void Set(int hour, int minute, int second = 0) { instant = Today(hour, minute) + second; }
    // At hour:minute today by the clock as it stands, the clocks move on by
    // minutes (back where negative).
    void ChangeAt(int hour, int minute, int minutes)
    {
        change = Today(hour, minute);
        changeBy = std::int64_t(minutes) * 60;
    }

    LocalTime Now() override
    {
        ++readings;
        return At(instant);
    }
    LocalTime At(std::int64_t when) override
    {
        const std::int64_t local = when + kOffset + (change && when >= *change ? changeBy : 0);
        const std::int64_t of = (local % kDay + kDay) % kDay;
        return {int(of / 3600), int(of / 60 % 60), int(of % 60), when};
    }
    std::string Show(ClockTime time) override
    {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
        return text;
    }

    std::int64_t instant = Today(0, 0);
    int readings = 0;

private:
    static constexpr std::int64_t kDay = 86400;
    static constexpr std::int64_t kOffset = 3600;
    static constexpr std::int64_t Today(int hour, int minute)
    {
        return 20000 * kDay + hour * 3600 + minute * 60 - kOffset;
    }
    std::optional<std::int64_t> change;
    std::int64_t changeBy = 0;
};

}  // namespace offtide::testing_support
