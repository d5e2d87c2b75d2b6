#include "instance.h"

#include "captions.h"
#include "command_line.h"
#include "messages.h"
#include "status_line.h"

namespace offtide {

AfterClaim AfterInstanceClaim(InstanceClaim claim, std::string_view answer, InstanceQuery query)
{
    switch (claim) {
    case InstanceClaim::First:
    case InstanceClaim::Alone:
        if (query != InstanceQuery::None)
            return {false, 1, std::string(kNoOfftideRunning)};
        return {true, 0, {}};
    case InstanceClaim::OtherUser:
        if (query != InstanceQuery::None)
            return {false, 1, std::string(kNoOfftideRunning)};
        return {true, 0, std::string(kInstanceOtherUserMessage)};
    case InstanceClaim::HandedOver:
        if (!answer.empty() && answer.front() == kAnswerMark)
            return {false, 0, TerminalSafe(answer.substr(1), kReasonMaxChars), true};
        return {false, answer.empty() ? 0 : 1, TerminalSafe(answer, kReasonMaxChars)};
    case InstanceClaim::NoAnswer:
        break;
    }
    return {false, 1, std::string(kInstanceNoAnswerMessage)};
}

std::string BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    std::string refusal;
    countdown.Begin(parsed.request, &refusal);
    return parsed.diagnostic.empty() ? refusal : std::move(parsed.diagnostic);
}

HandOverTaken TakeHandedOver(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock)
{
    switch (QueryOption(args)) {
    case InstanceQuery::Status:
        return {kAnswerMark + StatusLine(countdown), false};
    case InstanceQuery::Cancel: {
        if (countdown.State() == CountdownState::Idle)
            return {kAnswerMark + std::string(kNothingToCancel), false};
        const std::string cancelled = StatusLine(countdown);
        countdown.Cancel();
        return {kAnswerMark + Format(kCancelled, {cancelled}), false};
    }
    case InstanceQuery::None:
        break;
    }
    ParsedArguments parsed = ParseArguments(args, clock);
    if (!parsed.diagnostic.empty())
        return {std::move(parsed.diagnostic), false};
    std::string refusal;
    if (!countdown.Apply(parsed.request, &refusal) && !refusal.empty())
        return {std::move(refusal), false};
    return {{}, true};
}

}  // namespace offtide
