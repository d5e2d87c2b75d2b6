// A countdown started as the front ends start one: the command line read,
// on the clock if one is given, then begun.
#pragma once

#include "countdown.h"
#include "instance.h"

#include <string>
#include <utility>
#include <vector>

namespace offtide::testing_support {

struct Started {
    bool armed = false;
    std::string diagnostic;
};

inline Started StartWith(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock = nullptr)
{
    std::string diagnostic = BeginWithCommandLine(countdown, args, clock);
    // Begin starts from idle: anything else is armed.
    return {countdown.State() != CountdownState::Idle, std::move(diagnostic)};
}

}  // namespace offtide::testing_support
