#include "command_line.h"

#include "actions.h"
#include "captions.h"
#include "messages.h"
#include "read_number.h"
#include "trigger_rules.h"

namespace offtide {
namespace {

// The rest of ParseArguments for a keyword and a clock time.
ParsedArguments ClockArguments(PowerAction action, std::string_view clockTime, LocalClock* clock)
{
    ParsedArguments parsed;
    const auto at = ParseClockTime(clockTime);
    if (!at) {
        parsed.diagnostic = Format(kBadClockTime, {TerminalSafe(clockTime, kEchoMaxChars)});
        return parsed;
    }
    parsed.request.choice = action;
    if (!clock)
        return parsed;
    // Whole minutes, as every arming: the request comes within the minute
    // asked for, at the second the line was taken, and the last minute's
    // warning always has its minute.
    const LocalTime now = clock->Now();
    parsed.request.minutes = MinutesUntil(*clock, now, *at);
    parsed.request.countedFrom = now;
    return parsed;
}

}  // namespace

InfoRequest InfoOption(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return InfoRequest::None;
    // "/?" as Windows programs take it.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")
        return InfoRequest::Help;
    if (args[0] == "--version")
        return InfoRequest::Version;
    return InfoRequest::None;
}

InstanceQuery QueryOption(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return InstanceQuery::None;
    if (args[0] == "status")
        return InstanceQuery::Status;
    if (args[0] == "cancel")
        return InstanceQuery::Cancel;
    return InstanceQuery::None;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args, LocalClock* clock)
{
    ParsedArguments parsed;
    if (args.size() != 2 && args.size() != 3) {
        if (!args.empty())
            parsed.diagnostic = args.size() == 1 ? std::string(kWrongCountOne)
                                                 : Format(kWrongCountMany, {std::to_string(args.size())});
        return parsed;
    }
    const auto action = ActionForKeyword(args[0]);
    if (!action) {
        parsed.diagnostic = Format(kUnknownAction, {TerminalSafe(args[0], kEchoMaxChars)});
        return parsed;
    }
    if (args.size() == 2)
        return ClockArguments(*action, args[1], clock);
    if (const auto kind = TriggerForWord(args[1])) {
        ReadTrigger read = ReadTriggerValue(*kind, args[2]);
        if (!read.request) {
            parsed.diagnostic = std::move(read.refusal);
            return parsed;
        }
        parsed.request.choice = *action;
        parsed.request.trigger = std::move(read.request);
        return parsed;
    }
    // A word where the hours go is a trigger mistyped, not zero hours.
    const unsigned char first = static_cast<unsigned char>(args[1].empty() ? 0 : args[1][0]);
    if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') {
        parsed.diagnostic = Format(kUnknownTrigger, {TerminalSafe(args[1], kEchoMaxChars)});
        return parsed;
    }
    // The keyword preselects the dialog's choice, so at expiry there is one
    // request, for whatever is checked then.
    parsed.request.choice = *action;
    const std::int32_t hours = ReadNumber(args[1]);
    const std::int32_t minutes = ReadNumber(args[2]);
    switch (CheckTime(hours, minutes)) {
    case TimeCheck::Valid:
        parsed.request.minutes = hours * 60 + minutes;  // checked: fits
        break;
    case TimeCheck::BothZero:
        break;
    case TimeCheck::OutOfRange:
        parsed.diagnostic = std::string(kRangeMessage);
        break;
    }
    return parsed;
}

}  // namespace offtide
