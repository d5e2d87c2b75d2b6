#include "countdown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using offtide::ConfirmOutcome;
using offtide::Countdown;
using offtide::CountdownState;
using offtide::PowerAction;
using offtide::PowerResult;
using offtide::StartupOutcome;
using offtide::TickOutcome;
using Args = std::vector<std::string>;
using Actions = std::vector<PowerAction>;

class RecordingPower : public offtide::PowerControl {
public:
    PowerResult PowerRequest(PowerAction action) override
    {
        requests.push_back(action);
        return failWith.empty() ? PowerResult::Success() : PowerResult::Failure(failWith);
    }
    Actions requests;
    std::string failWith;
};

class CountdownTest : public testing::Test {
protected:
    StartupOutcome Start(const Args& args = {}) { return countdown.FormCreate(args, true); }

    // Ticks until something is fired, at most `limit` times; returns the
    // number of events it took.
    int TicksUntilFired(int limit)
    {
        for (int i = 1; i <= limit; ++i)
            if (countdown.Tick().kind == TickOutcome::Kind::Fired)
                return i;
        return -1;
    }

    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            countdown.Tick();
    }

    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Num().Text(); }

    RecordingPower power;
    Countdown countdown{power};
};

TEST_F(CountdownTest, StateTableAcrossALifetime)
{
    struct Row {
        CountdownState state;
        bool timer, pauseEnabled, pauseChecked;
    };
    auto expect = [&](const Row& r, const char* when) {
        EXPECT_EQ(countdown.State(), r.state) << when;
        EXPECT_EQ(countdown.TimerEnabled(), r.timer) << when;
        EXPECT_EQ(countdown.PauseEnabled(), r.pauseEnabled) << when;
        EXPECT_EQ(countdown.PauseChecked(), r.pauseChecked) << when;
    };
    const Row idle{CountdownState::Idle, false, false, false};
    const Row running{CountdownState::Running, true, true, false};
    const Row paused{CountdownState::Paused, false, true, true};
    const Row expired{CountdownState::Expired, false, true, false};

    Start();
    expect(idle, "start");
    countdown.PauseToggle();  // greyed: no effect
    expect(idle, "pause while idle");
    ASSERT_TRUE(countdown.StartCountdown(0, 1));
    expect(running, "armed");
    countdown.PauseToggle();
    expect(paused, "paused");
    Tick(5);  // the timer is off while paused, but a stray event changes nothing
    EXPECT_EQ(countdown.LeftSeconds(), 0);
    countdown.PauseToggle();
    expect(running, "resumed");
    EXPECT_EQ(TicksUntilFired(100), 61);
    expect(expired, "expired");
    EXPECT_EQ(Shown(), "00:00 00");
    EXPECT_EQ(countdown.Tick().kind, TickOutcome::Kind::Nothing);

    // After expiry, pause and resume fire again one event later.
    countdown.PauseToggle();
    expect(paused, "paused after expiry");
    countdown.PauseToggle();
    expect(running, "resumed after expiry");
    EXPECT_EQ(TicksUntilFired(5), 1);
    EXPECT_EQ(power.requests, (Actions{PowerAction::Shutdown, PowerAction::Shutdown}));
}

TEST_F(CountdownTest, OneMinuteRunsSixtyEventsThenFiresOnTheNext)
{
    Start({"shut", "0", "1"});
    EXPECT_EQ(Shown(), "00:01 00");
    countdown.Tick();
    EXPECT_EQ(Shown(), "00:00 59");
    Tick(59);
    EXPECT_EQ(Shown(), "00:00 00");
    EXPECT_TRUE(power.requests.empty());
    const TickOutcome fired = countdown.Tick();
    EXPECT_EQ(fired.kind, TickOutcome::Kind::Fired);
    EXPECT_TRUE(fired.result.ok);
    EXPECT_TRUE(fired.failureMessage.empty());
    EXPECT_EQ(power.requests, Actions{PowerAction::Shutdown});
}

TEST_F(CountdownTest, FirstEventBorrowsThroughMinutesAndHours)
{
    struct Case {
        int hours, minutes;
        const char* afterOne;
    };
    for (const Case& c : {Case{1, 0, "00:59 59"}, Case{0, 90, "01:29 59"}, Case{99, 59, "99:58 59"},
                          Case{10, 0, "09:59 59"}}) {
        ASSERT_TRUE(countdown.StartCountdown(c.hours, c.minutes));
        countdown.ShowRemaining();
        countdown.Tick();
        EXPECT_EQ(Shown(), c.afterOne) << c.hours << ':' << c.minutes;
    }
}

TEST_F(CountdownTest, NinetyMinutesAreStoredNormalisedAndRunTheirLength)
{
    Start({"power", "0", "90"});
    EXPECT_EQ(countdown.LeftHours(), 1);
    EXPECT_EQ(countdown.LeftMinutes(), 30);
    EXPECT_EQ(Shown(), "01:30 00");
    EXPECT_EQ(TicksUntilFired(6000), 5401);
    EXPECT_EQ(power.requests, Actions{PowerAction::PowerOff});
}

TEST_F(CountdownTest, ArmingAgainReplacesTheTimeAndLeavesPause)
{
    Start({"shut", "0", "3"});
    Tick(43);  // 00:02 17
    EXPECT_EQ(Shown(), "00:02 17");
    ASSERT_TRUE(countdown.StartCountdown(0, 5));
    countdown.ShowRemaining();
    EXPECT_EQ(Shown(), "00:05 00");

    countdown.PauseToggle();
    ASSERT_EQ(countdown.State(), CountdownState::Paused);
    EXPECT_EQ(countdown.ConfirmTime("1", "30"), ConfirmOutcome::Armed);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_FALSE(countdown.PauseChecked());
    EXPECT_EQ(Shown(), "01:30 00");
}

TEST_F(CountdownTest, StartupArguments)
{
    struct Case {
        Args args;
        StartupOutcome::Kind kind;
        CountdownState state;
        std::string shown;
        std::string actionWord;
        PowerAction choice;
        bool diagnostic;
    };
    using K = StartupOutcome::Kind;
    const auto idle = CountdownState::Idle;
    const auto running = CountdownState::Running;
    const auto shut = PowerAction::Shutdown;
    const std::vector<Case> cases{
        {{}, K::Idle, idle, "00:00 00", "", shut, false},
        {{"shut"}, K::Idle, idle, "00:00 00", "", shut, true},
        {{"shut", "1"}, K::Idle, idle, "00:00 00", "", shut, true},
        {{"shut", "1", "30", "x"}, K::Idle, idle, "00:00 00", "", shut, true},
        {{"shut", "1", "30"}, K::Armed, running, "01:30 00", "shut", shut, false},
        {{"reboot", "0", "30"}, K::Armed, running, "00:30 00", "reboot", PowerAction::Reboot, false},
        {{"power", "$A", "2x"}, K::Armed, running, "10:02 00", "power", PowerAction::PowerOff, false},
        {{"log", "0", "0"}, K::Idle, idle, "00:00 00", "log", PowerAction::Logoff, false},
        {{"Shut", "0", "5"}, K::Idle, idle, "00:00 00", "Shut", shut, true},
        {{"shut ", "0", "5"}, K::Idle, idle, "00:00 00", "shut ", shut, true},
        {{"halt", "1", "0"}, K::Idle, idle, "00:00 00", "halt", shut, true},
        {{"shut", "-1", "30"}, K::Idle, idle, "00:00 00", "shut", shut, true},
        {{"shut", "0", "-5"}, K::Idle, idle, "00:00 00", "shut", shut, true},
        {{"shut", "100", "0"}, K::Idle, idle, "00:00 00", "shut", shut, true},
        {{"shut", "0", "6000"}, K::Idle, idle, "00:00 00", "shut", shut, true},
        {{"shut", "0", "5999"}, K::Armed, running, "99:59 00", "shut", shut, false},
        {{"shut", "99999999999", "99999999999"}, K::Idle, idle, "00:00 00", "shut", shut, true},
        {{"--help"}, K::ShowHelp, idle, "00:00 00", "", shut, false},
        {{"--version"}, K::ShowVersion, idle, "00:00 00", "", shut, false},
    };
    for (const Case& c : cases) {
        RecordingPower p;
        Countdown cd(p);
        const StartupOutcome out = cd.FormCreate(c.args, true);
        std::string label;
        for (const auto& a : c.args)
            label += "[" + a + "]";
        EXPECT_EQ(out.kind, c.kind) << label;
        EXPECT_EQ(cd.State(), c.state) << label;
        EXPECT_EQ(cd.Clock().Text() + " " + cd.Num().Text(), c.shown) << label;
        EXPECT_EQ(cd.ActionWord(), c.actionWord) << label;
        EXPECT_EQ(cd.Choice(), c.choice) << label;
        EXPECT_EQ(!out.diagnostic.empty(), c.diagnostic) << label << ": " << out.diagnostic;
        EXPECT_EQ(out.diagnostic.find('\n'), std::string::npos) << label;
    }
}

TEST_F(CountdownTest, InfoOptionsOnlyWhereTheFrontEndAsksForThem)
{
    const StartupOutcome out = countdown.FormCreate({"--version"}, false);
    EXPECT_EQ(out.kind, StartupOutcome::Kind::Idle);
    EXPECT_FALSE(out.diagnostic.empty());
}

TEST_F(CountdownTest, DiagnosticKeepsControlCharactersOffTheTerminal)
{
    const StartupOutcome out = Start({"\x1b]0;owned\x07", "1", "0"});
    EXPECT_EQ(out.diagnostic.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.diagnostic.find('\x07'), std::string::npos);
}

// Exactly one request per expiry: the dialog's choice at that moment, which a
// command-line keyword only preselects.
TEST_F(CountdownTest, OneRequestPerExpiryForTheChoiceCheckedThen)
{
    struct Case {
        const char* name;
        Args args;
        bool changeChoice;
        PowerAction chosen;
        Actions expected;
    };
    const std::vector<Case> cases{
        {"keyword, dialog untouched", {"reboot", "0", "30"}, false, {}, {PowerAction::Reboot}},
        {"keyword overridden in dialog", {"reboot", "0", "30"}, true, PowerAction::Shutdown, {PowerAction::Shutdown}},
        {"log 0 0 then power off chosen", {"log", "0", "0"}, true, PowerAction::PowerOff, {PowerAction::PowerOff}},
        {"shut 0 0 then power off chosen", {"shut", "0", "0"}, true, PowerAction::PowerOff, {PowerAction::PowerOff}},
        {"no arguments, restart chosen", {}, true, PowerAction::Reboot, {PowerAction::Reboot}},
        {"unknown keyword", {"halt", "1", "0"}, false, {}, {PowerAction::Shutdown}},
    };
    for (const Case& c : cases) {
        RecordingPower p;
        Countdown cd(p);
        cd.FormCreate(c.args, true);
        if (cd.State() == CountdownState::Idle) {
            ASSERT_EQ(cd.ConfirmTime("0", "1"), ConfirmOutcome::Armed) << c.name;
        }
        for (int i = 0; i < 10; ++i)
            cd.Tick();
        if (c.changeChoice)
            cd.SetChoice(c.chosen);  // read at expiry, not at arming
        int events = 0;
        while (cd.State() == CountdownState::Running && events < 20000) {
            cd.Tick();
            ++events;
        }
        EXPECT_EQ(p.requests, c.expected) << c.name;
    }
}

TEST_F(CountdownTest, RefusedRequestIsReportedAndCanBeRetried)
{
    power.failWith = "org.freedesktop.login1.OperationInProgress: There's already a shutdown";
    Start({"reboot", "0", "1"});
    Tick(60);
    const TickOutcome fired = countdown.Tick();
    ASSERT_EQ(fired.kind, TickOutcome::Kind::Fired);
    EXPECT_FALSE(fired.result.ok);
    EXPECT_EQ(fired.action, PowerAction::Reboot);
    EXPECT_EQ(fired.failureMessage,
              "Could not restart: org.freedesktop.login1.OperationInProgress: There's already a shutdown");
    EXPECT_EQ(countdown.State(), CountdownState::Expired);
    EXPECT_EQ(Shown(), "00:00 00");

    power.failWith.clear();
    countdown.PauseToggle();
    countdown.PauseToggle();
    EXPECT_TRUE(countdown.Tick().result.ok);
    EXPECT_EQ(power.requests, (Actions{PowerAction::Reboot, PowerAction::Reboot}));
}

TEST(FailureMessageTest, NamesEachAction)
{
    EXPECT_EQ(offtide::FailureMessage(PowerAction::Shutdown, "x"), "Could not shut down: x");
    EXPECT_EQ(offtide::FailureMessage(PowerAction::Reboot, "x"), "Could not restart: x");
    EXPECT_EQ(offtide::FailureMessage(PowerAction::PowerOff, "x"), "Could not power off: x");
    EXPECT_EQ(offtide::FailureMessage(PowerAction::Logoff, ""), "Could not log off: no reason was given");
}

TEST_F(CountdownTest, DialogConfirmation)
{
    struct Case {
        std::string hours, minutes;
        ConfirmOutcome outcome;
        std::string shown;  // after confirming, with 00:02 17 running before
    };
    const std::vector<Case> cases{
        {"", "", ConfirmOutcome::Unchanged, "00:02 17"},
        {"0", "0", ConfirmOutcome::Unchanged, "00:02 17"},
        {"abc", "-0", ConfirmOutcome::Unchanged, "00:02 17"},
        {"1", "30", ConfirmOutcome::Armed, "01:30 00"},
        {"24", "0", ConfirmOutcome::Armed, "24:00 00"},
        {"0", "75", ConfirmOutcome::Armed, "01:15 00"},
        {"99", "59", ConfirmOutcome::Armed, "99:59 00"},
        {"-5", "", ConfirmOutcome::Rejected, "00:02 17"},
        {"0", "-1", ConfirmOutcome::Rejected, "00:02 17"},
        {"100", "0", ConfirmOutcome::Rejected, "00:02 17"},
        {"0", "6000", ConfirmOutcome::Rejected, "00:02 17"},
        {"2147483647", "2147483647", ConfirmOutcome::Rejected, "00:02 17"},
        {"-5 ", "1", ConfirmOutcome::Armed, "05:01 00"},  // a stopped read has no sign
    };
    for (const Case& c : cases) {
        RecordingPower p;
        Countdown cd(p);
        cd.FormCreate({"shut", "0", "3"}, true);
        for (int i = 0; i < 43; ++i)
            cd.Tick();
        EXPECT_EQ(cd.ConfirmTime(c.hours, c.minutes), c.outcome) << c.hours << '|' << c.minutes;
        EXPECT_EQ(cd.Clock().Text() + " " + cd.Num().Text(), c.shown) << c.hours << '|' << c.minutes;
        EXPECT_EQ(cd.State(), CountdownState::Running);
        cd.Tick();  // an unchanged or rejected countdown goes on from where it was
        if (c.outcome != ConfirmOutcome::Armed) {
            EXPECT_EQ(cd.Clock().Text() + " " + cd.Num().Text(), "00:02 16");
        }
    }
}

TEST_F(CountdownTest, ConfirmingInIdleWithNothingLeavesIdle)
{
    Start();
    EXPECT_EQ(countdown.ConfirmTime("", ""), ConfirmOutcome::Unchanged);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_EQ(countdown.ConfirmTime("x", "100000"), ConfirmOutcome::Rejected);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_TRUE(power.requests.empty());
}

TEST(CheckTimeTest, Bounds)
{
    using offtide::TimeCheck;
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const struct { std::int32_t h, m; TimeCheck expected; } cases[] = {
        {0, 0, TimeCheck::BothZero},     {0, 1, TimeCheck::Valid},       {99, 59, TimeCheck::Valid},
        {0, 5999, TimeCheck::Valid},     {0, 6000, TimeCheck::OutOfRange}, {100, 0, TimeCheck::OutOfRange},
        {-1, 0, TimeCheck::OutOfRange},  {0, -1, TimeCheck::OutOfRange},   {kMin, kMax, TimeCheck::OutOfRange},
        {kMax, 0, TimeCheck::OutOfRange}, {35791394, 0, TimeCheck::OutOfRange},  // *60 would wrap
        {kMax, kMax, TimeCheck::OutOfRange}};
    for (const auto& c : cases)
        EXPECT_EQ(offtide::CheckTime(c.h, c.m), c.expected) << c.h << ':' << c.m;
}

TEST_F(CountdownTest, StartCountdownRefusesWhatCannotRunOut)
{
    Start();
    EXPECT_FALSE(countdown.StartCountdown(-1, 5));
    EXPECT_FALSE(countdown.StartCountdown(0, 0));
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
}

TEST_F(CountdownTest, SecondsShowWithLeadingZeroThroughAMinute)
{
    Start({"shut", "0", "2"});
    for (int expected = 59; expected >= 0; --expected) {
        countdown.Tick();
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02d", expected);
        EXPECT_EQ(countdown.Num().Text(), buf);
    }
}

}  // namespace
