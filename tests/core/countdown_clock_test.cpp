// The countdown on the boot clock: through a suspend or a stopped process
// it keeps the end it promised, and one woken past its end gives the last
// minute instead of acting unseen.
#include "countdown.h"
#include "fake_triggers.h"
#include "fixed_clock.h"
#include "recording_power.h"
#include "start_with.h"
#include "test_boot_clock.h"
#include "trigger_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using offtide::Countdown;
using offtide::CountdownState;
using offtide::PowerAction;
using offtide::TickOutcome;
using offtide::testing_support::StartWith;
using Actions = std::vector<PowerAction>;

class RecordingWarning : public offtide::Warning {
public:
    void Show(PowerAction, std::int64_t left) override { log.push_back("show " + std::to_string(left)); }
    void Withdraw() override { log.push_back("withdraw"); }
    std::vector<std::string> log;
};

class ClockTest : public testing::Test {
protected:
    ClockTest()
    {
        countdown.SetBootClock(&boot);
        countdown.SetClock(&local);
        countdown.SetTriggerPorts({&programs, &activity, &idle});
        local.Set(21, 0);
    }
    ~ClockTest() override { countdown.SetTriggerPorts({}); }

    // The program stopped (or the machine asleep) this long: no events.
    void Stop(int seconds)
    {
        boot.now += std::int64_t(seconds) * 1000;
        local.instant += seconds;
        activity.now.atMs += std::int64_t(seconds) * 1000;
    }
    // The timer's event, ms after the last one.
    TickOutcome Event(std::int64_t ms = 1000)
    {
        boot.now += ms;
        activity.now.atMs += ms;
        return countdown.Tick();
    }
    void Events(int n)
    {
        for (int i = 0; i < n; ++i)
            Event();
    }
    // Events until one fires, at most limit; how many it took, or -1.
    int EventsUntilFired(int limit)
    {
        for (int i = 1; i <= limit; ++i)
            if (Event() == TickOutcome::Fired)
                return i;
        return -1;
    }
    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); }

    offtide::testing_support::TestBootClock boot;
    offtide::testing_support::FixedClock local;
    offtide::testing_support::RecordingPower power;
    RecordingWarning warning;
    offtide::testing_support::FakePrograms programs;
    offtide::testing_support::FakeActivity activity;
    offtide::testing_support::FakeIdle idle;
    Countdown countdown{power, nullptr, &warning};
};

// A stop anywhere in the count: the next event shows the true time left,
// the warning follows it, and the request comes when that has run out;
// woken past the end, the last minute comes instead, warned in full.
TEST_F(ClockTest, AStopIsCaughtUpAtTheNextEvent)
{
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        int minutes;
        int eventsBefore;
        int stopSeconds;
        const char* shown;        // after the first event that follows the stop
        Log warned;               // everything the warning was told since the arming
        int eventsUntilFired;     // after that event
    };
    const Case cases[] = {
        {"mid count", 30, 10, 90, "00:28 19", {}, 1699 + 1},
        {"into the last minute", 2, 30, 60, "00:00 29", {"show 29"}, 29 + 1},
        {"inside the last minute", 1, 10, 20, "00:00 29", {"show 60"}, 29 + 1},
        {"across the end", 2, 30, 180, "00:01 00", {"show 60"}, 60 + 1},
        {"from the last minute across the end", 1, 30, 600, "00:01 00", {"show 60", "withdraw", "show 60"}, 61},
        {"after zero, past the moment to act", 1, 60, 90, "00:01 00", {"show 60", "withdraw", "show 60"}, 61},
        // A busy machine's late event, not a stop: no second warning.
        {"a few seconds late at the end", 1, 59, 3, "00:00 00", {"show 60"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warning.log.clear();
        power.requests.clear();
        ASSERT_TRUE(countdown.StartCountdown(0, c.minutes));
        Events(c.eventsBefore);
        const std::uint32_t phase = countdown.TimerPhase();
        Stop(c.stopSeconds);
        EXPECT_NE(Event(), TickOutcome::Fired);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(countdown.State(), CountdownState::Running);
        EXPECT_EQ(warning.log, c.warned);
        EXPECT_TRUE(power.requests.empty());
        // A last minute anew is a fresh second for the timer; a catch-up
        // keeps its rhythm.
        EXPECT_EQ(countdown.TimerPhase() != phase, std::string(c.shown) == "00:01 00");
        EXPECT_EQ(EventsUntilFired(2000), c.eventsUntilFired);
        EXPECT_EQ(power.requests, Actions{PowerAction::Shutdown});
    }
}

// The tooltip's end stays as promised through a catch-up, and names the
// new end once the last minute comes again.
TEST_F(ClockTest, TheEndShownIsThePromisedOneUntilALastMinuteAnew)
{
    ASSERT_TRUE(StartWith(countdown, {"reboot", "0", "30"}, &local).armed);
    EXPECT_EQ(countdown.EndShown(), "21:30");
    Events(5);
    Stop(20 * 60);
    Event();
    EXPECT_EQ(Shown(), "00:09 54");
    EXPECT_EQ(countdown.EndShown(), "21:30");
    Stop(2 * 3600);
    local.Set(23, 40, 10);
    Event();
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_EQ(countdown.EndShown(), "23:41");
}

TEST_F(ClockTest, APauseHoldsTheTimeLeftWhileTheClockRunsOn)
{
    ASSERT_TRUE(countdown.StartCountdown(0, 5));
    Events(10);
    countdown.PauseToggle();
    Stop(600);
    EXPECT_EQ(Event(), TickOutcome::Nothing);
    EXPECT_EQ(Shown(), "00:04 50");
    local.Set(22, 0);
    countdown.PauseToggle();
    EXPECT_EQ(countdown.EndShown(), "22:04");
    Event();
    EXPECT_EQ(Shown(), "00:04 49");
    // A stop after the resume counts from it, not from the pause.
    Stop(100);
    Event();
    EXPECT_EQ(Shown(), "00:03 08");
    EXPECT_TRUE(power.requests.empty());
}

// Neither a clock that goes back nor "15 more minutes" confuses the count:
// the time left never grows by itself and goes on a second an event.
TEST_F(ClockTest, AReadingThatGoesBackIsNoTimeGained)
{
    ASSERT_TRUE(countdown.StartCountdown(0, 1));
    Events(5);
    EXPECT_EQ(Shown(), "00:00 55");
    Event(-30'000);
    EXPECT_EQ(Shown(), "00:00 54") << "the event still counts its second";
    Events(1);
    EXPECT_EQ(Shown(), "00:00 53") << "counted on from the earlier reading";
    // Back by less than the second since the last reading: no second passed.
    EXPECT_EQ(Event(-300), TickOutcome::Nothing);
    EXPECT_EQ(Shown(), "00:00 53");
    // The next second is counted from where the clock stood before.
    Event(1300);
    EXPECT_EQ(Shown(), "00:00 52");
    ASSERT_TRUE(countdown.Snooze());
    EXPECT_EQ(Shown(), "00:15 52");
    Stop(50);
    Event();
    EXPECT_EQ(Shown(), "00:15 01");
    EXPECT_TRUE(power.requests.empty());
}

// An event a little early or late counts as its one second: the display
// steps by one each time, never skipping a second nor showing one twice.
TEST_F(ClockTest, EventsALittleEarlyOrLateStepOneSecondEach)
{
    ASSERT_TRUE(countdown.StartCountdown(0, 1));
    const std::int64_t offsets[] = {400, -400, 300, 0, -450, 450};
    std::int64_t last = 0;
    for (int i = 1; i <= 60; ++i) {
        const std::int64_t offset = offsets[i % std::size(offsets)];
        EXPECT_EQ(Event(1000 + offset - last), TickOutcome::Stepped) << i;
        last = offset;
        EXPECT_EQ(countdown.SecondsLeft(), 60 - i) << i;
    }
    EXPECT_EQ(Event(1000 - last), TickOutcome::Fired);
}

// The waits that count their time count it on the clock too: a short stop
// on a quiet machine is quiet time, judged at once; a long one says nothing
// of the time between and starts it again.
TEST_F(ClockTest, AQuietWaitJudgesTheStopAtOnce)
{
    struct Case {
        int stopSeconds;
        const char* shown;
    };
    for (const Case& c : {Case{15, "00:01 14"}, Case{60, "00:02 00"}}) {
        SCOPED_TRACE(c.stopSeconds);
        activity.now = {0, 0, 0, 0};
        ASSERT_TRUE(StartWith(countdown, {"shut", "quiet", "2"}).armed);
        Events(30);
        const int reads = activity.reads;
        Stop(c.stopSeconds);
        Event();
        EXPECT_EQ(activity.reads, reads + 1);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    }
}

TEST_F(ClockTest, AnAwayWaitAsksAfterAStop)
{
    idle.hold = true;
    ASSERT_TRUE(StartWith(countdown, {"shut", "away", "10"}).armed);
    idle.Answer(offtide::IdleReading::Idle(0));
    Events(2);
    EXPECT_EQ(Shown(), "00:09 58");
    Stop(120);
    Event();
    EXPECT_EQ(Shown(), "00:07 57");
    ASSERT_EQ(idle.held.size(), 1u) << "asked at once, not at the next regular look";
    idle.Answer(offtide::IdleReading::Idle(123 * 1000));
    EXPECT_EQ(Shown(), "00:07 57");
    // Asleep well past the time needed: the last minute, not the request.
    Stop(3600);
    Event();
    idle.Answer(offtide::IdleReading::Idle(3600 * 1000));
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_TRUE(power.requests.empty());
}

}  // namespace
