#include "instance.h"

#include "captions.h"
#include "command_line.h"
#include "messages.h"
#include "status_line.h"

#include <optional>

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

void BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                          std::function<void(std::string)> said)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (!parsed.diagnostic.empty()) {
        // Begun all the same: a time out of range still preselects its keyword.
        countdown.Begin(parsed.request);
        said(std::move(parsed.diagnostic));
        return;
    }
    const auto answer = countdown.Begin(parsed.request, [said](const ArmAnswer& later) { said(later.refusal); });
    if (answer)
        said(answer->refusal);
}

std::string BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    std::string refusal;
    countdown.Begin(parsed.request, &refusal);
    return parsed.diagnostic.empty() ? refusal : std::move(parsed.diagnostic);
}

namespace {

HandOverTaken Taken(const ArmAnswer& answer)
{
    if (!answer.armed && !answer.refusal.empty())
        return {answer.refusal, false};
    return {{}, true};
}

// A question, or a line with a diagnostic: answered without arming.
std::optional<HandOverTaken> AnsweredAtOnce(Countdown& countdown, const std::vector<std::string>& args,
                                            ParsedArguments& parsed)
{
    switch (QueryOption(args)) {
    case InstanceQuery::Status:
        return HandOverTaken{kAnswerMark + StatusLine(countdown), false};
    case InstanceQuery::Cancel: {
        if (countdown.State() == CountdownState::Idle)
            return HandOverTaken{kAnswerMark + std::string(kNothingToCancel), false};
        const std::string cancelled = StatusLine(countdown);
        countdown.Cancel();
        return HandOverTaken{kAnswerMark + Format(kCancelled, {cancelled}), false};
    }
    case InstanceQuery::None:
        break;
    }
    if (!parsed.diagnostic.empty())
        return HandOverTaken{std::move(parsed.diagnostic), false};
    return std::nullopt;
}

}  // namespace

void TakeHandedOver(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                    std::function<void(HandOverTaken)> taken)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (std::optional<HandOverTaken> answer = AnsweredAtOnce(countdown, args, parsed)) {
        taken(std::move(*answer));
        return;
    }
    if (const auto answer = countdown.Apply(parsed.request, [taken](const ArmAnswer& later) { taken(Taken(later)); }))
        taken(Taken(*answer));
}

HandOverTaken TakeHandedOver(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (std::optional<HandOverTaken> answer = AnsweredAtOnce(countdown, args, parsed))
        return std::move(*answer);
    const auto answer = countdown.Apply(parsed.request, ArmDone());
    return answer ? Taken(*answer) : HandOverTaken{};
}

}  // namespace offtide
