#include "instance.h"

#include "captions.h"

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

std::string TakeHandedOver(Countdown& countdown, const std::vector<std::string>& args)
{
    // Arguments leaves the countdown as it was when it refuses a line.
    return countdown.Arguments(args).diagnostic;
}

}  // namespace offtide
