#include "window_follow.h"

#include <utility>

namespace offtide {
namespace {

// Whether now differs from what was last shown; remembers now.
template <class T>
bool Changed(T& shown, T now)
{
    if (shown == now)
        return false;
    shown = std::move(now);
    return true;
}

}  // namespace

MenuState MenuOf(const Countdown& countdown)
{
    return {countdown.PauseEnabled(), countdown.PauseChecked(), countdown.SnoozeEnabled()};
}

WindowChanges WindowFollower::Follow(const Countdown& countdown, bool timerRunning)
{
    WindowChanges changes;
    // A running timer whose phase is unchanged keeps its rhythm; restarted
    // on every tick, it would drift by the time each event takes.
    const bool newPhase = Changed(timerPhase_, countdown.TimerPhase());
    if (!countdown.TimerEnabled())
        changes.timer = timerRunning ? TimerChange::Stop : TimerChange::Keep;
    else if (newPhase || !timerRunning)
        changes.timer = TimerChange::Start;

    // Most ticks change the seconds alone.
    changes.clockDigits = Changed(clockDigits_, countdown.Clock().Text());
    changes.secondsDigits = Changed(secondsDigits_, countdown.Seconds().Text());
    // Not built again on a tick that changes only the seconds.
    changes.words = Changed(words_, std::optional<WordsSource>(WordsSourceOf(countdown)));

    changes.onTop = countdown.WarningShown();
    changes.onTopChanged = Changed(onTop_, changes.onTop);
    changes.comeForward = changes.onTop && changes.onTopChanged;
    changes.menu = MenuOf(countdown);
    return changes;
}

}  // namespace offtide
