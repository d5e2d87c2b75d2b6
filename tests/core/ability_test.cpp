// Whether the system can sleep or hibernate is asked as either is armed:
// from the command line, a second start's line and the set-time dialog.
// A "cannot" refuses the arming in words and changes nothing; an answer
// still out leaves the countdown as it was until it comes.
#include "actions.h"
#include "captions.h"
#include "command_line.h"
#include "countdown.h"
#include "fake_triggers.h"
#include "fixed_clock.h"
#include "instance.h"
#include "language_scope.h"
#include "recording_power.h"
#include "start_with.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using offtide::Ability;
using offtide::ConfirmOutcome;
using offtide::Countdown;
using offtide::CountdownState;
using offtide::PowerAction;
using offtide::testing_support::RecordingPower;
using Args = std::vector<std::string>;
using Actions = std::vector<PowerAction>;

const std::string kCannotSleep = "This computer cannot sleep.";
const std::string kCannotHibernate = "This computer cannot hibernate.";

class AbilityTest : public testing::Test {
protected:
    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            countdown.Tick();
    }
    // The running countdown a second start finds: `shut 1 0`, 10 s in.
    void ShutdownRunning()
    {
        ASSERT_TRUE(offtide::testing_support::StartWith(countdown, {"shut", "1", "0"}).armed);
        Tick(10);
        power.asked.clear();
    }

    // A second start's line, the system's word on it held back; what the
    // start hears lands in taken.
    void HandOverHeld(const Args& args)
    {
        power.holdAbility = true;
        offtide::TakeHandedOver(countdown, args, nullptr,
                                [this](offtide::HandOverTaken answer) { taken = std::move(answer); });
    }

    RecordingPower power;
    Countdown countdown{power};
    std::optional<offtide::HandOverTaken> taken;
};

TEST(LogindAbilityTest, OnlyYesAndChallengeCan)
{
    struct Case {
        const char* word;
        Ability ability;
    };
    const Case cases[] = {
        {"yes", Ability::Can},
        // polkit asks for a password as the request is made.
        {"challenge", Ability::Can},
        {"no", Ability::Cannot},
        {"na", Ability::Cannot},
        // Words logind does not say are no promise.
        {"", Ability::Cannot},
        {"Yes", Ability::Cannot},
        {"yes ", Ability::Cannot},
        {"maybe", Ability::Cannot},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offtide::LogindAbility(c.word), c.ability) << '"' << c.word << '"';
}

TEST_F(AbilityTest, TheCommandLineArmsASleepOnlyWhereTheSystemCan)
{
    struct Case {
        Args args;
        Ability ability;
        bool armed;
        std::string said;
    };
    const std::vector<Case> cases{
        {{"sleep", "0", "30"}, Ability::Can, true, ""},
        {{"sleep", "0", "30"}, Ability::Cannot, false, kCannotSleep},
        // No word from the system: armed, and the request's own check
        // speaks at the end.
        {{"sleep", "0", "30"}, Ability::Unknown, true, ""},
        {{"hibernate", "0", "30"}, Ability::Can, true, ""},
        {{"hibernate", "0", "30"}, Ability::Cannot, false, kCannotHibernate},
        {{"hibernate", "0", "30"}, Ability::Unknown, true, ""},
        {{"hibernate", "quiet", "10"}, Ability::Cannot, false, kCannotHibernate},
        // A keyword alone arms nothing, so nothing is asked.
        {{"hibernate", "0", "0"}, Ability::Cannot, false, ""},
    };
    for (const Case& c : cases) {
        RecordingPower fresh;
        fresh.ability = c.ability;
        offtide::testing_support::FakeActivity activity;
        Countdown sleepy(fresh);
        sleepy.SetTriggerPorts({nullptr, &activity, nullptr});
        const auto started = offtide::testing_support::StartWith(sleepy, c.args);
        const std::string line = c.args[0] + " " + c.args[1] + " " + c.args[2];
        EXPECT_EQ(started.armed, c.armed) << line;
        EXPECT_EQ(started.diagnostic, c.said) << line;
        const bool arms = c.args[2] != "0";
        EXPECT_EQ(fresh.asked, arms ? Actions{*offtide::ActionForKeyword(c.args[0])} : Actions{}) << line;
        // A refused line leaves the dialog's choice as it was.
        if (arms && !c.armed) {
            EXPECT_EQ(sleepy.Choice(), PowerAction::Shutdown) << line;
        }
        EXPECT_TRUE(fresh.requests.empty()) << line;
        sleepy.SetTriggerPorts({});
    }
}

TEST_F(AbilityTest, WhatEndsTheSessionOrTheMachineIsNotAsked)
{
    power.ability = Ability::Cannot;
    for (const char* keyword : {"shut", "reboot", "power", "log"}) {
        EXPECT_TRUE(offtide::testing_support::StartWith(countdown, {keyword, "0", "5"}).armed) << keyword;
        EXPECT_EQ(countdown.ConfirmTime("0", "7"), ConfirmOutcome::Armed) << keyword;
    }
    EXPECT_TRUE(power.asked.empty());
}

TEST_F(AbilityTest, TheStartSaysWhyOnceTheAnswerComes)
{
    power.holdAbility = true;
    std::optional<std::string> said;
    offtide::BeginWithCommandLine(countdown, {"hibernate", "0", "30"}, nullptr,
                                  [&said](std::string why, std::string) { said = std::move(why); });
    EXPECT_FALSE(said);
    EXPECT_TRUE(countdown.Checking());
    // Meanwhile the window shows what is: nothing armed yet.
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);

    power.AnswerAbility(Ability::Cannot);
    EXPECT_EQ(said, kCannotHibernate);
    EXPECT_FALSE(countdown.Checking());
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);
    EXPECT_EQ(Shown(), "00:00 00");
}

// The window speaks the program's language, the terminal and a second
// start their own: the system's later "cannot" reaches each in its words.
TEST_F(AbilityTest, ALaterRefusalIsSaidInEachReadersLanguage)
{
    const offtide::testing_support::LanguageScope chinese("zh_CN");
    const std::size_t english = offtide::LanguageOfTag("en");
    power.holdAbility = true;
    std::string window, terminal;
    offtide::BeginWithCommandLine(
        countdown, {"hibernate", "0", "30"}, nullptr,
        [&](std::string why, std::string onTerminal) {
            window = std::move(why);
            terminal = std::move(onTerminal);
        },
        english);
    power.AnswerAbility(Ability::Cannot);
    EXPECT_EQ(window, "这台计算机无法休眠。");
    EXPECT_EQ(terminal, "This computer cannot hibernate.");

    ShutdownRunning();
    HandOverHeld(offtide::HandOverRequest({"sleep", "0", "30"}, english));
    power.AnswerAbility(Ability::Cannot);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->answer, "This computer cannot sleep.");
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);
}

TEST_F(AbilityTest, AnswerThatComesLaterArmsAsTheLineAsked)
{
    offtide::testing_support::FixedClock clock;
    countdown.SetClock(&clock);
    clock.Set(22, 0);
    power.holdAbility = true;
    std::optional<std::string> said;
    offtide::BeginWithCommandLine(countdown, {"sleep", "23:00"}, &clock,
                                  [&said](std::string why, std::string) { said = std::move(why); });
    // The answer takes its time; the clock goes on.
    clock.Set(22, 0, 40);
    power.AnswerAbility(Ability::Can);
    EXPECT_EQ(said, "");
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(countdown.Choice(), PowerAction::Sleep);
    // The minutes were counted from the line's reading, and so is the end.
    EXPECT_EQ(Shown(), "01:00 00");
    EXPECT_EQ(countdown.EndShown(), "23:00");
    countdown.SetClock(nullptr);
}

TEST_F(AbilityTest, ASecondStartsRefusedSleepLeavesTheCountdownAsItWas)
{
    ShutdownRunning();
    HandOverHeld({"hibernate", "0", "30"});
    EXPECT_FALSE(taken);
    // It counts on while the system is asked.
    Tick(5);
    EXPECT_EQ(Shown(), "00:59 45");

    power.AnswerAbility(Ability::Cannot);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->answer, kCannotHibernate);
    EXPECT_FALSE(taken->bringForward);
    // A refused line is the second start's to report: status 1 and why.
    const offtide::AfterClaim after = offtide::AfterInstanceClaim(offtide::InstanceClaim::HandedOver, taken->answer);
    EXPECT_EQ(after.exitStatus, 1);
    EXPECT_EQ(after.message, kCannotHibernate);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);
    EXPECT_EQ(Shown(), "00:59 45");
    EXPECT_TRUE(countdown.TimerEnabled());
}

TEST_F(AbilityTest, ASecondStartsSleepThatCanReArms)
{
    ShutdownRunning();
    const offtide::HandOverTaken taken = offtide::TakeHandedOver(countdown, {"sleep", "0", "30"}, nullptr);
    EXPECT_EQ(taken.answer, "");
    EXPECT_TRUE(taken.bringForward);
    EXPECT_EQ(power.asked, Actions{PowerAction::Sleep});
    EXPECT_EQ(countdown.Choice(), PowerAction::Sleep);
    EXPECT_EQ(Shown(), "00:30 00");
}

TEST_F(AbilityTest, ALaterArmingOvertakesOneStillAsked)
{
    ShutdownRunning();
    HandOverHeld({"hibernate", "0", "30"});
    const offtide::HandOverTaken second = offtide::TakeHandedOver(countdown, {"reboot", "0", "10"}, nullptr);
    EXPECT_EQ(second.answer, "");
    // The first line was taken and is overtaken: nothing to say of it.
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->answer, "");
    EXPECT_EQ(Shown(), "00:10 00");
    // Its answer, when it comes, changes nothing.
    power.AnswerAbility(Ability::Can);
    EXPECT_EQ(countdown.Choice(), PowerAction::Reboot);
    EXPECT_EQ(Shown(), "00:10 00");
    EXPECT_FALSE(countdown.Checking());
}

TEST_F(AbilityTest, ACancelWithdrawsAnArmingStillAsked)
{
    ShutdownRunning();
    HandOverHeld({"sleep", "0", "30"});
    countdown.Cancel();
    ASSERT_TRUE(taken);
    power.AnswerAbility(Ability::Can);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);
}

TEST_F(AbilityTest, TheDialogWaitsForTheAnswerThenArmsOrSaysWhy)
{
    ShutdownRunning();
    power.holdAbility = true;
    offtide::testing_support::FakeActivity activity;
    countdown.SetTriggerPorts({nullptr, &activity, nullptr});
    struct Case {
        const char* name;
        bool wait;  // a wait's row, not a time's
        Ability ability;
        ConfirmOutcome outcome;
        std::string refusal;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"time, cannot", false, Ability::Cannot, ConfirmOutcome::Rejected, kCannotHibernate, "00:59 50"},
        {"wait, cannot", true, Ability::Cannot, ConfirmOutcome::Rejected, kCannotHibernate, "00:59 50"},
        // What is armed meanwhile stays until the answer is in.
        {"time, can", false, Ability::Can, ConfirmOutcome::Armed, "", "00:20 00"},
        {"wait, unknown", true, Ability::Unknown, ConfirmOutcome::Armed, "", "00:15 00"},
    };
    for (const Case& c : cases) {
        countdown.SetChoice(PowerAction::Hibernate);
        std::optional<ConfirmOutcome> later;
        std::string laterRefusal;
        const auto answered = [&](const offtide::ArmAnswer& answer) {
            later = answer.armed ? ConfirmOutcome::Armed : ConfirmOutcome::Rejected;
            laterRefusal = answer.refusal;
        };
        std::string refusal;
        const std::string before = Shown();
        const ConfirmOutcome now = c.wait
                                       ? countdown.ConfirmTrigger(offtide::TriggerKind::Quiet, "15", &refusal, answered)
                                       : countdown.ConfirmTime("0", "20", &refusal, answered);
        EXPECT_EQ(now, ConfirmOutcome::Checking) << c.name;
        EXPECT_FALSE(later) << c.name;
        EXPECT_EQ(Shown(), before) << c.name;
        power.AnswerAbility(c.ability);
        EXPECT_EQ(later, c.outcome) << c.name;
        EXPECT_EQ(laterRefusal, c.refusal) << c.name;
        EXPECT_EQ(refusal, "") << c.name;
        EXPECT_EQ(Shown(), c.shown) << c.name;
    }
    countdown.SetTriggerPorts({});
}

TEST_F(AbilityTest, ADialogAnsweredAtOnceSaysSoAtOnce)
{
    countdown.SetChoice(PowerAction::Sleep);
    power.ability = Ability::Cannot;
    bool heardLater = false;
    const auto answered = [&heardLater](const offtide::ArmAnswer&) { heardLater = true; };
    std::string refusal;
    EXPECT_EQ(countdown.ConfirmTime("0", "20", &refusal, answered), ConfirmOutcome::Rejected);
    EXPECT_EQ(refusal, kCannotSleep);
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    power.ability = Ability::Can;
    EXPECT_EQ(countdown.ConfirmTime("0", "20", &refusal, answered), ConfirmOutcome::Armed);
    EXPECT_FALSE(heardLater);
    // A time out of range is refused before anything is asked.
    refusal.clear();
    EXPECT_EQ(countdown.ConfirmTime("100", "0", &refusal), ConfirmOutcome::Rejected);
    EXPECT_EQ(refusal, std::string(offtide::kRangeMessage));
    EXPECT_EQ(power.asked, (Actions{PowerAction::Sleep, PowerAction::Sleep}));
}

TEST_F(AbilityTest, TheDialogClosedWithdrawsItsArming)
{
    ShutdownRunning();
    power.holdAbility = true;
    countdown.SetChoice(PowerAction::Sleep);
    std::optional<ConfirmOutcome> later;
    std::string laterRefusal = "unset";
    EXPECT_EQ(countdown.ConfirmTime("0", "20", nullptr,
                                    [&](const offtide::ArmAnswer& answer) {
                                        later = answer.armed ? ConfirmOutcome::Armed : ConfirmOutcome::Rejected;
                                        laterRefusal = answer.refusal;
                                    }),
              ConfirmOutcome::Checking);
    countdown.DropPendingArm();
    EXPECT_EQ(later, ConfirmOutcome::Rejected);
    EXPECT_EQ(laterRefusal, "");
    power.AnswerAbility(Ability::Can);
    EXPECT_EQ(Shown(), "00:59 50");
}

TEST(AbilityLifetimeTest, AnAnswerAfterTheCountdownIsGoneIsDropped)
{
    RecordingPower power;
    power.holdAbility = true;
    bool said = false;
    {
        Countdown countdown(power);
        offtide::BeginWithCommandLine(countdown, {"sleep", "0", "5"}, nullptr, [&said](std::string, std::string) { said = true; });
    }
    power.AnswerAbility(Ability::Can);
    EXPECT_FALSE(said);
}

}  // namespace
