// The command line: split as Windows hands it over, and read into what it
// asks of the countdown. Reading asks nothing of the countdown; applying
// what was read is the countdown's (Countdown::Begin, Countdown::Apply).
#pragma once

#include "clock_time.h"
#include "countdown.h"

#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

namespace offtide {

// An echoed keyword or clock time is cut to this many characters.
inline constexpr std::size_t kEchoMaxChars = 40;

// What a command line asks for before any window exists.
enum class InfoRequest { None, Help, Version };
// A lone "-h"/"--help"/"/?" or "--version"; anything else is for the
// countdown.
InfoRequest InfoOption(const std::vector<std::string>& args);

// A question for the running Offtide: "offtide status", "offtide cancel".
// It never starts a countdown of its own.
enum class InstanceQuery { None, Status, Cancel };
InstanceQuery QueryOption(const std::vector<std::string>& args);

struct ParsedArguments {
    CountdownRequest request;
    // Why the line was not used, in one line for a terminal; empty when
    // there is nothing to say. A time out of range still leaves the
    // keyword's choice in request, which a start-up preselects; a line with
    // a diagnostic that is handed over is not applied at all.
    std::string diagnostic;
};

// The arguments after the program's own path: none; a keyword with hours
// and minutes; a keyword with a trigger word and its value ("after
// ffmpeg", "quiet 15"; see trigger_rules.h); or a keyword with a clock time
// to count down to, read on clock now (once, so the count and the end time agree on the minute).
// Without a clock a clock time is judged, and its keyword chosen, but
// nothing is armed. Hours and minutes both zero only choose; a time that
// cannot run out or be shown is refused with kRangeMessage.
ParsedArguments ParseArguments(const std::vector<std::string>& args, LocalClock* clock);

// Splits a whole command line (as Windows hands it over) into arguments.
// Characters with codes up to 32 separate arguments; a double quote starts a
// run, up to the next double quote or the end, that belongs to the argument
// blanks included and quotes dropped. "" alone is an empty argument.
// The program's own path is the first element; callers drop it.
template <class Ch>
std::vector<std::basic_string<Ch>> SplitCommandLine(std::basic_string_view<Ch> line)
{
    std::vector<std::basic_string<Ch>> args;
    const auto isBlank = [](Ch c) {
        // Compare as unsigned so UTF-8 lead bytes never count as blanks.
        using U = std::make_unsigned_t<Ch>;
        return static_cast<U>(c) <= 32;
    };
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::basic_string<Ch> arg;
        while (i < n && !isBlank(line[i])) {
            if (line[i] == Ch('"')) {
                ++i;
                while (i < n && line[i] != Ch('"'))
                    arg.push_back(line[i++]);
                if (i < n)
                    ++i;  // closing quote
            } else {
                arg.push_back(line[i++]);
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

inline std::vector<std::string> SplitCommandLine(std::string_view line)
{
    return SplitCommandLine<char>(line);
}

}  // namespace offtide
