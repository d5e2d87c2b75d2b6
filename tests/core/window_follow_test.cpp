/*
 * Follows one Countdown through a whole life and checks what WindowFollower tells a window to
 * change after each event. Each step acts on the countdown, then calls Follow once, and the result
 * is compared field by field with the row. The follower reports differences from its previous
 * call, so the steps build on one another and cannot be reordered or run alone. The test plays the
 * window's timer with a flag, which it updates from each answer and passes to the next call.
 */
#include "window_follow.h"

#include "countdown.h"
#include "recording_power.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace offtide {
namespace {

using testing_support::RecordingPower;

// One window's life, step by step: after each event the window asks what
// changed and carries it out, its timer too.
TEST(WindowFollowerTest, ChangesAcrossALifetime)
{
    // Short names to keep the table readable. The enumerators are unscoped, so they convert to
    // bool by themselves.
    enum : bool { no = false, yes = true };
    const auto keep = TimerChange::Keep, start = TimerChange::Start, stop = TimerChange::Stop;
    // The values are pause enabled, pause checked and snooze enabled. After expiry pausing is
    // still offered, but snoozing is not.
    const MenuState greyed{no, no, no}, counting{yes, no, yes}, paused{yes, yes, yes}, expired{yes, no, no};
    // The bool columns come in the order the checks below read them. Of these onTop is a state,
    // while onTopChanged and forward are true just for the step that brings the change.
    struct Step {
        const char* name;
        std::function<void(Countdown&, RecordingPower&)> event;
        bool timerLost;  // the window's timer stopped without being told (it could not be set)
        TimerChange timer;
        bool clock, seconds, words, onTop, onTopChanged, forward;
        MenuState menu;
    };
    const auto ticks = [](Countdown& c, int n) {
        for (int i = 0; i < n; ++i)
            c.Tick();
    };
    const auto nothing = [](Countdown&, RecordingPower&) {};
    // Digits are reported only where they differ: arming two minutes changes the clock from 00:00
    // to 00:02 but leaves the seconds at 00, and the first tick, to 00:01 59, changes both. Start
    // can also come while the timer runs: arming again needs a fresh full second, whereas 15 more
    // minutes keeps the running one.
    const std::vector<Step> steps{
        {"built idle: everything is new", nothing, no, keep, yes, yes, yes, no, no, no, greyed},
        {"nothing happened", nothing, no, keep, no, no, no, no, no, no, greyed},
        {"armed 00:02 00", [](Countdown& c, RecordingPower&) { c.StartCountdown(0, 2); }, no, start, yes, no, yes,
         no, no, no, counting},
        {"a tick across the minute", [&](Countdown& c, RecordingPower&) { ticks(c, 1); }, no, keep, yes, yes, yes,
         no, no, no, counting},
        {"a tick within the minute", [&](Countdown& c, RecordingPower&) { ticks(c, 1); }, no, keep, no, yes, no, no,
         no, no, counting},
        {"a new choice", [](Countdown& c, RecordingPower&) { c.SetChoice(PowerAction::Reboot); }, no, keep, no, no,
         yes, no, no, no, counting},
        {"pause", [](Countdown& c, RecordingPower&) { c.PauseToggle(); }, no, stop, no, no, yes, no, no, no, paused},
        {"a stray event while paused", [&](Countdown& c, RecordingPower&) { ticks(c, 1); }, no, keep, no, no, no,
         no, no, no, paused},
        {"resume: a fresh second", [](Countdown& c, RecordingPower&) { c.PauseToggle(); }, no, start, no, no, yes,
         no, no, no, counting},
        {"re-armed while running, into the last minute",
         [](Countdown& c, RecordingPower&) { c.StartCountdown(0, 1); }, no, start, no, yes, yes, yes, yes, yes,
         counting},
        {"a tick in the last minute", [&](Countdown& c, RecordingPower&) { ticks(c, 1); }, no, keep, yes, yes, yes,
         yes, no, no, counting},
        {"a new choice in the last minute: it stays where the user put it",
         [](Countdown& c, RecordingPower&) { c.SetChoice(PowerAction::Logoff); }, no, keep, no, no, yes, yes, no, no,
         counting},
        {"15 more minutes keeps the rhythm and ends the warning", [](Countdown& c, RecordingPower&) { c.Snooze(); },
         no, keep, yes, no, yes, no, yes, no, counting},
        {"the timer lost while counting", nothing, yes, start, no, no, no, no, no, no, counting},
        {"out to the request, the warning come and gone",
         [&](Countdown& c, RecordingPower& p) {
             // Set before the ticks so that the request stays open. Answered at once, the
             // countdown would already be past it when Follow looks, and the step between request
             // and answer would go unseen.
             p.hold = true;
             c.StartCountdown(0, 1);
             // Sixty ticks take one minute to zero, and one more makes sure the request is out.
             // Follow is not called in between, so it sees "not on top" before and after and
             // reports no change, although the last minute passed.
             ticks(c, 61);
         },
         no, stop, yes, yes, yes, no, no, no, greyed},
        {"the answer", [](Countdown&, RecordingPower& p) { p.Answer(PowerResult::Success()); }, no, keep, no, no,
         yes, no, no, no, expired},
        {"pause after expiry", [](Countdown& c, RecordingPower&) { c.PauseToggle(); }, no, keep, no, no, yes, no,
         no, no, paused},
        {"resume at 00:00 00: warned until the next event",
         [](Countdown& c, RecordingPower&) { c.PauseToggle(); }, no, start, no, no, yes, yes, yes, yes, counting},
    };

    RecordingPower power;
    Countdown countdown(power);
    // One follower for all steps: a new one would report everything as new each time, as the first
    // row shows.
    WindowFollower follower;
    bool timerRunning = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.event(countdown, power);
        // Clears only the test's flag; the countdown is not told. The follower can notice the loss
        // just from the argument below, and answers with Start because the countdown still runs.
        if (step.timerLost)
            timerRunning = false;
        const WindowChanges changes = follower.Follow(countdown, timerRunning);
        EXPECT_EQ(changes.timer, step.timer);
        EXPECT_EQ(changes.clockDigits, step.clock);
        EXPECT_EQ(changes.secondsDigits, step.seconds);
        EXPECT_EQ(changes.words, step.words);
        EXPECT_EQ(changes.onTop, step.onTop);
        EXPECT_EQ(changes.onTopChanged, step.onTopChanged);
        EXPECT_EQ(changes.comeForward, step.forward);
        EXPECT_EQ(changes.menu.pauseEnabled, step.menu.pauseEnabled);
        EXPECT_EQ(changes.menu.pauseChecked, step.menu.pauseChecked);
        EXPECT_EQ(changes.menu.snoozeEnabled, step.menu.snoozeEnabled);
        // Carries out the answer as a window would. Keep leaves the flag as it is, so a wrong
        // Start or Stop in one step also disturbs the steps after it.
        if (changes.timer != TimerChange::Keep)
            timerRunning = changes.timer == TimerChange::Start;
    }
}

}  // namespace
}  // namespace offtide
