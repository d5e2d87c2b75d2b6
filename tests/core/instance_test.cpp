#include "instance.h"

#include "captions.h"
#include "command_line.h"
#include "countdown.h"
#include "core/fake_triggers.h"
#include "language_scope.h"
#include "messages.h"
#include "status_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using offtide::Countdown;
using offtide::CountdownState;
using offtide::InstanceClaim;
using offtide::PowerAction;
using Args = std::vector<std::string>;

struct Case {
    const char* name;
    InstanceClaim claim;
    std::string_view answer;  // the running Offtide's, for a hand-over
    bool run;
    int exitStatus;
    std::string_view message;
};

class AfterClaimOf : public ::testing::TestWithParam<Case> {};

// Only a start that holds the name, or has nobody to ask, counts down; one
// whose running Offtide did not answer says so and fails, so the user never
// has two countdowns of which one is hidden. A handed-over line that was
// not used fails the start that sent it, with the running one's reason.
TEST_P(AfterClaimOf, RunsOnlyWhenNoOtherCountdownCanBeLive)
{
    const offtide::AfterClaim after = offtide::AfterInstanceClaim(GetParam().claim, GetParam().answer);
    EXPECT_EQ(after.run, GetParam().run);
    if (!after.run) {
        EXPECT_EQ(after.exitStatus, GetParam().exitStatus);
    }
    EXPECT_EQ(after.message, GetParam().message);
}

constexpr std::string_view kRange = "The time should be between 0:01 and 99:59.";

INSTANTIATE_TEST_SUITE_P(Claims, AfterClaimOf, ::testing::Values(
    Case{"First", InstanceClaim::First, {}, true, 0, {}},
    Case{"Alone", InstanceClaim::Alone, {}, true, 0, {}},
    Case{"HandedOverAndUsed", InstanceClaim::HandedOver, {}, false, 0, {}},
    Case{"HandedOverAndRefused", InstanceClaim::HandedOver, kRange, false, 1, kRange},
    Case{"NoAnswer", InstanceClaim::NoAnswer, {}, false, 1, "another Offtide is running but did not answer"},
    // An answer only counts where one came.
    Case{"FirstIgnoresAnAnswer", InstanceClaim::First, kRange, true, 0, {}},
    Case{"NoAnswerIgnoresAnAnswer", InstanceClaim::NoAnswer, kRange, false, 1,
         "another Offtide is running but did not answer"},
    // The answer is another process's: whatever it holds, one safe line.
    Case{"HandedOverUnsafeAnswer", InstanceClaim::HandedOver, "no\x1b[31m\rway\nsecond\u2028line", false, 1,
         "no?[31m?way?second?line"},
    // Another user's process holds the name: nothing goes to it, this
    // start counts down and says why it did not hand over.
    Case{"OtherUser", InstanceClaim::OtherUser, {}, true, 0,
         "the session bus's Offtide belongs to another user: running without handing over to it"},
    Case{"OtherUserIgnoresAnAnswer", InstanceClaim::OtherUser, kRange, true, 0,
         "the session bus's Offtide belongs to another user: running without handing over to it"}),
    [](const auto& info) { return std::string(info.param.name); });

class NoPower : public offtide::PowerControl {
public:
    void PowerRequest(PowerAction action, Done) override { requests.push_back(action); }
    // Sleeps are armed: whether they can is not what these tests are about.
    void AskAbility(PowerAction, Answered answered) override { answered(offtide::Ability::Can); }
    std::vector<PowerAction> requests;
};

// The running Offtide, 10 s into `shut 1 0`, takes a second start's line.
class TakeHandedOverTest : public ::testing::Test {
protected:
    TakeHandedOverTest()
    {
        countdown.Begin(offtide::ParseArguments({"shut", "1", "0"}, nullptr).request);
        for (int i = 0; i < 10; ++i)
            countdown.Tick();
    }
    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); }

    NoPower power;
    Countdown countdown{power};
};

struct Refused {
    const char* name;
    Args args;
};
void PrintTo(const Refused& line, std::ostream* out)
{
    *out << line.name;
}

class RefusedLine : public TakeHandedOverTest, public ::testing::WithParamInterface<Refused> {};

// The answer is the reason the same line would get at a first start, and
// the countdown goes on exactly as it was: same time, same action, same
// timer phase; a keyword in a refused line preselects nothing.
TEST_P(RefusedLine, AnswersWithTheReasonAndLeavesTheCountdownAlone)
{
    const std::uint32_t phase = countdown.TimerPhase();
    const std::string expected = offtide::ParseArguments(GetParam().args, nullptr).diagnostic;
    ASSERT_FALSE(expected.empty());

    EXPECT_EQ(offtide::TakeHandedOver(countdown, GetParam().args, nullptr).answer, expected);
    EXPECT_EQ(Shown(), "00:59 50");
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown);
    EXPECT_EQ(countdown.TimerPhase(), phase);
    countdown.Tick();
    EXPECT_EQ(Shown(), "00:59 49") << "counts on from where it was";
    EXPECT_TRUE(power.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLine, ::testing::Values(
    Refused{"OutOfRange", {"reboot", "99", "99"}},
    Refused{"Negative", {"log", "-1", "5"}},
    Refused{"UnknownKeyword", {"bogus", "0", "1"}},
    Refused{"WrongCount", {"reboot"}},
    Refused{"BadClockTime", {"reboot", "24:00"}},
    Refused{"TooMany", {"reboot", "0", "1", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TakeHandedOverTest, RangeAnswerIsTheRangeMessage)
{
    EXPECT_EQ(offtide::TakeHandedOver(countdown, {"reboot", "99", "99"}, nullptr).answer, offtide::kRangeMessage);
}

TEST_F(TakeHandedOverTest, AUsedOrBareLineAnswersNothing)
{
    EXPECT_EQ(offtide::TakeHandedOver(countdown, {}, nullptr).answer, "");
    EXPECT_EQ(Shown(), "00:59 50");

    // A keyword with no time only preselects, as at a first start.
    EXPECT_EQ(offtide::TakeHandedOver(countdown, {"power", "0", "0"}, nullptr).answer, "");
    EXPECT_EQ(countdown.Choice(), PowerAction::PowerOff);
    EXPECT_EQ(Shown(), "00:59 50");

    EXPECT_EQ(offtide::TakeHandedOver(countdown, {"reboot", "0", "2"}, nullptr).answer, "");
    EXPECT_EQ(Shown(), "00:02 00");
    EXPECT_EQ(countdown.Choice(), PowerAction::Reboot);
    EXPECT_EQ(countdown.State(), CountdownState::Running);
}

}  // namespace

// A second start reads the answer in its own language, which its request
// names, whatever the running one speaks; the countdown and what it says
// of itself stay in the running one's.
class AskerLanguageTest : public ::testing::Test {
protected:
    class RecordingSleep : public offtide::SleepBlock {
    public:
        void Hold(std::string_view why) override { held.emplace_back(why); }
        void Release() override {}
        std::vector<std::string> held;
    };

    AskerLanguageTest()
    {
        countdown.SetTriggerPorts({&programs, nullptr, nullptr});
        countdown.Begin(offtide::ParseArguments({"shut", "1", "0"}, nullptr).request);
        for (int i = 0; i < 10; ++i)
            countdown.Tick();
    }
    static Args Request(const Args& args, const char* tag)
    {
        return offtide::HandOverRequest(args, offtide::testing_support::LanguageOf(tag));
    }

    offtide::testing_support::LanguageScope running{"zh_CN"};
    NoPower power;
    RecordingSleep sleep;
    offtide::testing_support::FakePrograms programs;
    Countdown countdown{power, &sleep};
};

TEST_F(AskerLanguageTest, AnswersInTheAskersLanguage)
{
    const struct {
        Args args;
        const char* asker;
        std::string_view answer;
    } cases[] = {
        {{"reboot", "99", "99"}, "en", "The time should be between 0:01 and 99:59."},
        {{"reboot", "7:60"}, "en", "invalid clock time \"7:60\": use H:MM or HH:MM, 0:00 to 23:59"},
        {{"reboot"}, "en", "expected an action with hours and minutes or a clock time, got 1 argument"},
        // Refused by the countdown itself, not by the reading.
        {{"shut", "after", "ffmpeg"}, "en", "no program named \"ffmpeg\" is running"},
        {{"status"}, "en", "=00:59:50 left"},
        {{"status"}, "zh_CN", "=剩余 00:59:50"},
        {{"reboot", "99", "99"}, "zh_CN", "时间应在 0:01 到 99:59 之间。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offtide::TakeHandedOver(countdown, Request(c.args, c.asker), nullptr).answer, c.answer)
            << c.args.front() << " / " << c.asker;
    EXPECT_EQ(countdown.State(), CountdownState::Running);
    EXPECT_EQ(countdown.Choice(), PowerAction::Shutdown) << "a refused wait keeps the choice";

    EXPECT_EQ(offtide::TakeHandedOver(countdown, Request({"cancel"}, "en"), nullptr).answer,
              "=cancelled: 00:59:50 left");
    EXPECT_EQ(countdown.State(), CountdownState::Idle);
    EXPECT_EQ(offtide::TakeHandedOver(countdown, Request({"cancel"}, "en"), nullptr).answer,
              "=nothing to cancel: nothing armed");
}

// A start of before sends its arguments alone, and one may name a
// language this one has no catalogue for: both hear the running one's.
TEST_F(AskerLanguageTest, WithoutAKnownLanguageTheRunningOnesWords)
{
    const std::string chinese = std::string(offtide::kRangeMessage);
    EXPECT_EQ(offtide::TakeHandedOver(countdown, {"reboot", "99", "99"}, nullptr).answer, chinese);
    Args unknown = {std::string(1, offtide::kLanguageMark) + "xx_YY", "reboot", "99", "99"};
    EXPECT_EQ(offtide::TakeHandedOver(countdown, unknown, nullptr).answer, chinese);
    // A line that names its language is taken as any other.
    EXPECT_EQ(offtide::TakeHandedOver(countdown, Request({"reboot", "0", "2"}, "en"), nullptr).answer, "");
    EXPECT_EQ(countdown.Choice(), PowerAction::Reboot);
}

TEST_F(AskerLanguageTest, AnArmingShowsTheRunningOnesWords)
{
    const std::size_t heldBefore = sleep.held.size();
    EXPECT_EQ(offtide::TakeHandedOver(countdown, Request({"reboot", "0", "2"}, "en"), nullptr).answer, "");
    ASSERT_GT(sleep.held.size(), heldBefore);
    EXPECT_EQ(sleep.held.back(), offtide::SleepBlockReason(PowerAction::Reboot)) << "in Chinese";
    EXPECT_EQ(offtide::StatusLine(countdown), "剩余 00:02:00");
}

// A first start's reason for its window is in the chosen language; the
// same for a terminal in the terminal's, which may be another.
TEST(FirstStartWords, ForTheWindowAndTheTerminalEachInItsLanguage)
{
    const offtide::testing_support::LanguageScope chosen("zh_CN");
    const struct {
        Args args;
        std::string_view shown;
        std::string_view onTerminal;
    } cases[] = {
        {{"reboot", "99", "99"}, "时间应在 0:01 到 99:59 之间。", "The time should be between 0:01 and 99:59."},
        {{"shut", "after", "ffmpeg"}, "没有名为“ffmpeg”的程序在运行", "no program named \"ffmpeg\" is running"},
        {{"shut", "0", "5"}, "", ""},
        {{"shut", "0", "0"}, "", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        NoPower power;
        offtide::testing_support::FakePrograms programs;
        Countdown countdown{power};
        countdown.SetTriggerPorts({&programs, nullptr, nullptr});
        std::string onTerminal = "not written";
        const std::string shown = offtide::BeginWithCommandLine(
            countdown, c.args, nullptr, {offtide::testing_support::LanguageOf("en"), &onTerminal});
        EXPECT_EQ(shown, c.shown) << c.args.size();
        EXPECT_EQ(onTerminal, c.onTerminal.empty() && shown.empty() ? "not written" : c.onTerminal) << c.args.size();
    }
}
