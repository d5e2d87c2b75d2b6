/*
 * Runs a real Countdown on fakes and checks the one line of text that describes it. The line is
 * read directly through StatusLine, and also as an answer to a handed-over command line, where
 * TakeHandedOver puts "=" before what answers a question and leaves a refusal bare. The last test
 * takes the asking side: AfterInstanceClaim turns the claim, the answer and the question into an
 * exit status and a message, and the "=" decides between output with status 0 and an error with
 * status 1.
 */
#include "status_line.h"

#include "fake_triggers.h"
#include "fixed_clock.h"
#include "instance.h"
#include "language_scope.h"
#include "recording_power.h"

#include <gtest/gtest.h>

namespace offtide {
namespace {

// Members are built in the order written and destroyed in reverse, so power exists before
// countdown takes it, and countdown goes before the clock, programs and power it was given.
class StatusLineTest : public testing::Test {
protected:
    StatusLineTest()
    {
        countdown.SetClock(&clock);
        countdown.SetTriggerPorts({&programs, nullptr, nullptr});
        // The waits below name process 200 by number alone; the "wget" in the expected lines comes
        // from this entry.
        programs.running = {{200, "wget"}};
        clock.Set(22, 10, 20);
    }
    // Keeps only the text. The query still acts on countdown, so asking "cancel" really ends what
    // is armed.
    std::string Ask(const char* query) { return TakeHandedOver(countdown, {query}, &clock).answer; }

    const testing_support::LanguageScope english{"en"};
    testing_support::FixedClock clock;
    testing_support::RecordingPower power;
    testing_support::FakePrograms programs;
    Countdown countdown{power};
};

TEST_F(StatusLineTest, OneLineForEachState)
{
    EXPECT_EQ(StatusLine(countdown), "waiting: nothing armed");
    countdown.SetChoice(PowerAction::Reboot);
    countdown.StartCountdown(1, 30);
    // 01:30:00 less 20 ticks leaves 01:29:40. The fixed clock stays at 22:10:20, and the two add
    // up to the 23:40 expected below.
    for (int i = 0; i < 20; ++i)
        countdown.Tick();
    EXPECT_EQ(StatusLine(countdown), "Restart at 23:40, 01:29:40 left");
    countdown.PauseToggle();
    EXPECT_EQ(StatusLine(countdown), "paused, 01:29:40 left");
    // Starting a wait replaces the paused countdown but keeps the choice made earlier, so the line
    // still says Restart.
    countdown.StartTrigger({TriggerKind::After, 0, 200, {}});
    EXPECT_EQ(StatusLine(countdown), "Restart when wget has ended");
}

TEST_F(StatusLineTest, StatusAndCancelAreAnsweredNotApplied)
{
    countdown.StartTrigger({TriggerKind::After, 0, 200, {}});
    const HandOverTaken status = TakeHandedOver(countdown, {"status"}, &clock);
    EXPECT_EQ(status.answer, "=Shut down when wget has ended");
    EXPECT_FALSE(status.bringForward);
    EXPECT_EQ(countdown.State(), CountdownState::Waiting);

    // The answer names what was armed, although nothing is armed any more once it is given.
    EXPECT_EQ(Ask("cancel"), "=cancelled: Shut down when wget has ended");
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    // Cancelling must also end the watch on the program, not just set the state back to idle.
    EXPECT_FALSE(programs.Watching());
    EXPECT_EQ(Ask("cancel"), "=nothing to cancel: nothing armed");
    EXPECT_EQ(Ask("status"), "=waiting: nothing armed");
    // As words, not a question: "status" with more is a bad command line.
    EXPECT_EQ(TakeHandedOver(countdown, {"status", "now"}, &clock).answer,
              "unknown action \"status\": use shut, reboot, power, log, sleep or hibernate");
}

TEST(AfterClaimTest, AQuestionNeedsARunningOfftide)
{
    const testing_support::LanguageScope english{"en"};
    struct Case {
        InstanceClaim claim;
        std::string answer;
        InstanceQuery query;
        bool run;
        int status;
        std::string message;
        bool isOutput;
    };
    // With no answering instance a question fails with status 1, while a start without a question
    // runs if it is the first. In the last row each unprintable character becomes one "?", not
    // each byte: U+2028 takes three bytes in UTF-8 and gives a single mark.
    const Case cases[] = {
        {InstanceClaim::First, "", InstanceQuery::Status, false, 1, "no Offtide is running", false},
        {InstanceClaim::Alone, "", InstanceQuery::Cancel, false, 1, "no Offtide is running", false},
        {InstanceClaim::First, "", InstanceQuery::None, true, 0, "", false},
        {InstanceClaim::HandedOver, "=waiting: nothing armed", InstanceQuery::Status, false, 0,
         "waiting: nothing armed", true},
        {InstanceClaim::HandedOver, "no program named \"vlc\" is running", InstanceQuery::None, false, 1,
         "no program named \"vlc\" is running", false},
        {InstanceClaim::HandedOver, "", InstanceQuery::None, false, 0, "", false},
        {InstanceClaim::NoAnswer, "", InstanceQuery::Status, false, 1,
         "another Offtide is running but did not answer", false},
        // Another user's Offtide answers nothing of ours.
        {InstanceClaim::OtherUser, "", InstanceQuery::Status, false, 1, "no Offtide is running", false},
        // Printed on standard output as it came, were it not made safe.
        {InstanceClaim::HandedOver, "=counting\x1b]0;x\x07\r\ndown\u2028\u202E", InstanceQuery::Status, false, 0,
         "counting?]0;x???down??", true},
    };
    for (const Case& c : cases) {
        const AfterClaim after = AfterInstanceClaim(c.claim, c.answer, c.query);
        EXPECT_EQ(after.run, c.run) << c.answer;
        EXPECT_EQ(after.exitStatus, c.status) << c.answer;
        EXPECT_EQ(after.message, c.message) << c.answer;
        EXPECT_EQ(after.isOutput, c.isOutput) << c.answer;
    }
}

}  // namespace
}  // namespace offtide
