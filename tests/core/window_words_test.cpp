#include "window_words.h"

#include "captions.h"

#include "fake_triggers.h"
#include "language_scope.h"
#include "recording_power.h"

#include <gtest/gtest.h>

namespace offtide {
namespace {

TEST(FieldNameTest, LabelWithoutItsPlacingBlanksAndColon)
{
    const struct {
        std::string_view label, name;
    } cases[] = {
        {"   时:", "时"}, {"    分:", "分"}, {"Hours:", "Hours"}, {"Web :", "Web"},
        {"When", "When"}, {"   ", ""}, {"", ""}, {":", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldName(c.label), c.name) << "\"" << c.label << "\"";
}

// A screen reader says a caption's words, not the blanks that place it:
// every caption in every language, and the shapes blanks come in.
TEST(AccessibleNameTest, CaptionWithoutItsPlacingBlanks)
{
    const struct {
        std::string_view caption, name;
    } cases[] = {
        {"设定   ", "设定"}, {"关于 ", "关于"}, {"   时:", "时:"}, {"关机    ", "关机"},
        {" 1 分钟后", "1 分钟后"}, {"延后 15 分钟", "延后 15 分钟"}, {"a   b", "a b"},
        {"Set time…", "Set time…"}, {"   ", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibleName(c.caption), c.name) << "\"" << c.caption << "\"";
    for (std::size_t language = 0; language < kLanguageCount; ++language) {
        const testing_support::LanguageScope in(kLanguageTags[language]);
        for (const Text caption : {kSetTimeItemCaption, kAboutItemCaption, kPauseItemCaption, kOkCaption,
                                   kCancelCaption, kHoursCaption, kMinutesCaption, kWhenCaption, kWhatCaption}) {
            const std::string name = AccessibleName(caption);
            EXPECT_FALSE(name.empty());
            EXPECT_NE(name.front(), ' ') << name;
            EXPECT_NE(name.back(), ' ') << name;
            EXPECT_EQ(name.find("  "), std::string::npos) << name;
        }
    }
}

// What a wait is called in words: the tooltip and the screen reader say
// the same sentence, in both languages.
TEST(WaitWordsTest, SaysWhatTheWaitIsFor)
{
    testing_support::RecordingPower power;
    testing_support::FakePrograms programs;
    testing_support::FakeActivity activity;
    testing_support::FakeIdle idle;
    idle.hold = true;
    programs.running = {{101, "ffmpeg"}, {102, "ffmpeg"}, {200, "wget"}, {1, "init"}};
    programs.others = {1};
    struct Case {
        PowerAction action;
        TriggerRequest wait;
        std::string english, chinese;
    };
    const Case cases[] = {
        {PowerAction::Shutdown, {TriggerKind::After, 0, 200, {}}, "Shut down when wget has ended",
         "将于 wget 结束后关机"},
        {PowerAction::Shutdown, {TriggerKind::After, 0, 0, "ffmpeg"}, "Shut down when every ffmpeg has ended",
         "将于所有 ffmpeg 结束后关机"},
        {PowerAction::Reboot, {TriggerKind::After, 0, 1, {}}, "Restart when init (another user's) has ended",
         "将于 init（其他用户的）结束后重新启动"},
        {PowerAction::Reboot, {TriggerKind::Quiet, 15, 0, {}}, "Restart after 15 quiet minutes: 15 to go",
         "将于计算机安静 15 分钟后重新启动，还差 15 分钟"},
        {PowerAction::Sleep, {TriggerKind::Away, 1, 0, {}}, "Sleep after 1 minute away: 1 to go", ""},
        {PowerAction::Sleep, {TriggerKind::Quiet, 1, 0, {}}, "Sleep after 1 quiet minute: 1 to go", ""},
    };
    for (const Case& c : cases) {
        Countdown countdown{power};
        countdown.SetTriggerPorts({&programs, &activity, &idle});
        countdown.SetChoice(c.action);
        ASSERT_TRUE(countdown.StartTrigger(c.wait));
        {
            const testing_support::LanguageScope english{"en"};
            EXPECT_EQ(SpokenTimeLeft(countdown), c.english);
            EXPECT_EQ(WindowTooltip(countdown), c.english + " — right-click for the menu");
            EXPECT_EQ(PlanSentence(WordsSourceOf(countdown)), c.english);
        }
        if (!c.chinese.empty()) {
            const testing_support::LanguageScope chinese{"zh_CN"};
            EXPECT_EQ(SpokenTimeLeft(countdown), c.chinese);
        }
    }
}

// The last minute says what comes, as the warning does; before it and
// paused in it, the time left as ever.
TEST(SpokenWordsTest, TheLastMinuteSaysWhatComes)
{
    testing_support::RecordingPower power;
    Countdown countdown{power};
    countdown.SetChoice(PowerAction::Reboot);
    countdown.StartCountdown(0, 2);
    const testing_support::LanguageScope english{"en"};
    const struct {
        int ticks;
        std::string said;
    } steps[] = {{0, "2 minutes left"}, {59, "1 minute left"}, {1, "Restart in 1 minute"},
                 {1, "Restart in less than a minute"}, {58, "Restart in less than a minute"}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.ticks; ++i)
            countdown.Tick();
        EXPECT_EQ(SpokenTimeLeft(countdown), step.said) << countdown.SecondsLeft();
    }
    {
        const testing_support::LanguageScope chinese{"zh_CN"};
        EXPECT_EQ(SpokenTimeLeft(countdown), "将于不到 1 分钟后重新启动");
    }
    countdown.PauseToggle();
    EXPECT_EQ(SpokenTimeLeft(countdown), "Paused, less than a minute left");
}

TEST(WaitWordsTest, ToGoCountsWholeMinutesUpAndPausedSaysSo)
{
    const testing_support::LanguageScope english{"en"};
    testing_support::RecordingPower power;
    testing_support::FakeActivity activity;
    activity.now = {0, 0, 0, 0};
    Countdown countdown{power};
    countdown.SetTriggerPorts({nullptr, &activity, nullptr});
    ASSERT_TRUE(countdown.StartTrigger({TriggerKind::Quiet, 15, 0, {}}));
    countdown.Tick();  // 14:59 still needed: "15 to go"
    EXPECT_EQ(SpokenTimeLeft(countdown), "Shut down after 15 quiet minutes: 15 to go");
    for (int i = 0; i < 59; ++i) {
        activity.now.atMs += 1000;
        countdown.Tick();
    }
    EXPECT_EQ(SpokenTimeLeft(countdown), "Shut down after 15 quiet minutes: 14 to go");
    countdown.PauseToggle();
    EXPECT_EQ(SpokenTimeLeft(countdown), "Paused: Shut down after 15 quiet minutes: 14 to go");
    EXPECT_EQ(WindowTooltip(countdown), "Paused — right-click for the menu");
}

TEST(WaitWordsTest, AProgramsNameIsShownSafely)
{
    const testing_support::LanguageScope english{"en"};
    testing_support::RecordingPower power;
    testing_support::FakePrograms programs;
    programs.running = {{7, "evil\x1b]0;title\x07\u202Ename"}};
    Countdown countdown{power};
    countdown.SetTriggerPorts({&programs, nullptr, nullptr});
    ASSERT_TRUE(countdown.StartTrigger({TriggerKind::After, 0, 7, {}}));
    EXPECT_EQ(SpokenTimeLeft(countdown), "Shut down when evil?]0;title??name has ended");
}

}  // namespace
}  // namespace offtide
