/*
 * Drives the countdown by hand, one Tick() for each second, and checks the way from arming through
 * the last minute to a single power request and its answer. Recording fakes take the requests,
 * observer calls, sleep blocks and warnings, so the tests can check what went out and in what
 * order. Most tests are tables whose rows build a fresh countdown, so nothing leaks from one row
 * to the next. The later tests arm the same countdown with a wait for a program, a quiet machine
 * or an absent user, which must end in the same last minute. A countdown holds pointers or
 * references to its fakes, so the fakes are declared before it or unhooked before they go.
 */
#include "actions.h"
#include "captions.h"
#include "command_line.h"
#include "countdown.h"
#include "fake_triggers.h"
#include "instance.h"
#include "language_scope.h"
#include "recording_power.h"
#include "start_with.h"
#include "test_boot_clock.h"
#include "trigger_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using offtide::ConfirmOutcome;
using offtide::Countdown;
using offtide::CountdownState;
using offtide::PowerAction;
using offtide::PowerResult;
using offtide::testing_support::Started;
using offtide::testing_support::StartWith;
using offtide::TickOutcome;
using Args = std::vector<std::string>;
using Actions = std::vector<PowerAction>;

using offtide::testing_support::RecordingPower;

// Counts the change calls and keeps the messages. The tests expect exactly one change when a held
// answer comes in after 61 ticks, so the ticks and commands before it must not report themselves
// here.
class RecordingObserver : public offtide::CountdownObserver {
public:
    void CountdownChanged() override { ++changes; }
    // The message arrives by reference, so a copy is kept for the checks that run after the call
    // has returned.
    void ShowFailure(const offtide::Message& message) override { failures.push_back(message); }
    int changes = 0;
    std::vector<offtide::Message> failures;
};

// Shares one countdown within a test. GoogleTest builds a new fixture for each test, so no state
// is carried over between them.
class CountdownTest : public testing::Test {
protected:
    CountdownTest()
    {
        // Only addresses are handed over, so both objects must live at least as long as the
        // countdown. Their place before it among the members ensures that.
        countdown.SetObserver(&observer);
        countdown.SetBootClock(&bootClock);
    }
    // Goes through the command-line words, as a real start does, and gives back whether it armed
    // and what it complained of. Without arguments it begins an idle countdown.
    Started Start(const Args& args = {}) { return StartWith(countdown, args); }

    // Ticks until something is fired, at most `limit` times; returns the
    // number of events it took.
    int TicksUntilFired(int limit)
    {
        // The count starts at 1, so the result is the number of events including the one that
        // fired: a countdown of n seconds gives n + 1. The limit turns a countdown that never
        // fires into a -1 instead of an endless loop.
        for (int i = 1; i <= limit; ++i)
            if (countdown.Tick() == TickOutcome::Fired)
                return i;
        return -1;
    }

    // The outcomes are dropped, so a request fired in here shows up in power.requests alone. Tests
    // that care about the firing event call countdown.Tick() themselves for it.
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            countdown.Tick();
    }

    // Joins both parts of the display into one string, such as "00:02 17", so that one comparison
    // covers hours, minutes and seconds. A wait without a known length reads "--:-- --".
    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); }

    RecordingPower power;
    RecordingObserver observer;
    // A second between events: the rules below hold on the clock as they
    // do on the events.
    offtide::testing_support::TestBootClock bootClock{1000};
    // Declared last, so it is built after the power it refers to and destroyed before the observer
    // and the clock whose addresses it was given.
    Countdown countdown{power};
};

TEST_F(CountdownTest, StateTableAcrossALifetime)
{
    struct Row {
        CountdownState state;
        bool timer, pauseEnabled, pauseChecked;
    };
    // The step's name goes out with each failed check, since the same four checks run for many
    // steps and a line number alone would not tell them apart.
    auto expect = [&](const Row& r, const char* when) {
        EXPECT_EQ(countdown.State(), r.state) << when;
        EXPECT_EQ(countdown.TimerEnabled(), r.timer) << when;
        EXPECT_EQ(countdown.PauseEnabled(), r.pauseEnabled) << when;
        EXPECT_EQ(countdown.PauseChecked(), r.pauseChecked) << when;
    };
    const Row idle{CountdownState::Idle, false, false, false};
    const Row running{CountdownState::Running, true, true, false};
    const Row paused{CountdownState::Paused, false, true, true};
    // Expired keeps the pause command enabled while the timer is off. That is the way to a retry:
    // pause, then resume, and the next event fires again.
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
    // One minute is stored as 0 hours, 1 minute and 0 seconds. Had the five stray events counted,
    // 55 would stand here.
    EXPECT_EQ(countdown.LeftSeconds(), 0);
    countdown.PauseToggle();
    expect(running, "resumed");
    // Sixty events bring one minute down to 00:00 00 and the 61st sends the request. Had the stray
    // events in the pause counted, it would have been 56.
    EXPECT_EQ(TicksUntilFired(100), 61);
    expect(expired, "expired");
    EXPECT_EQ(Shown(), "00:00 00");
    // An expired countdown ignores further events, so a timer event still under way cannot send a
    // second request.
    EXPECT_EQ(countdown.Tick(), TickOutcome::Nothing);

    // After expiry, pause and resume fire again one event later.
    countdown.PauseToggle();
    expect(paused, "paused after expiry");
    countdown.PauseToggle();
    expect(running, "resumed after expiry");
    // Nothing is left on the clock after an expiry, so the first event after the resume is already
    // the one that fires.
    EXPECT_EQ(TicksUntilFired(5), 1);
    EXPECT_EQ(power.requests, (Actions{PowerAction::Shutdown, PowerAction::Shutdown}));
}

TEST_F(CountdownTest, OneMinuteRunsSixtyEventsThenFiresOnTheNext)
{
    Start({"shut", "0", "1"});
    EXPECT_EQ(Shown(), "00:01 00");
    // The first event takes a minute apart: 00:01 00 becomes 00:00 59, with no extra event spent
    // on the change.
    countdown.Tick();
    EXPECT_EQ(Shown(), "00:00 59");
    Tick(59);
    EXPECT_EQ(Shown(), "00:00 00");
    // Zero on the display is not yet the request. The countdown stands at 00:00 00 for one whole
    // event, during which it can still be paused or postponed.
    EXPECT_TRUE(power.requests.empty());
    EXPECT_EQ(countdown.Tick(), TickOutcome::Fired);
    EXPECT_TRUE(observer.failures.empty());
    EXPECT_EQ(power.requests, Actions{PowerAction::Shutdown});
}

TEST_F(CountdownTest, FirstEventBorrowsThroughMinutesAndHours)
{
    struct Case {
        int hours, minutes;
        const char* afterOne;
    };
    // Each case borrows differently: 1:00 takes from the hours and gives 00:59 59, 0:90 is first
    // carried to 1:30 and gives 01:29 59, and 10:00 must keep its leading zero as 09:59 59. From
    // the second case on, the call also re-arms a countdown that is already running.
    for (const Case& c : {Case{1, 0, "00:59 59"}, Case{0, 90, "01:29 59"}, Case{99, 59, "99:58 59"},
                          Case{10, 0, "09:59 59"}}) {
        ASSERT_TRUE(countdown.StartCountdown(c.hours, c.minutes));
        countdown.Tick();
        EXPECT_EQ(Shown(), c.afterOne) << c.hours << ':' << c.minutes;
    }
}

TEST_F(CountdownTest, NinetyMinutesAreStoredNormalisedAndRunTheirLength)
{
    Start({"power", "0", "90"});
    // Ninety minutes are split at arming: 90 / 60 is 1 hour and the remainder 30 minutes. Code
    // that reads the parts can rely on the minutes staying below 60.
    EXPECT_EQ(countdown.LeftHours(), 1);
    EXPECT_EQ(countdown.LeftMinutes(), 30);
    EXPECT_EQ(Shown(), "01:30 00");
    // The split must not change the length: 90 * 60 is 5400 seconds, plus the one event that
    // fires. The limit of 6000 lies just above it, so a wrong length ends soon.
    EXPECT_EQ(TicksUntilFired(6000), 5401);
    EXPECT_EQ(power.requests, Actions{PowerAction::PowerOff});
}

TEST_F(CountdownTest, ArmingAgainReplacesTheTimeAndLeavesPause)
{
    Start({"shut", "0", "3"});
    // Three minutes are 180 seconds; less 43 they leave 137, which is 2 minutes and 17 seconds.
    Tick(43);  // 00:02 17
    EXPECT_EQ(Shown(), "00:02 17");
    // The new time replaces what was left and is not added to it: 00:05 00, not 00:07 17. The
    // seconds start at zero again.
    ASSERT_TRUE(countdown.StartCountdown(0, 5));
    EXPECT_EQ(Shown(), "00:05 00");

    countdown.PauseToggle();
    ASSERT_EQ(countdown.State(), CountdownState::Paused);
    // Confirming a time in the dialog while paused also ends the pause. Without that the new time
    // would be set but stand still, with the pause mark still on.
    EXPECT_EQ(countdown.ConfirmTime("1", "30"), ConfirmOutcome::Armed);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_FALSE(countdown.PauseChecked());
    EXPECT_EQ(Shown(), "01:30 00");
}

// The command line read, then begun with: what it asks for (the keyword's
// choice, the minutes) and what the countdown makes of it.
TEST_F(CountdownTest, StartupArguments)
{
    // One row describes both stages: what the parser makes of the line and what a fresh countdown
    // makes of the parsed request. The field armed is checked twice, as minutes present in the
    // request and as the result of Begin().
    struct Case {
        Args args;
        bool armed;
        CountdownState state;
        std::string shown;
        // Empty when the line is refused as a whole, for a wrong number of words or an unknown
        // keyword. The field after it holds what the countdown then has, which is Shutdown when
        // the line named nothing.
        std::optional<PowerAction> asked;  // the choice the line names
        PowerAction choice;
        bool diagnostic;
    };
    const auto idle = CountdownState::Idle;
    const auto running = CountdownState::Running;
    const auto shut = PowerAction::Shutdown;
    const std::optional<PowerAction> none;
    // Numbers are read leniently: "$A" counts as hexadecimal 10 and "2x" as 2, which gives 10:02.
    // Keywords are matched exactly, so "Shut" and "shut " with a trailing space are unknown. The
    // top is 99:59, so 5999 minutes (99 * 60 + 59) arm and 6000 do not. A time of 0 0 chooses the
    // action without arming and without a complaint.
    const std::vector<Case> cases{
        {{}, false, idle, "00:00 00", none, shut, false},
        {{"shut"}, false, idle, "00:00 00", none, shut, true},
        {{"shut", "1"}, false, idle, "00:00 00", none, shut, true},
        {{"shut", "1", "30", "x"}, false, idle, "00:00 00", none, shut, true},
        {{"shut", "1", "30"}, true, running, "01:30 00", shut, shut, false},
        {{"reboot", "0", "30"}, true, running, "00:30 00", PowerAction::Reboot, PowerAction::Reboot, false},
        {{"power", "$A", "2x"}, true, running, "10:02 00", PowerAction::PowerOff, PowerAction::PowerOff, false},
        {{"log", "0", "0"}, false, idle, "00:00 00", PowerAction::Logoff, PowerAction::Logoff, false},
        {{"sleep", "0", "45"}, true, running, "00:45 00", PowerAction::Sleep, PowerAction::Sleep, false},
        {{"hibernate", "2", "0"}, true, running, "02:00 00", PowerAction::Hibernate, PowerAction::Hibernate, false},
        {{"Sleep", "0", "5"}, false, idle, "00:00 00", none, shut, true},
        {{"suspend", "0", "5"}, false, idle, "00:00 00", none, shut, true},
        {{"Shut", "0", "5"}, false, idle, "00:00 00", none, shut, true},
        {{"shut ", "0", "5"}, false, idle, "00:00 00", none, shut, true},
        {{"halt", "1", "0"}, false, idle, "00:00 00", none, shut, true},
        {{"shut", "-1", "30"}, false, idle, "00:00 00", shut, shut, true},
        {{"shut", "0", "-5"}, false, idle, "00:00 00", shut, shut, true},
        {{"shut", "100", "0"}, false, idle, "00:00 00", shut, shut, true},
        // Out of range, the keyword still preselects at a start.
        {{"reboot", "100", "0"}, false, idle, "00:00 00", PowerAction::Reboot, PowerAction::Reboot, true},
        {{"shut", "0", "6000"}, false, idle, "00:00 00", shut, shut, true},
        {{"shut", "0", "5999"}, true, running, "99:59 00", shut, shut, false},
        {{"shut", "99999999999", "99999999999"}, false, idle, "00:00 00", shut, shut, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args)
            label += "[" + a + "]";
        // Parsing is a step of its own that touches no countdown, so the request can be checked
        // before anything acts on it.
        const offtide::ParsedArguments parsed = offtide::ParseArguments(c.args, nullptr);
        EXPECT_EQ(parsed.request.choice, c.asked) << label;
        EXPECT_EQ(parsed.request.minutes.has_value(), c.armed) << label;
        EXPECT_EQ(!parsed.diagnostic.empty(), c.diagnostic) << label << ": " << parsed.diagnostic;
        // The complaint may quote the user's words, yet it must stay a single line whatever they
        // hold.
        EXPECT_EQ(parsed.diagnostic.find('\n'), std::string::npos) << label;

        RecordingPower p;
        // A countdown for each row: the choice outlives a refused line, so a shared one would show
        // the keyword of an earlier row.
        Countdown cd(p);
        EXPECT_EQ(cd.Begin(parsed.request), c.armed) << label;
        EXPECT_EQ(cd.State(), c.state) << label;
        EXPECT_EQ(cd.Clock().Text() + " " + cd.Seconds().Text(), c.shown) << label;
        EXPECT_EQ(cd.Choice(), c.choice) << label;
    }
}

TEST(InfoOptionTest, OnlyALoneOptionIsAnswered)
{
    using offtide::InfoRequest;
    // An option counts when it is the single argument and spelled as listed. "--help x" and an
    // ordinary start both give None, and the near misses "/h", "-?" and "-help" are not accepted
    // either.
    const struct {
        Args args;
        InfoRequest expected;
    } cases[] = {
        {{"--help"}, InfoRequest::Help},    {{"-h"}, InfoRequest::Help},     {{"/?"}, InfoRequest::Help},
        {{"/h"}, InfoRequest::None},        {{"-?"}, InfoRequest::None},
        {{"--version"}, InfoRequest::Version}, {{"--help", "x"}, InfoRequest::None},
        {{"-help"}, InfoRequest::None},     {{}, InfoRequest::None},
        {{"shut", "0", "1"}, InfoRequest::None},
    };
    // An empty argument list has no first element to print, so it is tested before args[0] is used
    // in the label.
    for (const auto& c : cases)
        EXPECT_EQ(offtide::InfoOption(c.args), c.expected) << (c.args.empty() ? "" : c.args[0]);
}

// The keyword is passed as an unknown action with an otherwise valid time, so the complaint quotes
// it. The quoted part must hold no control that the terminal would act on.
TEST_F(CountdownTest, EchoedKeywordIsSafeAndShortOnATerminal)
{
    struct Case {
        const char* name;
        std::string keyword;
        std::string echoed;
    };
    const std::vector<Case> cases{
        {"terminal escape", "\x1b]0;owned\x07", "?]0;owned?"},
        {"DEL and C1", "a\x7f" "b\u0085" "c\u009b", "a?b?c?"},
        {"bidi override and isolate", "x\u202Ey\u2066z", "x?y?z"},
        {"directional marks", "x\u200Ey\u200Fz\u061C", "x?y?z?"},
        {"malformed UTF-8", "a\xff\xc3", "a??"},
        {"line breaks of every kind", "a\nb\r\nc\u2028d\u2029e\vf", "a?b??c?d?e?f"},
        {"Chinese kept", "关机", "关机"},
        {"forty kept", std::string(40, 'k'), std::string(40, 'k')},
        {"longer cut", std::string(41, 'k'), std::string(40, 'k') + "…"},
        {"cut counts characters", std::string(50, 'x') + "关", std::string(40, 'x') + "…"},
    };
    for (const Case& c : cases) {
        const Started out = Start({c.keyword, "1", "0"});
        EXPECT_EQ(out.diagnostic, "unknown action \"" + c.echoed + "\": use shut, reboot, power, log, sleep or hibernate")
            << c.name;
    }
}

// Exactly one request per expiry: the dialog's choice at that moment, which a
// command-line keyword only preselects.
TEST_F(CountdownTest, OneRequestPerExpiryForTheChoiceCheckedThen)
{
    // The field chosen is read only when changeChoice is set, so the rows that leave the dialog
    // alone can give it as {}.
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
        StartWith(cd, c.args);
        // Rows whose line does not arm, such as "log 0 0", no arguments or an unknown keyword, are
        // armed from the dialog with one minute. From there all rows go through the same loop.
        if (cd.State() == CountdownState::Idle) {
            ASSERT_EQ(cd.ConfirmTime("0", "1"), ConfirmOutcome::Armed) << c.name;
        }
        // Ten events pass first, so the change of choice below falls into a countdown that is
        // already running. Setting it before arming would not show when the choice is read.
        for (int i = 0; i < 10; ++i)
            cd.Tick();
        if (c.changeChoice)
            cd.SetChoice(c.chosen);  // read at expiry, not at arming
        int events = 0;
        // The longest row runs 30 minutes, about 1800 events, so the cap is reached only by a
        // countdown that never leaves Running. The loop then ends and the comparison below fails.
        while (cd.State() == CountdownState::Running && events < 20000) {
            cd.Tick();
            ++events;
        }
        // The whole list is compared, so a second request for the same expiry fails the row as
        // much as a wrong action does.
        EXPECT_EQ(p.requests, c.expected) << c.name;
    }
}

TEST_F(CountdownTest, RefusedRequestIsReportedAndCanBeRetried)
{
    power.answer = PowerResult::Failure("There's already a shutdown or sleep operation in progress",
                                        "org.freedesktop.login1.OperationInProgress");
    Start({"reboot", "0", "1"});
    Tick(60);
    // A refused request still counts as fired: Tick() tells that the request went out, and the
    // refusal reaches the user through the observer.
    EXPECT_EQ(countdown.Tick(), TickOutcome::Fired);
    ASSERT_EQ(observer.failures.size(), 1u);
    // The sentence starts with the action that failed and ends with the system's own words. The
    // error's technical name is kept out of it and goes into the details.
    EXPECT_EQ(observer.failures[0].text,
              "Could not restart: There's already a shutdown or sleep operation in progress");
    EXPECT_EQ(observer.failures[0].details, "org.freedesktop.login1.OperationInProgress");
    // After a refusal the countdown rests in Expired and does not try again by itself. Otherwise
    // the user would face the same failure on every event.
    EXPECT_EQ(countdown.State(), CountdownState::Expired);
    EXPECT_EQ(Shown(), "00:00 00");

    power.answer = PowerResult::Success();
    // Pausing and resuming leads from Expired over Paused to Running with nothing left, so the
    // next event sends the request once more.
    countdown.PauseToggle();
    countdown.PauseToggle();
    EXPECT_EQ(countdown.Tick(), TickOutcome::Fired);
    // The count is still 1, from the first attempt. A success must not add a message.
    EXPECT_EQ(observer.failures.size(), 1u);
    EXPECT_EQ(power.requests, (Actions{PowerAction::Reboot, PowerAction::Reboot}));
}

// While the system thinks (a polkit prompt, a slow logind), the program
// waits in a state of its own and takes every command at once.
TEST_F(CountdownTest, WaitingForTheAnswer)
{
    // With hold set, the fake keeps the callback in power.held and does not answer inside the
    // request, so the test decides when the answer comes.
    power.hold = true;
    Start({"shut", "0", "1"});
    Tick(60);
    EXPECT_EQ(countdown.Tick(), TickOutcome::Fired);
    EXPECT_EQ(countdown.State(), CountdownState::Requesting);
    // Pause is disabled because the request is already out and a pause could not call it back. The
    // timer is off because there is nothing left to count.
    EXPECT_FALSE(countdown.PauseEnabled());
    EXPECT_FALSE(countdown.TimerEnabled());
    EXPECT_EQ(Shown(), "00:00 00");
    countdown.PauseToggle();  // greyed
    EXPECT_EQ(countdown.State(), CountdownState::Requesting);
    // A stray event while the answer is awaited must not send the request again, which the count
    // of 1 on the next line confirms.
    EXPECT_EQ(countdown.Tick(), TickOutcome::Nothing);
    EXPECT_EQ(power.requests.size(), 1u);

    // A success, however late, only ends the waiting.
    ASSERT_EQ(power.held.size(), 1u);
    power.held[0](PowerResult::Success());
    EXPECT_EQ(countdown.State(), CountdownState::Expired);
    // The answer changes the state without any command from the front end, so the observer has to
    // be told once to redraw. The 61 ticks before it added nothing to the count.
    EXPECT_EQ(observer.changes, 1);
    EXPECT_TRUE(observer.failures.empty());
}

// Cancel in the desktop's own end-session dialog is the user's decision:
// no failure box, and the countdown stands at 00:00 00 as after any answer,
// ready to be armed again.
TEST(CancelledRequestTest, IsNoFailureAndCanBeArmedAgain)
{
    // The answer can come inside the request call or long after it. Both ways must end in the same
    // state, so the same checks run for each.
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "answered later" : "answered at once");
        RecordingPower p;
        RecordingObserver o;
        Countdown cd(p);
        cd.SetObserver(&o);
        p.answer = PowerResult::Cancelled();
        p.hold = later;
        StartWith(cd, {"reboot", "0", "1"});
        for (int i = 0; i < 61; ++i)
            cd.Tick();
        ASSERT_EQ(p.requests, Actions{PowerAction::Reboot});
        if (later) {
            ASSERT_EQ(cd.State(), CountdownState::Requesting);
            // This calls the kept callback directly. Only on this path does the state change
            // outside a tick, which is why the change count is checked here alone.
            p.held[0](PowerResult::Cancelled());
            EXPECT_EQ(o.changes, 1);
        }
        EXPECT_TRUE(o.failures.empty());
        EXPECT_EQ(cd.State(), CountdownState::Expired);
        EXPECT_EQ(cd.Clock().Text() + " " + cd.Seconds().Text(), "00:00 00");
        // Pause stays enabled after a cancel, as after a refusal, so the user can ask again
        // without setting a time.
        EXPECT_TRUE(cd.PauseEnabled());

        p.answer = PowerResult::Success();
        p.hold = false;
        // Arming from Expired needs no reset in between and keeps the earlier choice: the second
        // request below is again for a reboot.
        ASSERT_TRUE(cd.StartCountdown(0, 1));
        EXPECT_EQ(cd.State(), CountdownState::Running);
        for (int i = 0; i < 61; ++i)
            cd.Tick();
        EXPECT_EQ(p.requests, (Actions{PowerAction::Reboot, PowerAction::Reboot}));
        EXPECT_TRUE(o.failures.empty());
    }
}

// The answer to an earlier request that comes in after a re-arming (from
// the dialog, or a handed-over line) leaves the new countdown alone: it
// goes on counting, or its own request goes on waiting for its own answer.
// A failure is still shown; a cancel, as ever, says nothing.
TEST(LateAnswerTest, LeavesTheNewCountdownAlone)
{
    // Each row joins a way of re-arming with an answer that belongs to the first request. The
    // expected display and failures show whether that answer was mistaken for one to the new
    // countdown.
    struct Case {
        const char* name;
        std::function<void(Countdown&)> reArm;
        bool newRequestOut;  // the new countdown ran out too before the late answer
        PowerResult lateAnswer;
        std::string shown;
        std::vector<std::string> failures;
    };
    // The returned function keeps its own copy of the pointer. It points to a string literal,
    // which lives as long as the program, so it is still valid when the row runs later.
    const auto dialog = [](const char* minutes) {
        return [minutes](Countdown& c) { EXPECT_EQ(c.ConfirmTime("0", minutes), ConfirmOutcome::Armed); };
    };
    // This line also changes the action to power off, so a failure that comes in afterwards tells
    // whether its text follows the request or the choice of the moment.
    const auto handedOver = [](Countdown& c) { EXPECT_EQ(offtide::TakeHandedOver(c, {"power", "0", "1"}, nullptr).answer, ""); };
    const PowerResult authFailure = PowerResult::Failure(
        "Interactive authentication required.", "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired");
    // The first request was for a reboot, so the late failure must speak of a restart even where
    // the handed-over line has since chosen power off. The action has to be remembered with the
    // request.
    const std::string authText = "Could not restart: Interactive authentication required.";
    const std::vector<Case> cases{
        {"failure, re-armed in the dialog", dialog("5"), false, authFailure, "00:05 00", {authText}},
        {"cancel, re-armed in the dialog", dialog("5"), false, PowerResult::Cancelled(), "00:05 00", {}},
        {"success, re-armed by a handed-over line", handedOver, false, PowerResult::Success(), "00:01 00", {}},
        {"success, the new request out", dialog("1"), true, PowerResult::Success(), "00:00 00", {}},
        {"failure, the new request out", handedOver, true, authFailure, "00:00 00", {authText}},
        {"cancel, the new request out", dialog("1"), true, PowerResult::Cancelled(), "00:00 00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPower power;
        power.hold = true;
        RecordingObserver observer;
        Countdown countdown(power);
        countdown.SetObserver(&observer);
        StartWith(countdown, {"reboot", "0", "1"});
        for (int i = 0; i < 61; ++i)
            countdown.Tick();
        // The first request must be out and unanswered before the re-arming, otherwise there would
        // be no late answer to test.
        ASSERT_EQ(countdown.State(), CountdownState::Requesting);
        c.reArm(countdown);
        ASSERT_EQ(countdown.State(), CountdownState::Running);
        if (c.newRequestOut) {
            // The new countdown has one minute in these rows, so 61 more events send its request
            // too. Two answers are then outstanding at once.
            for (int i = 0; i < 61; ++i)
                countdown.Tick();
            ASSERT_EQ(power.held.size(), 2u);
        }
        // Either Running or Requesting, depending on the row. The late answer must leave whichever
        // it is untouched.
        const CountdownState waiting = countdown.State();

        power.Answer(c.lateAnswer);  // the first request's
        EXPECT_EQ(countdown.State(), waiting);
        EXPECT_EQ(countdown.Clock().Text() + " " + countdown.Seconds().Text(), c.shown);
        std::vector<std::string> failures;
        for (const offtide::Message& m : observer.failures)
            failures.push_back(m.text);
        EXPECT_EQ(failures, c.failures);
        // Nothing about the countdown changed, so the observer is not told of a change, even in
        // the rows where it is shown a failure.
        EXPECT_EQ(observer.changes, 0);
        if (c.newRequestOut) {
            // The first answer must not have used up the new request: the second one still ends
            // the waiting in Expired and reports exactly one change.
            power.Answer(PowerResult::Success());  // the new request's own
            EXPECT_EQ(countdown.State(), CountdownState::Expired);
            EXPECT_EQ(observer.changes, 1);
        }
    }
}

// The power fake is declared outside the inner block and so outlives the countdown, together with
// the callback it holds. The late call must find out by itself that its countdown is gone. No
// check follows it: the test passes if the call returns.
TEST(CountdownLifetimeTest, AnAnswerAfterTheCountdownIsGoneIsDropped)
{
    RecordingPower power;
    power.hold = true;
    {
        Countdown countdown(power);
        StartWith(countdown, {"shut", "0", "1"});
        for (int i = 0; i < 61; ++i)
            countdown.Tick();
    }
    ASSERT_EQ(power.held.size(), 1u);
    power.held[0](PowerResult::Failure("late"));  // must not touch freed memory
}

TEST(FailureMessageTest, SaysWhatHappenedInWords)
{
    using offtide::FailureMessage;
    // The text is the sentence for the user and the details are the part below it, empty when
    // there is nothing more to tell.
    struct Case {
        PowerAction action;
        PowerResult result;
        std::string text, details;
    };
    const std::string name = "org.freedesktop.DBus.Error.AccessDenied";
    const std::vector<Case> cases{
        {PowerAction::Shutdown, PowerResult::Failure("Access denied.", name), "Could not shut down: Access denied.", name},
        {PowerAction::Reboot, PowerResult::Failure("x"), "Could not restart: x", ""},
        {PowerAction::PowerOff, PowerResult::Failure("", name), "Could not power off.", name},
        {PowerAction::Logoff, PowerResult::Failure(" \n"), "Could not log off.", ""},
        {PowerAction::Logoff, PowerResult::Failure("<a href=\"x\">y</a>"), "Could not log off: <a href=\"x\">y</a>", ""},
        {PowerAction::Logoff, PowerResult::Failure("\u2028\t\v\u0085\f\r"), "Could not log off.", ""},
        {PowerAction::Reboot, PowerResult::Failure("\u2029 x\u2028y \r\n"), "Could not restart: x\ny", ""},
        // A sleep the system cannot do fails like any refused request, in words.
        {PowerAction::Hibernate, PowerResult::Failure(std::string(offtide::UnavailableReason(PowerAction::Hibernate))),
         "Could not hibernate: This computer cannot hibernate.", ""},
        {PowerAction::Sleep, PowerResult::Failure(std::string(offtide::UnavailableReason(PowerAction::Sleep))),
         "Could not put this computer to sleep: This computer cannot sleep.", ""},
    };
    for (const Case& c : cases) {
        const offtide::Message m = FailureMessage(c.action, c.result);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.details, c.details) << c.text;
    }
    EXPECT_EQ(offtide::UnavailableReason(PowerAction::Reboot), "") << "only a sleep has a reason it cannot be done";
}

TEST(FailureMessageTest, LongReasonIsCutInTheSentenceAndWholeInTheDetails)
{
    const std::string huge(20000, 'r');
    const auto m = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure(huge, "e.Name"));
    std::string expected;
    // One word of this length offers no place to wrap, so a zero-width space is expected before
    // each further group of 40 characters. The test i > 0 keeps one from standing in front of the
    // first.
    for (std::size_t i = 0; i < offtide::kReasonMaxChars; ++i)
        expected += (i > 0 && i % 40 == 0 ? "\u200B" : "") + std::string(1, 'r');
    EXPECT_EQ(m.text, "Could not restart: " + expected + "…");
    // The details begin with the error name and an empty line. The reason follows in full length
    // and without the zero-width spaces, so it can be copied as it came.
    EXPECT_EQ(m.details, "e.Name\n\n" + huge);

    const auto lines = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure("1\n2\n3\n4\n5\n6"));
    // Six short lines are far below the character limit, so the line limit alone cuts here. Four
    // lines stay and the "…" follows the fourth directly. There is no error name, so the details
    // hold just the whole reason.
    EXPECT_EQ(lines.text, "Could not restart: 1\n2\n3\n4…");
    EXPECT_EQ(lines.details, "1\n2\n3\n4\n5\n6");
}

// Line breaks of every kind, including the ones a renderer honours but a
// search for "\n" misses.
std::size_t LineBreaks(const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the CR of a CR LF so that the LF alone is counted. "1\\r\\n2" gives one
        // break, while the reverse order LF CR gives two.
        if (text.compare(i, 2, "\r\n") == 0)
            ++i;
        if (std::string_view("\n\r\v\f").find(text[i]) != std::string_view::npos)
            ++n;
    }
    // These breaks take several bytes in UTF-8, so they are searched as whole sequences. Going on
    // one byte after a hit is enough, since such a sequence cannot overlap itself.
    for (const char* wide : {"\u0085", "\u2028", "\u2029"})
        for (auto at = text.find(wide); at != std::string::npos; at = text.find(wide, at + 1))
            ++n;
    return n;
}

TEST(FailureMessageTest, EveryKindOfLineBreakCountsTowardsTheLineLimit)
{
    const std::vector<std::pair<const char*, std::string>> breaks{
        {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"},      {"VT", "\v"},
        {"FF", "\f"}, {"NEL", "\u0085"},  {"LS", "\u2028"}, {"PS", "\u2029"},
    };
    for (const auto& [name, brk] : breaks) {
        // Five lines joined by the break under test: if it counts as a line break, the text is cut
        // after the fourth. In the details all kinds come out as "\\n", so the outcome is the same
        // for each row.
        const auto m = offtide::FailureMessage(PowerAction::Reboot,
                                               PowerResult::Failure("1" + brk + "2" + brk + "3" + brk + "4" + brk + "5"));
        EXPECT_EQ(m.text, "Could not restart: 1\n2\n3\n4…") << name;
        EXPECT_EQ(m.details, "1\n2\n3\n4\n5") << name;
    }

    // 299 characters, short of the character limit: only the line count
    // can cut it.
    std::string reason = "a";
    std::string whole = "a";
    // Builds 150 lines of one letter, once with the wide break and once with "\\n". The second
    // string is what the details should hold.
    for (int pair = 0; pair < 149; ++pair) {
        reason += "\u2028a";
        whole += "\na";
    }
    const auto m = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure(reason));
    // A text of n lines holds n - 1 breaks. This check counts the breaks on its own terms, so it
    // would notice a kind that had been left in the text and that a comparison of "\\n" overlooks.
    EXPECT_LE(LineBreaks(m.text), offtide::kReasonMaxLines - 1);
    EXPECT_EQ(m.text, "Could not restart: a\na\na\na…");
    EXPECT_EQ(m.details, whole);
}

TEST(FailureMessageTest, CrLfIsOneBreakAndLfCrTwo)
{
    // Three CR LF pairs make four lines, just at the limit. Counted as two breaks each they would
    // make seven lines and bring a cut.
    const auto crlf = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure("1\r\n2\r\n3\r\n4"));
    EXPECT_EQ(crlf.text, "Could not restart: 1\n2\n3\n4");
    EXPECT_EQ(crlf.details, "") << "four lines is not cut";

    const auto lfcr = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure("1\n\r2\n\r3"));
    // Two LF CR pairs make five lines: "1", an empty one, "2", an empty one and "3". The cut keeps
    // four, and the empty fourth is dropped so that the "…" follows the "2" instead of standing on
    // a line of its own.
    EXPECT_EQ(lfcr.text, "Could not restart: 1\n\n2…");
    EXPECT_EQ(lfcr.details, "1\n\n2\n\n3");
}

// logind's error reaches standard error as it came: its name and text
// must not move the cursor, colour the terminal or start a line of their own.
TEST(SleepBlockFailureTest, TheSystemsErrorIsOneSafeLine)
{
    // The expected sentences are English, so the language is set for the test and not taken from
    // the machine it runs on.
    const offtide::testing_support::LanguageScope english{"en"};
    struct Case {
        const char* name;
        std::string errorName;
        std::string reason;
        std::string line;
    };
    // On standard error each line break becomes a "?", CR and LF one apiece, whereas the failure
    // message keeps its breaks. The error name is cleaned in the same way as the text. The text is
    // cut after 300 characters, and the name does not count towards them.
    const std::vector<Case> cases{
        {"as it usually comes", "org.freedesktop.DBus.Error.AccessDenied", "Permission denied",
         "the machine may still go to sleep: org.freedesktop.DBus.Error.AccessDenied Permission denied"},
        {"escape, CR, LF and U+2028 in the text", "e.X", "no\x1b[2J\rauth\nfake line\u2028more",
         "the machine may still go to sleep: e.X no?[2J?auth?fake line?more"},
        {"controls in the name", "e.\x1b]0;t\x07X", "r", "the machine may still go to sleep: e.?]0;t?X r"},
        {"a long text is cut", "e", std::string(400, 'r'),
         "the machine may still go to sleep: e " + std::string(300, 'r') + "…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offtide::SleepBlockFailure(c.errorName, c.reason), c.line) << c.name;
}

TEST(FailureMessageTest, ControlsCannotReorderOrBreakTheSentence)
{
    struct Case {
        const char* name;
        std::string unsafe;
        std::string shown;
    };
    // The string with the NUL is given its length of 4, because without it the NUL in front would
    // end the string and leave the row empty. In the last row no byte belongs to a valid
    // character, so five bytes give five marks.
    const std::vector<Case> cases{
        {"embeddings and overrides", "\u202A\u202B\u202C\u202D\u202E", "?????"},
        {"isolates", "\u2066\u2067\u2068\u2069", "????"},
        {"marks", "\u200E\u200F\u061C", "???"},
        {"C0 other than line breaks", std::string("\0\t\x1b\x1f", 4), "????"},
        {"DEL and C1", "\x7f\u0080\u009b\u009f", "????"},
        {"malformed UTF-8, a byte each", "\xff\xc3\xed\xa0\x80", "?????"},
    };
    for (const Case& c : cases) {
        // The controls stand between two words because white space at the ends of a reason is
        // trimmed. A tab at the end would vanish instead of showing as a "?".
        const std::string reason = "no" + c.unsafe + "auth";
        const auto shortOne = offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure(reason));
        EXPECT_EQ(shortOne.text, "Could not restart: no" + c.shown + "auth") << c.name;
        // Cut, so the whole reason goes to the details, and with the name.
        const auto cut = offtide::FailureMessage(PowerAction::Reboot,
                                                 PowerResult::Failure(reason + "\n2\n3\n4\n5", "e" + c.unsafe));
        EXPECT_EQ(cut.text, "Could not restart: no" + c.shown + "auth\n2\n3\n4…") << c.name;
        // Name and reason are both cleaned in the details too, while the line breaks between 2, 3,
        // 4 and 5 are kept. Cutting a reason must not let its raw form through by the longer way.
        EXPECT_EQ(cut.details, "e" + c.shown + "\n\nno" + c.shown + "auth\n2\n3\n4\n5") << c.name;
    }

    // Scripts, emoji joiners and the zero-width space are no controls.
    const std::string fine = "关机 失败 \U0001F469\u200D\U0001F4BB \u200B x";
    EXPECT_EQ(offtide::FailureMessage(PowerAction::Reboot, PowerResult::Failure(fine)).text,
              "Could not restart: " + fine);
}

TEST_F(CountdownTest, PauseFromOutsideTheMenuOnlyEverPauses)
{
    Start({"shut", "0", "1"});
    // Unlike PauseToggle(), Pause() goes one way. It suits a button that can be pressed twice or
    // late, where a toggle would set the countdown going again.
    countdown.Pause();
    EXPECT_EQ(countdown.State(), CountdownState::Paused);
    countdown.Pause();  // a second press must not resume
    EXPECT_EQ(countdown.State(), CountdownState::Paused);
    // A beginning without arguments takes the paused countdown back to Idle. There Pause() has
    // nothing to hold and must not lead into Paused.
    Start();
    countdown.Pause();
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
}

// "15 more minutes": added to what is left, seconds and state kept, never
// beyond 99:59 00; refused where there is nothing left to postpone.
TEST_F(CountdownTest, SnoozeAddsFifteenMinutesWhileCountingOrPaused)
{
    struct Case {
        const char* name;
        Args args;
        int ticks;
        bool pause;  // the pause command after the ticks
        bool holdAnswer;
        bool allowed;
        std::string shown;  // after the press
        CountdownState state;
    };
    const Args oneMinute{"shut", "0", "1"};
    // The sum is capped as a whole: 99:45 less 30 seconds is 99:44 30, and 15 minutes more would
    // be 99:59 30, so it ends at 99:59 00. 99:44 less one second gives 99:58 59, which fits and
    // keeps its seconds. At 00:00 00 before the request there is still time to postpone; after the
    // 61st event only a pause makes it possible again.
    const std::vector<Case> cases{
        {"running in the last minute", oneMinute, 20, false, false, true, "00:15 40", CountdownState::Running},
        {"running, hours carried", {"shut", "1", "50"}, 1, false, false, true, "02:04 59", CountdownState::Running},
        {"at 00:00 00, one event before the request", oneMinute, 60, false, false, true, "00:15 00",
         CountdownState::Running},
        {"paused stays paused", {"shut", "0", "5"}, 5, true, false, true, "00:19 55", CountdownState::Paused},
        {"paused after expiry", oneMinute, 61, true, false, true, "00:15 00", CountdownState::Paused},
        {"near the top: clamped", {"shut", "99", "50"}, 0, false, false, true, "99:59 00", CountdownState::Running},
        {"at the top less seconds: clamped", {"shut", "99", "59"}, 30, false, false, true, "99:59 00",
         CountdownState::Running},
        {"just below the top fits", {"shut", "99", "44"}, 1, false, false, true, "99:58 59", CountdownState::Running},
        {"the seconds past the top: clamped", {"shut", "99", "45"}, 30, false, false, true, "99:59 00",
         CountdownState::Running},
        {"idle", {}, 0, false, false, false, "00:00 00", CountdownState::Idle},
        {"waiting for the answer", oneMinute, 61, false, true, false, "00:00 00", CountdownState::Requesting},
        {"expired", oneMinute, 61, false, false, false, "00:00 00", CountdownState::Expired},
    };
    for (const Case& c : cases) {
        RecordingPower p;
        p.hold = c.holdAnswer;
        Countdown countdown(p);
        StartWith(countdown, c.args);
        for (int i = 0; i < c.ticks; ++i)
            countdown.Tick();
        if (c.pause)
            countdown.PauseToggle();
        // Taken after the pause command and just before the snooze, so the comparison further down
        // sees the effect of the snooze alone.
        const auto phase = countdown.TimerPhase();
        EXPECT_EQ(countdown.SnoozeEnabled(), c.allowed) << c.name;
        // The command must answer as its enabled state promised. A refused press changes neither
        // the display nor the state, as the next checks show.
        EXPECT_EQ(countdown.Snooze(), c.allowed) << c.name;
        EXPECT_EQ(countdown.Clock().Text() + " " + countdown.Seconds().Text(), c.shown) << c.name;
        EXPECT_EQ(countdown.State(), c.state) << c.name;
        EXPECT_EQ(countdown.TimerPhase(), phase) << c.name << ": the timer keeps its rhythm";
        // The comparison gives 0 or 1: rows with 61 events have sent one request before the
        // snooze, the others none. The snooze itself never adds one.
        EXPECT_EQ(p.requests.size(), std::size_t(c.ticks > 60)) << c.name;
    }
}

TEST_F(CountdownTest, SnoozedCountdownRunsItsNewLengthThenFires)
{
    Start({"reboot", "0", "1"});
    Tick(20);
    ASSERT_TRUE(countdown.Snooze());
    ASSERT_TRUE(countdown.Snooze());  // twice: 30 more minutes
    EXPECT_EQ(Shown(), "00:30 40");
    // 40 seconds are left of the minute after 20 events, and two presses add 1800. That makes 1840
    // seconds and one event more for the request.
    EXPECT_EQ(TicksUntilFired(2000), 30 * 60 + 40 + 1);
    EXPECT_EQ(power.requests, Actions{PowerAction::Reboot});
}

// The front end restarts its timer exactly when the phase changes.
TEST_F(CountdownTest, TimerPhaseChangesOnArmingAndResumeOnly)
{
    Start();
    auto phase = countdown.TimerPhase();
    // Compares with the phase seen at the last call and then remembers the new one, so each check
    // covers just the steps since the previous check.
    const auto changed = [&] {
        const bool c = countdown.TimerPhase() != phase;
        phase = countdown.TimerPhase();
        return c;
    };
    ASSERT_TRUE(countdown.StartCountdown(0, 2));
    EXPECT_TRUE(changed()) << "arming";
    Tick(3);
    EXPECT_FALSE(changed()) << "ticks";
    EXPECT_EQ(countdown.ConfirmTime("", ""), ConfirmOutcome::Unchanged);
    EXPECT_FALSE(changed()) << "dialog unchanged";
    countdown.PauseToggle();
    EXPECT_FALSE(changed()) << "pause";
    countdown.Snooze();
    // A snooze must leave the phase alone, in a pause as in a run. With a new phase the front end
    // would restart its timer and stretch the second under way.
    EXPECT_FALSE(changed()) << "15 more minutes while paused";
    countdown.PauseToggle();
    EXPECT_TRUE(changed()) << "resume";
    countdown.Snooze();
    EXPECT_FALSE(changed()) << "15 more minutes while running";
    EXPECT_EQ(countdown.ConfirmTime("0", "3"), ConfirmOutcome::Armed);
    EXPECT_TRUE(changed()) << "re-arm while running";
}

// A second start hands its command line over: the running program takes it
// as its own start-up would, without forgetting what it was doing.
TEST_F(CountdownTest, CommandLineHandedOverByASecondStart)
{
    Start({"shut", "1", "0"});
    Tick(10);
    struct Case {
        const char* name;
        Args args;
        bool armed, diagnostic;
        std::string shown;
        PowerAction choice;
    };
    // The rows share one running countdown, so they depend on their order: the first six must
    // leave 00:59 50 untouched and the one that re-arms has to stay last. "reboot 0 0" takes over
    // the action but not the time, while a line with the wrong number of words takes over nothing,
    // even if it begins with a keyword.
    const std::vector<Case> cases{
        {"bare start", {}, false, false, "00:59 50", PowerAction::Shutdown},
        {"keyword, zero time", {"reboot", "0", "0"}, false, false, "00:59 50", PowerAction::Reboot},
        {"out of range", {"shut", "100", "0"}, false, true, "00:59 50", PowerAction::Shutdown},
        {"unknown action", {"bogus", "0", "1"}, false, true, "00:59 50", PowerAction::Shutdown},
        {"wrong count", {"shut"}, false, true, "00:59 50", PowerAction::Shutdown},
        {"wrong count, another action", {"reboot", "0", "1", "x"}, false, true, "00:59 50", PowerAction::Shutdown},
        {"valid re-arms", {"power", "0", "5"}, true, false, "00:05 00", PowerAction::PowerOff},
    };
    for (const Case& c : cases) {
        const offtide::ParsedArguments parsed = offtide::ParseArguments(c.args, nullptr);
        EXPECT_EQ(!parsed.diagnostic.empty(), c.diagnostic) << c.name;
        // Apply() adds the request to what is running. A bare second start therefore leaves the
        // countdown alone, whereas Begin() is what a first start uses.
        EXPECT_EQ(countdown.Apply(parsed.request), c.armed) << c.name;
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_EQ(countdown.Choice(), c.choice) << c.name;
        EXPECT_EQ(countdown.State(), CountdownState::Running) << c.name;
        // Puts the choice back, so that a keyword accepted in one row does not show up as the
        // choice in the next.
        countdown.SetChoice(PowerAction::Shutdown);
    }
}

// Writes holds and releases into one list, so a test can check their order as well as their
// number. Two holds without a release between them would be visible.
class RecordingSleep : public offtide::SleepBlock {
public:
    // The reason is copied into a string of its own, since a view may point to text that does not
    // outlive the call.
    void Hold(std::string_view why) override { log.push_back("hold " + std::string(why)); }
    void Release() override { log.push_back("release"); }
    std::vector<std::string> log;
};

// Logs a warning as the number of its action: in the tests below "show 1" is a reboot, "show 2" a
// power off and "show 3" a log off. The seconds go into a separate list, so the tests about order
// need not state them.
class RecordingWarning : public offtide::Warning {
public:
    void Show(PowerAction action, std::int64_t left) override
    {
        log.push_back("show " + std::to_string(int(action)));
        secondsLeft.push_back(left);
    }
    void Withdraw() override { log.push_back("withdraw"); }
    std::vector<std::string> log;
    std::vector<std::int64_t> secondsLeft;  // one per show
};

// Awake while counting and while the request waits; asleep otherwise.
TEST(SleepBlockTest, HeldExactlyWhileRunningOrRequesting)
{
    using Log = std::vector<std::string>;
    RecordingPower power;
    power.hold = true;
    // Declared outside the inner block, so its log can still be read after the countdown has been
    // destroyed and has released the block.
    RecordingSleep sleep;
    {
        Countdown countdown(power, &sleep);
        StartWith(countdown, {"reboot", "0", "1"});
        EXPECT_EQ(sleep.log, Log{"hold Counting down to restart"});
        countdown.PauseToggle();
        countdown.PauseToggle();
        // The pause gives the block back and the resume takes it again, with the same words. A
        // paused countdown must not keep the machine awake for an unlimited time.
        EXPECT_EQ(sleep.log, (Log{"hold Counting down to restart", "release", "hold Counting down to restart"}));
        sleep.log.clear();
        for (int i = 0; i < 61; ++i)
            countdown.Tick();
        EXPECT_EQ(countdown.State(), CountdownState::Requesting);
        EXPECT_TRUE(sleep.log.empty()) << "still held while the request waits";
        // The answer ends the waiting, and with it the reason to keep the machine awake.
        power.held[0](PowerResult::Success());
        EXPECT_EQ(sleep.log, Log{"release"});
        countdown.PauseToggle();  // Expired -> Paused: nothing to hold
        countdown.PauseToggle();  // -> Running again, fires at the next event
        EXPECT_EQ(sleep.log, (Log{"release", "hold Counting down to restart"}));
        sleep.log.clear();
        // Running goes over into Running here with the same action, so neither a release nor a
        // second hold may be logged. A gap between the two could let the machine sleep.
        EXPECT_TRUE(countdown.StartCountdown(0, 3));
        EXPECT_TRUE(sleep.log.empty()) << "re-arming keeps the block it has";
    }
    EXPECT_EQ(sleep.log, (std::vector<std::string>{"release"})) << "released at exit";

    RecordingSleep idle;
    {
        Countdown countdown(power, &idle);
        StartWith(countdown, {});
        // A keyword with no time chooses an action but stays idle, so it must not take the block
        // either.
        StartWith(countdown, {"log", "0", "0"});
    }
    EXPECT_TRUE(idle.log.empty()) << "never held while idle";
}

// The block names what comes: re-armed by a second start for another
// action, or another choice made, the system's list says so; a choice
// while the request is out leaves the request's.
TEST(SleepBlockTest, ItsReasonFollowsWhatComes)
{
    using Log = std::vector<std::string>;
    const offtide::testing_support::LanguageScope english{"en"};
    RecordingPower power;
    power.hold = true;
    RecordingSleep sleep;
    Countdown countdown(power, &sleep);
    StartWith(countdown, {"shut", "0", "30"});
    EXPECT_EQ(offtide::TakeHandedOver(countdown, {"reboot", "0", "1"}, nullptr).answer, "");
    // The words of a block are given when it is taken, so a new action means a release followed by
    // a new hold.
    EXPECT_EQ(sleep.log, (Log{"hold Counting down to shut down", "release", "hold Counting down to restart"}));
    sleep.log.clear();
    countdown.SetChoice(PowerAction::PowerOff);
    EXPECT_EQ(sleep.log, (Log{"release", "hold Counting down to power off"}));
    sleep.log.clear();
    countdown.SetChoice(PowerAction::PowerOff);
    EXPECT_TRUE(sleep.log.empty()) << "the same choice again changes nothing";
    for (int i = 0; i < 61; ++i)
        countdown.Tick();
    ASSERT_EQ(countdown.State(), CountdownState::Requesting);
    countdown.SetChoice(PowerAction::Logoff);
    // The request already sent cannot be changed by a new choice. The block goes on naming the
    // action that was really asked for.
    EXPECT_TRUE(sleep.log.empty()) << "the request out is for power off";
}

// A sleep must not be held off by the program's own block: the block is
// given back before the request goes out, and the answer, which comes when
// the machine is awake again, leaves the window at 00:00 00, armable. An
// action that ends keeps the block until its answer.
TEST(SleepBlockTest, GivenBackBeforeASleepIsAskedFor)
{
    struct Case {
        const char* keyword;
        PowerAction action;
        std::vector<std::string> atExpiry;  // what the 61st event does
    };
    const Case cases[] = {
        {"sleep", PowerAction::Sleep, {"release", "request sleep"}},
        {"hibernate", PowerAction::Hibernate, {"release", "request hibernate"}},
        {"reboot", PowerAction::Reboot, {"request reboot"}},
    };
    for (const Case& c : cases) {
        // The sleep block and the power fake write into this one list. With separate lists the
        // order of release and request, which is the point of the test, could not be seen.
        std::vector<std::string> log;
        class Sleep : public offtide::SleepBlock {
        public:
            explicit Sleep(std::vector<std::string>& log) : log_(log) {}
            void Hold(std::string_view) override { log_.push_back("hold"); }
            void Release() override { log_.push_back("release"); }
            std::vector<std::string>& log_;
        } sleep(log);
        class Power : public RecordingPower {
        public:
            explicit Power(std::vector<std::string>& log) : log_(log) {}
            void PowerRequest(PowerAction action, Done done) override
            {
                // Logged before the call is passed on, so the entry stands in front of whatever an
                // answer might set off. The base class then records the request and keeps the
                // callback as usual.
                log_.push_back(std::string("request ") + std::string(offtide::Facts(action).keyword));
                RecordingPower::PowerRequest(action, std::move(done));
            }
            std::vector<std::string>& log_;
        } power(log);
        power.hold = true;
        Countdown countdown(power, &sleep);
        StartWith(countdown, {c.keyword, "0", "1"});
        // Brings the countdown to 00:00 00 and then empties the log, so that what follows is the
        // work of the 61st event alone.
        for (int i = 0; i < 60; ++i)
            countdown.Tick();
        log.clear();
        EXPECT_EQ(countdown.Tick(), TickOutcome::Fired) << c.keyword;
        EXPECT_EQ(log, c.atExpiry) << c.keyword;

        // Awake again: the answer. The machine was asked once.
        log.clear();
        // For a sleep this is the moment the machine wakes. The countdown must come to rest in
        // Expired and not go on counting, or the machine would be sent to sleep again.
        power.Answer(PowerResult::Success());
        EXPECT_EQ(countdown.State(), CountdownState::Expired) << c.keyword;
        EXPECT_EQ(countdown.Clock().Text() + " " + countdown.Seconds().Text(), "00:00 00") << c.keyword;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(countdown.Tick(), TickOutcome::Nothing) << c.keyword;
        EXPECT_EQ(power.requests, std::vector<PowerAction>{c.action}) << c.keyword;
        // The reboot held its block until the answer and releases it now. The two sleeps gave
        // theirs back before the request, and a second release would be one too many.
        EXPECT_EQ(log, c.action == PowerAction::Reboot ? std::vector<std::string>{"release"}
                                                         : std::vector<std::string>{})
            << c.keyword << ": nothing more to give back after a sleep";
        EXPECT_TRUE(countdown.StartCountdown(0, 1)) << c.keyword;
        EXPECT_EQ(countdown.State(), CountdownState::Running) << c.keyword;
    }
}

TEST(WarningTest, UpWhileRunningInTheLastMinute)
{
    using Log = std::vector<std::string>;
    // The log after the run and the question whether the warning is still up are kept apart,
    // because the second decides what the destruction has to add to the log.
    struct Case {
        const char* name;
        std::function<void(Countdown&)> run;
        Log expected;
        bool onTopAfter;
    };
    const auto ticks = [](Countdown& c, int n) {
        for (int i = 0; i < n; ++i)
            c.Tick();
    };
    // The border is 60 seconds left. Two minutes less 59 events leave 61 and show nothing, and one
    // event more brings the warning. The snoozed rows work alike: 40 seconds plus 900 are 940, so
    // 15 * 60 - 20 events lead to 60 and one fewer to 61. Pausing, more time and the request
    // itself withdraw it. A new choice while it is up shows it again without withdrawing, but a
    // re-arming withdraws first.
    const std::vector<Case> cases{
        {"not before 00:01 00", [&](Countdown& c) { c.StartCountdown(0, 2); ticks(c, 59); }, {}, false},
        {"at 00:01 00", [&](Countdown& c) { c.StartCountdown(0, 2); ticks(c, 60); }, {"show 1"}, true},
        {"only once", [&](Countdown& c) { c.StartCountdown(0, 2); ticks(c, 100); }, {"show 1"}, true},
        {"armed with one minute", [&](Countdown& c) { c.StartCountdown(0, 1); }, {"show 1"}, true},
        {"withdrawn at expiry", [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 61); }, {"show 1", "withdraw"}, false},
        {"withdrawn on pause", [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 5); c.PauseToggle(); },
         {"show 1", "withdraw"}, false},
        {"withdrawn on the notification's pause", [&](Countdown& c) { c.StartCountdown(0, 1); c.Pause(); c.Pause(); },
         {"show 1", "withdraw"}, false},
        {"back on resume", [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 5); c.PauseToggle(); c.PauseToggle(); ticks(c, 5); },
         {"show 1", "withdraw", "show 1"}, true},
        {"back on every resume",
         [&](Countdown& c) { c.StartCountdown(0, 1); for (int i = 0; i < 2; ++i) { c.PauseToggle(); c.PauseToggle(); } },
         {"show 1", "withdraw", "show 1", "withdraw", "show 1"}, true},
        {"resumed with the choice of the moment",
         [&](Countdown& c) { c.StartCountdown(0, 1); c.PauseToggle(); c.SetChoice(PowerAction::Logoff); c.PauseToggle(); },
         {"show 1", "withdraw", "show 3"}, true},
        {"resumed at 00:01 01: not yet",
         [&](Countdown& c) { c.StartCountdown(0, 3); ticks(c, 10); c.PauseToggle(); c.PauseToggle(); ticks(c, 109); },
         {}, false},
        {"resumed at 00:01 01: at 00:01 00",
         [&](Countdown& c) { c.StartCountdown(0, 3); ticks(c, 10); c.PauseToggle(); c.PauseToggle(); ticks(c, 110); },
         {"show 1"}, true},
        {"paused before the last minute, resumed in it",
         [&](Countdown& c) { c.StartCountdown(0, 2); ticks(c, 59); c.PauseToggle(); c.PauseToggle(); ticks(c, 1); },
         {"show 1"}, true},
        {"resumed after expiry, until the request goes out",
         [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 61); c.PauseToggle(); c.PauseToggle(); },
         {"show 1", "withdraw", "show 1"}, true},
        {"resumed after expiry, withdrawn as it goes out",
         [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 61); c.PauseToggle(); c.PauseToggle(); ticks(c, 1); },
         {"show 1", "withdraw", "show 1", "withdraw"}, false},
        {"re-armed with more", [&](Countdown& c) { c.StartCountdown(0, 1); c.StartCountdown(0, 5); },
         {"show 1", "withdraw"}, false},
        {"re-armed with one minute again", [&](Countdown& c) { c.StartCountdown(0, 1); c.StartCountdown(0, 1); },
         {"show 1", "withdraw", "show 1"}, true},
        {"the choice of the moment", [&](Countdown& c) { c.StartCountdown(0, 2); c.SetChoice(PowerAction::Logoff); ticks(c, 60); },
         {"show 3"}, true},
        {"withdrawn by 15 more minutes", [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 20); c.Snooze(); },
         {"show 1", "withdraw"}, false},
        {"15 more minutes: not before the new last minute",
         [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 20); c.Snooze(); ticks(c, 15 * 60 - 21); },
         {"show 1", "withdraw"}, false},
        {"15 more minutes: back at the new last minute",
         [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 20); c.Snooze(); ticks(c, 15 * 60 - 20); },
         {"show 1", "withdraw", "show 1"}, true},
        {"15 more minutes before the last minute warns nothing",
         [&](Countdown& c) { c.StartCountdown(0, 2); ticks(c, 30); c.Snooze(); ticks(c, 60); }, {}, false},
        {"15 more minutes while paused in the last minute, then resumed",
         [&](Countdown& c) { c.StartCountdown(0, 1); c.PauseToggle(); c.Snooze(); c.PauseToggle(); },
         {"show 1", "withdraw"}, false},
        {"15 more minutes refused at expiry leaves it withdrawn",
         [&](Countdown& c) { c.StartCountdown(0, 1); ticks(c, 61); c.Snooze(); }, {"show 1", "withdraw"}, false},
        {"a new choice while shown", [&](Countdown& c) { c.StartCountdown(0, 1); c.SetChoice(PowerAction::PowerOff); c.SetChoice(PowerAction::PowerOff); },
         {"show 1", "show 2"}, true},
        {"a handed-over keyword without a time while shown",
         [&](Countdown& c) { c.StartCountdown(0, 1); offtide::TakeHandedOver(c, {"log", "0", "0"}, nullptr); },
         {"show 1", "show 3"}, true},
        {"a handed-over line that re-arms while shown",
         [&](Countdown& c) { c.StartCountdown(0, 1); offtide::TakeHandedOver(c, {"log", "0", "1"}, nullptr); },
         {"show 1", "withdraw", "show 3"}, true},
    };
    for (const Case& c : cases) {
        RecordingPower power;
        RecordingWarning warning;
        Log atExit;
        {
            Countdown countdown(power, nullptr, &warning);
            // Chooses the reboot without arming, so each row begins idle with an empty log and its
            // first warning reads "show 1".
            StartWith(countdown, {"reboot", "0", "0"});
            c.run(countdown);
            EXPECT_EQ(warning.log, c.expected) << c.name;
            EXPECT_EQ(countdown.WarningShown(), c.onTopAfter) << c.name;
            atExit = warning.log;
        }
        // A warning still up when the countdown is destroyed must be taken down, or it would
        // announce something that no longer comes. One that is already down must not be withdrawn
        // again.
        if (c.onTopAfter)
            atExit.push_back("withdraw");
        EXPECT_EQ(warning.log, atExit) << c.name << ": withdrawn at exit";
    }
}

TEST(WarningTest, TextSaysWhatAndHowToStop)
{
    // With true the sentence stops after the time. With false it goes on to say how to stop the
    // countdown by hand.
    EXPECT_EQ(offtide::WarningText(PowerAction::Reboot, true),
              "Offtide will restart this computer in 1 minute.");
    EXPECT_EQ(offtide::WarningText(PowerAction::Logoff, false),
              "Offtide will log you off in 1 minute. To stop it, right-click the Offtide window and "
              "choose \"Pause\".");
}

// The sentence promises only the time there is: shown later than its
// minute (a resume inside it, a retry at 00:00 00, a new choice while it is
// up) it says less than a minute.
TEST(WarningTest, SaysOnlyTheTimeThereIs)
{
    RecordingPower power;
    RecordingWarning warning;
    Countdown countdown(power, nullptr, &warning);
    StartWith(countdown, {"reboot", "0", "1"});
    // Sixty seconds less 40 leave 20, well inside the last minute, so the resume below has to show
    // the warning with less than its full time.
    for (int i = 0; i < 40; ++i)
        countdown.Tick();
    countdown.PauseToggle();
    countdown.PauseToggle();  // resumed at 00:00 20
    for (int i = 0; i < 10; ++i)
        countdown.Tick();
    countdown.SetChoice(PowerAction::Shutdown);  // at 00:00 10
    for (int i = 0; i < 11; ++i)
        countdown.Tick();
    ASSERT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Shutdown});
    ASSERT_EQ(countdown.State(), CountdownState::Expired);
    countdown.PauseToggle();
    countdown.PauseToggle();  // retried: the request comes at the next event
    // One entry for each showing: 60 at arming, 20 at the resume, 10 at the new choice and 0 at
    // the retry, where the request follows with the next event.
    EXPECT_EQ(warning.secondsLeft, (std::vector<std::int64_t>{60, 20, 10, 0}));

    EXPECT_EQ(offtide::WarningText(PowerAction::Reboot, true, 60), "Offtide will restart this computer in 1 minute.");
    // The wording changes right below 60, so 59 is the important value here. At 0 the sentence
    // must still hold, which is why it names no number.
    for (const std::int64_t left : {59, 20, 0})
        EXPECT_EQ(offtide::WarningText(PowerAction::Reboot, true, left),
                  "Offtide will restart this computer in less than a minute.")
            << left;
}

// The sentences and the sleep block's words, per action, as the system
// shows them.
TEST(WarningTest, EachActionsWords)
{
    struct Case {
        PowerAction action;
        const char* warning;
        const char* sleepReason;
    };
    const Case cases[] = {
        {PowerAction::Shutdown, "Offtide will shut down this computer in 1 minute.", "Counting down to shut down"},
        {PowerAction::Reboot, "Offtide will restart this computer in 1 minute.", "Counting down to restart"},
        {PowerAction::PowerOff, "Offtide will power off this computer in 1 minute.", "Counting down to power off"},
        {PowerAction::Logoff, "Offtide will log you off in 1 minute.", "Counting down to log off"},
        {PowerAction::Sleep, "Offtide will put this computer to sleep in 1 minute.", "Counting down to sleep"},
        {PowerAction::Hibernate, "Offtide will hibernate this computer in 1 minute.", "Counting down to hibernate"},
    };
    // A new action without a row here stops the build, so its words cannot be forgotten.
    static_assert(std::size(cases) == offtide::kPowerActionCount);
    for (const Case& c : cases) {
        EXPECT_EQ(offtide::WarningText(c.action, true), c.warning);
        EXPECT_EQ(offtide::SleepBlockReason(c.action), c.sleepReason);
    }
}

TEST(WarningTest, LeadTimeInWords)
{
    struct Case {
        int seconds;
        const char* words;
    };
    // Whole minutes are named in minutes and everything else in seconds, so 90 stays "90 seconds".
    // Zero divides evenly by 60 but still reads "0 seconds", and a single unit loses its plural.
    for (const Case& c : {Case{60, "1 minute"}, Case{300, "5 minutes"}, Case{120, "2 minutes"},
                          Case{1, "1 second"}, Case{30, "30 seconds"}, Case{90, "90 seconds"},
                          Case{0, "0 seconds"}})
        EXPECT_EQ(offtide::DurationText(c.seconds), c.words) << c.seconds;
}

TEST_F(CountdownTest, DialogConfirmation)
{
    struct Case {
        std::string hours, minutes;
        ConfirmOutcome outcome;
        std::string shown;  // after confirming, with 00:02 17 running before
    };
    // Text that is no number reads as 0, so "abc" with "-0" is the same as two empty fields and
    // leaves the countdown alone. A negative part or more than 99:59 is rejected. The largest
    // 32-bit numbers must be rejected too and not wrap round into a valid time.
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
        StartWith(cd, {"shut", "0", "3"});
        for (int i = 0; i < 43; ++i)
            cd.Tick();
        EXPECT_EQ(cd.ConfirmTime(c.hours, c.minutes), c.outcome) << c.hours << '|' << c.minutes;
        EXPECT_EQ(cd.Clock().Text() + " " + cd.Seconds().Text(), c.shown) << c.hours << '|' << c.minutes;
        EXPECT_EQ(cd.State(), CountdownState::Running);
        // One more event shows that an unchanged or rejected entry did not stop or reset anything:
        // 00:02 17 goes on to 00:02 16.
        cd.Tick();  // an unchanged or rejected countdown goes on from where it was
        if (c.outcome != ConfirmOutcome::Armed) {
            EXPECT_EQ(cd.Clock().Text() + " " + cd.Seconds().Text(), "00:02 16");
        }
    }
}

TEST_F(CountdownTest, ConfirmingInIdleWithNothingLeavesIdle)
{
    Start();
    EXPECT_EQ(countdown.ConfirmTime("", ""), ConfirmOutcome::Unchanged);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    // The hours read as 0 and the minutes are far out of range. A rejected entry must leave an
    // idle countdown idle.
    EXPECT_EQ(countdown.ConfirmTime("x", "100000"), ConfirmOutcome::Rejected);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_TRUE(power.requests.empty());
}

TEST(CheckTimeTest, Bounds)
{
    using offtide::TimeCheck;
    // The extremes of the 32-bit range belong in the table because the hours are worth 60 minutes
    // each: the largest value times 60 does not fit into 32 bits, so a plain product could land in
    // the valid range.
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
    // A negative hour is refused although the minutes are valid, and 0:00 is refused because it
    // would fire at once. Neither attempt may leave the countdown half armed.
    EXPECT_FALSE(countdown.StartCountdown(-1, 5));
    EXPECT_FALSE(countdown.StartCountdown(0, 0));
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
}

TEST_F(CountdownTest, SecondsShowWithLeadingZeroThroughAMinute)
{
    Start({"shut", "0", "2"});
    // Covers the first of the two minutes, where the seconds go from 59 down to 00. Each value has
    // to come with two digits, so the display does not change its width below 10.
    for (int expected = 59; expected >= 0; --expected) {
        countdown.Tick();
        // Room for two digits and the closing zero, which is all that values from 0 to 59 need.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02d", expected);
        EXPECT_EQ(countdown.Seconds().Text(), buf);
    }
}

}  // namespace

// The waits: a program's end, a quiet computer, an absent user, each
// ending in the same last minute as a time.
class WaitTest : public CountdownTest {
protected:
    WaitTest()
    {
        countdown.SetTriggerPorts({&programs, &activity, &idle});
        // Two processes share the name ffmpeg, so a wait by name has more than one to follow,
        // while wget can be reached by name or by the number 200.
        programs.running = {{101, "ffmpeg"}, {102, "ffmpeg"}, {200, "wget"}};
    }
    // The ports outlive the countdown, as in the programs; these are gone
    // before the base's countdown is.
    ~WaitTest() override { countdown.SetTriggerPorts({}); }
    // Ticks one second, the activity counts moving by busy ms and net bytes.
    void Second(std::uint64_t busyMs = 0, std::uint64_t netBytes = 0)
    {
        // The time and the counts move before the tick, because a sample taken during the tick has
        // to see this second's activity.
        activity.now.atMs += 1000;
        *activity.now.cpuBusyMs += busyMs;
        *activity.now.netBytes += netBytes;
        countdown.Tick();
    }
    offtide::testing_support::FakePrograms programs;
    offtide::testing_support::FakeActivity activity;
    offtide::testing_support::FakeIdle idle;
};

TEST_F(WaitTest, AfterAProgramTheLastMinuteThenOneRequest)
{
    const Started started = Start({"reboot", "after", "200"});
    EXPECT_TRUE(started.armed) << started.diagnostic;
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    EXPECT_EQ(Shown(), "--:-- --");
    // Nothing to count while it waits: no timer, no request however long.
    EXPECT_FALSE(countdown.TimerEnabled());
    EXPECT_TRUE(countdown.PauseEnabled());
    EXPECT_FALSE(countdown.SnoozeEnabled());
    Tick(500);
    EXPECT_TRUE(power.requests.empty());

    // The fake reports the end to the watch at once, so the countdown goes to Running without a
    // tick.
    programs.End(200);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_TRUE(countdown.WarningShown());
    EXPECT_TRUE(countdown.SnoozeEnabled());
    // No command or tick caused this change, so the front end learns from the observer that it has
    // to start its timer and redraw.
    EXPECT_GE(observer.changes, 1);
    // The last minute after a wait is an ordinary minute: 60 events and one for the request, with
    // pause and snooze available as usual.
    EXPECT_EQ(TicksUntilFired(100), 61);
    EXPECT_EQ(power.requests, Actions{PowerAction::Reboot});
}

TEST_F(WaitTest, AfterANameWaitsForEveryOneOfThem)
{
    EXPECT_TRUE(Start({"shut", "after", "ffmpeg"}).armed);
    // The name stands for both processes running at that moment. The end of one leaves the wait
    // on, and the last one ends it.
    EXPECT_EQ(countdown.Watched().count, 2);
    programs.End(101);
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    programs.End(102);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(countdown.LastProgram(), "ffmpeg");
}

TEST_F(WaitTest, AWaitThatCannotBeginChangesNothing)
{
    const offtide::testing_support::LanguageScope english{"en"};
    Start({"log", "0", "5"});
    // Leaves 00:04 50 of a log-off running, which every refused line below must leave as it is.
    Tick(10);
    const std::string before = Shown();
    const struct {
        Args args;
        std::string said;
    } cases[] = {
        {{"reboot", "after", "4242"}, "no process has the number 4242"},
        {{"reboot", "after", "vlc"}, "no program named \"vlc\" is running"},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const offtide::ParsedArguments parsed = offtide::ParseArguments(c.args, nullptr);
        EXPECT_FALSE(countdown.Apply(parsed.request, &refusal));
        EXPECT_EQ(refusal, c.said);
        EXPECT_EQ(countdown.State(), CountdownState::Running);
        // The refused line named reboot, but the choice is still to log off. A wait that cannot
        // begin must not leave its action behind on a countdown that goes on.
        EXPECT_EQ(countdown.Choice(), PowerAction::Logoff);
        EXPECT_EQ(Shown(), before);
    }
    // A refused second watch leaves the first one on.
    EXPECT_TRUE(Start({"shut", "after", "wget"}).armed);
    std::string refusal;
    EXPECT_FALSE(countdown.StartTrigger({offtide::TriggerKind::After, 0, 4242, {}}, &refusal));
    EXPECT_TRUE(programs.Watching());
    // Proves that the first watch is not merely listed but still connected: its program's end
    // starts the last minute.
    programs.End(200);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
}

TEST_F(WaitTest, PauseHoldsTheWaitAndAnEndSeenMeanwhileComesAtResume)
{
    Start({"shut", "after", "200"});
    countdown.PauseToggle();
    EXPECT_EQ(countdown.State(), CountdownState::Paused);
    EXPECT_FALSE(countdown.SnoozeEnabled());
    EXPECT_EQ(Shown(), "--:-- --");
    // The end is noted but has no effect yet. If it began the last minute now, the pause would no
    // longer hold anything back.
    programs.End(200);
    EXPECT_EQ(countdown.State(), CountdownState::Paused);
    EXPECT_FALSE(countdown.WarningShown());
    // The resume finds the program already gone and goes straight into the last minute, warning
    // included. Waiting for another report would never end, as the process cannot end twice.
    countdown.PauseToggle();
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_TRUE(countdown.WarningShown());
}

TEST_F(WaitTest, ResumedBeforeTheEndTheWaitGoesOn)
{
    Start({"shut", "after", "200"});
    countdown.PauseToggle();
    countdown.PauseToggle();
    // With the program still running, the resume leads back to Waiting and not to Running, and the
    // watch still works.
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    programs.End(200);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
}

TEST_F(WaitTest, AWatchThatFailsIsShownNeverLeftWaiting)
{
    Start({"shut", "after", "200"});
    // A broken watch will never report an end, so the countdown gives up and says so. It must not
    // take the failure for the program's end, hence no request.
    programs.Fail("the watch went away");
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    ASSERT_EQ(observer.failures.size(), 1u);
    // The reason is looked for inside the text, since the sentence around it is not what this test
    // is about.
    EXPECT_NE(observer.failures[0].text.find("the watch went away"), std::string::npos);
    EXPECT_TRUE(power.requests.empty());
}

TEST_F(WaitTest, ATimeOrACancelEndsTheWatch)
{
    Start({"shut", "after", "200"});
    EXPECT_TRUE(countdown.StartCountdown(0, 5));
    // A set time replaces the wait, and the watch has to go with it. Otherwise the program's end
    // would later cut the five minutes down to one.
    EXPECT_FALSE(programs.Watching());
    EXPECT_EQ(Shown(), "00:05 00");
    programs.End(200);  // no longer anybody's business
    EXPECT_EQ(Shown(), "00:05 00");

    Start({"shut", "after", "ffmpeg"});
    // Cancel() takes the countdown out of the wait to Idle at 00:00 00 and gives up the watch,
    // which a pause would have kept.
    countdown.Cancel();
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_FALSE(programs.Watching());
    EXPECT_EQ(Shown(), "00:00 00");
}

TEST_F(WaitTest, QuietCountsTheMinutesStillNeededAndStartsAgainWhenBusy)
{
    // Gives each count a value to start from, which Second() needs as it adds to them in place.
    activity.now = {0, 0, 0, 0};
    EXPECT_TRUE(Start({"sleep", "quiet", "2"}).armed);
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    // Unlike the wait for a program, this one has to take samples and count its minutes down, so
    // the timer runs while it waits.
    EXPECT_TRUE(countdown.TimerEnabled());
    EXPECT_EQ(Shown(), "00:02 00");
    for (int i = 0; i < 30; ++i)
        Second();
    EXPECT_EQ(Shown(), "00:01 30");
    // A render starts: one core busy. At the next sample the time is full again.
    for (int i = 0; i < offtide::kQuietSampleSeconds; ++i)
        Second(1000);
    // The 30 quiet seconds before are lost, as the two minutes have to be quiet without a break.
    EXPECT_EQ(Shown(), "00:02 00");
    // Quiet from here: two minutes, then the last minute.
    for (int i = 0; i < 119; ++i)
        Second();
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    EXPECT_EQ(Shown(), "00:00 01");
    // The 120th quiet second ends the wait, and the countdown goes over into its own minute. The
    // user thus has 60 seconds' notice on top of the quiet time.
    Second();
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_TRUE(countdown.WarningShown());
}

TEST_F(WaitTest, QuietIsJudgedToItsLastSecond)
{
    activity.now = {0, 0, 0, 0};
    Start({"shut", "quiet", "1"});
    // 55 quiet seconds and 5 busy ones make up the whole minute. The last second has to be judged
    // by a sample of its own, or the busy end would go unseen and the last minute would begin.
    for (int i = 0; i < 55; ++i)
        Second();
    // Busy in the last seconds, after the last regular sample: still seen.
    for (int i = 0; i < 5; ++i)
        Second(1000);
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    EXPECT_EQ(Shown(), "00:01 00");
}

TEST_F(WaitTest, AGapInTheSamplesStartsTheQuietTimeAgain)
{
    activity.now = {0, 0, 0, 0};
    Start({"shut", "quiet", "1"});
    for (int i = 0; i < 30; ++i)
        Second();
    // The machine slept (or the program was stopped) for an hour.
    activity.now.atMs += 3600 * 1000;
    for (int i = 0; i < offtide::kQuietSampleSeconds; ++i)
        Second();
    // The counts did not move during the hour, so it would look like an hour of quiet. Nobody
    // measured it, though, so the wait starts over with its full minute and does not end.
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);
    EXPECT_EQ(Shown(), "00:01 00");
}

TEST_F(WaitTest, AwayFollowsTheDesktopsIdleTime)
{
    // Keeps the answers back, so the test can show what the countdown does between a question and
    // its answer.
    idle.hold = true;
    EXPECT_TRUE(Start({"hibernate", "away", "10"}).armed);
    EXPECT_EQ(idle.queries, 1);  // asked at once
    EXPECT_EQ(Shown(), "00:10 00");
    // 4 minutes and 30.5 seconds of absence count towards the ten minutes. What is left, 5 minutes
    // and 29.5 seconds, is shown as 00:05 30, so a second that has begun counts in full.
    idle.Answer(offtide::IdleReading::Idle(4 * 60 * 1000 + 30 * 1000 + 500));
    EXPECT_EQ(Shown(), "00:05 30");
    // A query at a time, however many ticks pass.
    Tick(offtide::kAwaySampleSeconds * 3);
    // One question at arming and one since, although three sample times have passed: the second is
    // still unanswered and holds back the others. A slow service thus does not collect a queue of
    // them.
    EXPECT_EQ(idle.queries, 2);
    // The user came back: the full time again.
    idle.Answer(offtide::IdleReading::Idle(0));
    EXPECT_EQ(Shown(), "00:10 00");
    Tick(offtide::kAwaySampleSeconds);
    // The desktop reports the full ten minutes at once, and that is enough. The idle time reported
    // counts, not the ticks that have passed here.
    idle.Answer(offtide::IdleReading::Idle(10 * 60 * 1000));
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:01 00");
    EXPECT_EQ(countdown.Choice(), PowerAction::Hibernate);
}

TEST_F(WaitTest, AwayWithoutAnIdleTimeIsAFailureNotABlindWait)
{
    // This fake answers at once, so the failure comes during the start itself. Going on would mean
    // a wait that could never tell whether the user is there.
    idle.reading = offtide::IdleReading::Unknown("no idle service answered");
    Start({"shut", "away", "10"});
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    ASSERT_EQ(observer.failures.size(), 1u);
    EXPECT_EQ(observer.failures[0].details, "no idle service answered");
}

TEST_F(WaitTest, AnIdleAnswerForAnEarlierWaitIsDropped)
{
    idle.hold = true;
    Start({"shut", "away", "10"});
    countdown.StartCountdown(0, 3);
    // An hour of absence would have ended the ten-minute wait at once. That wait has been replaced
    // by a time of three minutes, so the answer must change nothing.
    idle.Answer(offtide::IdleReading::Idle(60 * 60 * 1000));
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(Shown(), "00:03 00");
}

TEST_F(WaitTest, AwakeWhileWaitingAndNotAfterACancel)
{
    RecordingSleep sleep;
    // The fixture's countdown has no sleep block, so this test builds its own. It is declared
    // after the block and therefore destroyed first.
    Countdown held{power, &sleep};
    held.SetTriggerPorts({&programs, &activity, &idle});
    EXPECT_TRUE(held.StartTrigger({offtide::TriggerKind::After, 0, 200, {}}));
    // The block is taken as soon as the wait begins and not only in the last minute, because a
    // sleeping machine would not get on with the program being waited for. Shutdown is the choice
    // when none was made.
    EXPECT_EQ(sleep.log, std::vector<std::string>{"hold " + std::string(offtide::SleepBlockReason(PowerAction::Shutdown))});
    held.Cancel();
    EXPECT_EQ(sleep.log.back(), "release");
}

TEST_F(WaitTest, TheDialogArmsAWaitOrSaysWhyNot)
{
    const offtide::testing_support::LanguageScope english{"en"};
    std::string refusal;
    EXPECT_EQ(countdown.ConfirmTrigger(offtide::TriggerKind::Quiet, "15", &refusal), ConfirmOutcome::Armed);
    EXPECT_EQ(countdown.Trigger()->minutes, 15);
    EXPECT_EQ(countdown.ConfirmTrigger(offtide::TriggerKind::Away, "0", &refusal), ConfirmOutcome::Rejected);
    EXPECT_EQ(refusal, "away takes 1 to 5999 minutes, got \"0\"");
    // The rejected entry leaves the earlier wait armed with its own kind. The new entry must be
    // checked before the old wait is given up.
    EXPECT_EQ(countdown.Trigger()->kind, offtide::TriggerKind::Quiet);
    EXPECT_EQ(countdown.ConfirmTrigger(offtide::TriggerKind::After, "vlc", &refusal), ConfirmOutcome::Rejected);
    EXPECT_EQ(refusal, "no program named \"vlc\" is running");
    EXPECT_EQ(countdown.ConfirmTrigger(offtide::TriggerKind::After, "wget", &refusal), ConfirmOutcome::Armed);
    // ffmpeg is offered once although two processes have that name. wget, which was just armed,
    // comes first although it stands last in the list of running programs.
    EXPECT_EQ(countdown.ProgramChoicesNow(), (std::vector<std::string>{"wget", "ffmpeg"}));
}
