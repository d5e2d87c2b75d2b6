// A countdown started as the front ends start one: the command line read,
// on the clock if one is given, then begun.
#pragma once

#include "command_line.h"
#include "countdown.h"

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
    ParsedArguments parsed = ParseArguments(args, clock);
    std::string refusal;
    const bool armed = countdown.Begin(parsed.request, &refusal);
    // A wait that could not begin is said as a line that was not used.
    return {armed, parsed.diagnostic.empty() ? std::move(refusal) : std::move(parsed.diagnostic)};
}

}  // namespace offtide::testing_support
