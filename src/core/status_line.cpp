#include "status_line.h"

#include "captions.h"
#include "window_words.h"

namespace offtide {
namespace {

std::string TwoDigits(int value)
{
    return {char('0' + value / 10 % 10), char('0' + value % 10)};
}

// The time left as the displays show it, in one piece: "01:29:40".
std::string TimeLeft(const Countdown& countdown)
{
    return TwoDigits(countdown.LeftHours()) + ':' + TwoDigits(countdown.LeftMinutes()) + ':' +
           TwoDigits(countdown.LeftSeconds());
}

}  // namespace

std::string StatusLine(const Countdown& countdown)
{
    const WordsSource source = WordsSourceOf(countdown);
    const std::string plan = PlanSentence(source);
    switch (countdown.State()) {
    case CountdownState::Idle:
        return std::string(kStatusIdle);
    case CountdownState::Running:
        // Without a clock there is no end time to name, only the time left.
        if (plan.empty())
            return Format(kSpokenLeft, {TimeLeft(countdown)});
        return Format(kStatusLeft, {plan, TimeLeft(countdown)});
    case CountdownState::Waiting:
        return plan;
    case CountdownState::Paused:
        if (countdown.Trigger())
            return Format(kSpokenPausedWait, {plan});
        return Format(kStatusPaused, {TimeLeft(countdown)});
    case CountdownState::Requesting:
        return std::string(kSpokenWaiting);
    case CountdownState::Expired:
        break;
    }
    return std::string(kSpokenExpired);
}

}  // namespace offtide
