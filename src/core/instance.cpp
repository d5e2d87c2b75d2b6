#include "instance.h"

#include "captions.h"

namespace offtide {
namespace {

// Judging a line asks nothing of the system.
class NoPower final : public PowerControl {
public:
    void PowerRequest(PowerAction, Done) override {}
};

}  // namespace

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
    // Arguments presets the keyword's choice before it looks at the time, as
    // a first start wants; its judgement depends on the line alone, so a
    // spare countdown gives it without touching the running one.
    NoPower none;
    Countdown judge(none);
    StartupOutcome judged = judge.Arguments(args);
    if (!judged.diagnostic.empty())
        return std::move(judged.diagnostic);
    return countdown.Arguments(args).diagnostic;
}

}  // namespace offtide
