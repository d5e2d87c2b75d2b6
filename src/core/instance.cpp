#include "instance.h"

#include "captions.h"
#include "command_line.h"

namespace offtide {

AfterClaim AfterInstanceClaim(InstanceClaim claim, std::string_view answer)
{
    switch (claim) {
    case InstanceClaim::First:
    case InstanceClaim::Alone:
        return {true, 0, {}};
    case InstanceClaim::HandedOver:
        return {false, answer.empty() ? 0 : 1, answer};
    case InstanceClaim::NoAnswer:
        break;
    }
    return {false, 1, kInstanceNoAnswerMessage};
}

std::string TakeHandedOver(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (parsed.diagnostic.empty())
        countdown.Apply(parsed.request);
    return std::move(parsed.diagnostic);
}

}  // namespace offtide
