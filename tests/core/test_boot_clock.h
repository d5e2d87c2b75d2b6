// A boot clock for the tests: it reads what the test sets, and moves on by
// step after each reading, so that with a step of a second the timer events
// alone are a second apart, as the program's timer makes them.
#pragma once

#include "boot_clock.h"

#include <cstdint>

namespace offtide::testing_support {

class TestBootClock : public BootClock {
public:
    explicit TestBootClock(std::int64_t stepMs = 0) : step(stepMs) {}
    std::int64_t Milliseconds() override
    {
        const std::int64_t reading = now;
        now += step;
        return reading;
    }
    // Far from zero, as a machine's time since its start is.
    std::int64_t now = 86'400'000;
    std::int64_t step;
};

}  // namespace offtide::testing_support
