// The clock the countdown is measured on: it runs on while the machine
// sleeps or the program is stopped, so the time left follows the end the
// countdown promised. The front end reads it; the core only takes readings.
#pragma once

#include <cstdint>

namespace offtide {

class BootClock {
public:
    virtual ~BootClock() = default;
    // Milliseconds from a fixed point (the system's start), never going
    // back while the program runs.
    virtual std::int64_t Milliseconds() = 0;
};

}  // namespace offtide
