// A clock time on the command line and the end time in the tooltip, with
// the local time given by the test.
#include "clock_time.h"
#include "command_line.h"
#include "countdown.h"
#include "fixed_clock.h"
#include "instance.h"
#include "language_scope.h"
#include "recording_power.h"
#include "start_with.h"
#include "window_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace offtide {
namespace {

using testing_support::FixedClock;
using testing_support::LanguageScope;
using testing_support::RecordingPower;
using Args = std::vector<std::string>;

TEST(ParseClockTimeTest, HourAndTwoDigitMinutesOfOneDay)
{
    const struct {
        const char* text;
        std::optional<ClockTime> time;
    } cases[] = {
        {"0:00", ClockTime{0, 0}},   {"00:00", ClockTime{0, 0}},  {"7:05", ClockTime{7, 5}},
        {"07:05", ClockTime{7, 5}},  {"23:30", ClockTime{23, 30}}, {"23:59", ClockTime{23, 59}},
        {"24:00", std::nullopt},     {"7:5", std::nullopt},       {"7:60", std::nullopt},
        {"ab:cd", std::nullopt},     {"-1:00", std::nullopt},     {"1:000", std::nullopt},
        {"123:00", std::nullopt},    {":30", std::nullopt},       {"7:", std::nullopt},
        {"", std::nullopt},          {" 7:05", std::nullopt},     {"7:05 ", std::nullopt},
        {"+7:05", std::nullopt},     {"7.05", std::nullopt},      {"7:0a", std::nullopt},
        {"7::05", std::nullopt},     {"99:99", std::nullopt},     {"\xd9\xa3:30", std::nullopt},
        // An input method's full-width forms, as the numbers take them.
        {"７：３０", ClockTime{7, 30}}, {"２３:５９", ClockTime{23, 59}}, {"０７：０５", ClockTime{7, 5}},
        {"７：６０", std::nullopt},  {"\u3000７：３０", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseClockTime(c.text), c.time) << '"' << c.text << '"';
}

// The next time the clock shows the minute: the one showing now is gone.
TEST(MinutesUntilTest, TodayOrTomorrowAcrossMidnight)
{
    const struct {
        LocalTime now;
        ClockTime at;
        std::int32_t minutes;
    } cases[] = {
        {{22, 0, 0}, {23, 30}, 90},     {{22, 0, 59}, {23, 30}, 90},  {{23, 45, 0}, {23, 30}, 1425},
        {{23, 30, 0}, {23, 30}, 1440},  {{23, 30, 59}, {23, 30}, 1440}, {{23, 29, 59}, {23, 30}, 1},
        {{23, 59, 0}, {0, 0}, 1},       {{0, 0, 0}, {23, 59}, 1439},  {{0, 0, 0}, {0, 0}, 1440},
        {{12, 0, 0}, {11, 59}, 1439},   {{22, 0, 0}, {1, 30}, 210},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinutesUntil(c.now, c.at), c.minutes)
            << c.now.hour << ':' << c.now.minute << ':' << c.now.second << " to " << c.at.hour << ':' << c.at.minute;
}

TEST(ClockAfterTest, CarriesSecondsAndWrapsAtMidnight)
{
    const struct {
        LocalTime now;
        std::int64_t seconds;
        ClockTime end;
    } cases[] = {
        {{23, 20, 0}, 20 * 60, {23, 40}},  {{23, 50, 0}, 20 * 60, {0, 10}},  {{23, 59, 59}, 1, {0, 0}},
        {{10, 0, 30}, 29, {10, 0}},        {{10, 0, 30}, 30, {10, 1}},       {{0, 0, 0}, 0, {0, 0}},
        {{22, 0, 0}, (99 * 60 + 59) * 60, {1, 59}},  // four days on, the clock's minute
    };
    for (const auto& c : cases) {
        FixedClock clock;
        clock.Set(c.now.hour, c.now.minute, c.now.second);
        EXPECT_EQ(ClockAfter(clock, clock.Now(), c.seconds), c.end) << c.seconds;
    }
}

// The midnights the clock passes before the end: the clock time alone
// would read as today's.
TEST(DaysAfterTest, CountsTheMidnightsOnTheWay)
{
    const struct {
        LocalTime now;
        std::int64_t seconds;
        int days;
    } cases[] = {
        {{23, 20, 0}, 20 * 60, 0},
        {{23, 50, 0}, 20 * 60, 1},
        {{23, 59, 59}, 1, 1},
        {{0, 0, 0}, 0, 0},
        {{10, 0, 0}, 14 * 3600 - 1, 0},
        {{10, 0, 0}, 25 * 3600, 1},    // 11:00 tomorrow, not in an hour
        {{0, 30, 0}, 48 * 3600, 2},
        {{22, 0, 0}, (99 * 60 + 59) * 60, 5},  // the longest countdown
    };
    for (const auto& c : cases) {
        FixedClock clock;
        clock.Set(c.now.hour, c.now.minute, c.now.second);
        EXPECT_EQ(DaysAfter(clock, clock.Now(), c.seconds), c.days) << c.now.hour << ":" << c.now.minute << " + " << c.seconds;
    }

    // Clocks that go forward or back an hour on the way move no day.
    for (const int by : {60, -60}) {
        FixedClock clock;
        clock.Set(22, 0, 0);
        clock.ChangeAt(23, 0, by);
        EXPECT_EQ(DaysAfter(clock, clock.Now(), 90 * 60), by > 0 ? 1 : 0) << by;   // 00:30 or 22:30 by the clock
        EXPECT_EQ(DaysAfter(clock, clock.Now(), 20 * 3600), 1) << by;  // 19:00 or 17:00 tomorrow
    }
}

// On the night the clocks change, the count is of the time that passes:
// the clock shows the minute asked for when it ends.
TEST(ClockChangeTest, CountsTheHourSkippedOrRepeated)
{
    const struct {
        const char* name;
        int changeBy;  // minutes, at 02:00 by the clock
        ClockTime at;
        std::int32_t minutes;
        ClockTime end;
    } cases[] = {
        {"forward, after it", 60, {4, 0}, 120, {4, 0}},
        {"back, after it", -60, {4, 0}, 240, {4, 0}},
        {"back, the first of the two", -60, {1, 30}, 30, {1, 30}},
        {"before it", 60, {1, 45}, 45, {1, 45}},
        {"forward, a minute it skips", 60, {2, 30}, 90, {3, 30}},
        {"none", 0, {4, 0}, 180, {4, 0}},
    };
    for (const auto& c : cases) {
        FixedClock clock;
        clock.Set(1, 0, 0);
        clock.ChangeAt(2, 0, c.changeBy);
        const LocalTime now = clock.Now();
        const std::int32_t minutes = MinutesUntil(clock, now, c.at);
        EXPECT_EQ(minutes, c.minutes) << c.name;
        EXPECT_EQ(ClockAfter(clock, now, std::int64_t(minutes) * 60), c.end) << c.name;
    }
}

// The night the clocks go back, inside the hour they repeat: a minute of
// it already passed comes again within the hour, not tomorrow.
TEST(ClockChangeTest, TheRepeatedHourComesAgain)
{
    const struct {
        const char* name;
        int hour, minute;  // now, before the change at 02:00
        ClockTime at;
        std::int32_t minutes;
    } cases[] = {
        {"passed in its first turn", 1, 30, {1, 15}, 45},
        {"the minute now, again in an hour", 1, 30, {1, 30}, 60},
        {"still ahead in its first turn", 1, 30, {1, 45}, 15},
        {"after the repeated hour", 1, 30, {2, 15}, 105},
        {"passed before it", 1, 30, {0, 45}, 23 * 60 + 15 + 60},
    };
    for (const auto& c : cases) {
        FixedClock clock;
        clock.Set(c.hour, c.minute, 0);
        clock.ChangeAt(2, 0, -60);
        const LocalTime now = clock.Now();
        const std::int32_t minutes = MinutesUntil(clock, now, c.at);
        EXPECT_EQ(minutes, c.minutes) << c.name;
        EXPECT_EQ(ClockAfter(clock, now, std::int64_t(minutes) * 60), c.at) << c.name;
    }
}

class ClockObserver : public CountdownObserver {
public:
    void CountdownChanged() override {}
    void ShowFailure(const Message&) override {}
    void ChoiceChanged() override { ++choices; }
    int choices = 0;
};

class ClockCountdownTest : public ::testing::Test {
protected:
    ClockCountdownTest()
    {
        countdown.SetClock(&clock);
        countdown.SetObserver(&observer);
    }
    std::string Shown() const { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); }
    // The command line read on the test's clock, as the front ends read it.
    testing_support::Started Begin(const Args& args) { return testing_support::StartWith(countdown, args, &clock); }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            countdown.Tick();
    }

    LanguageScope english{"en"};
    RecordingPower power;
    FixedClock clock;
    ClockObserver observer;
    Countdown countdown{power};
};

// Armed in whole minutes to the clock minute asked for, from the clock read
// as the line is taken; the end time shown is that minute.
TEST_F(ClockCountdownTest, ClockTimeArmsTheWholeMinutesToItsNextTurn)
{
    const struct {
        LocalTime now;
        const char* at;
        const char* shown;
    } cases[] = {
        {{22, 0, 0}, "23:30", "01:30 00"},  {{22, 0, 40}, "23:30", "01:30 00"},
        {{23, 45, 0}, "23:30", "23:45 00"}, {{23, 30, 10}, "23:30", "24:00 00"},
        {{22, 0, 0}, "1:30", "03:30 00"},   {{23, 59, 59}, "00:00", "00:01 00"},
    };
    for (const auto& c : cases) {
        clock.Set(c.now.hour, c.now.minute, c.now.second);
        const int readings = clock.readings;
        const ParsedArguments parsed = ParseArguments({"reboot", c.at}, &clock);
        EXPECT_EQ(parsed.diagnostic, "") << c.at;
        EXPECT_EQ(parsed.request.choice, PowerAction::Reboot) << c.at;
        ASSERT_TRUE(parsed.request.countedFrom) << c.at;
        EXPECT_EQ(parsed.request.countedFrom->instant, clock.instant) << c.at;
        EXPECT_TRUE(countdown.Begin(parsed.request)) << c.at;
        EXPECT_EQ(clock.readings, readings + 1) << c.at << ": the clock is read once";
        EXPECT_EQ(Shown(), c.shown) << c.at;
        EXPECT_EQ(countdown.State(), CountdownState::Running) << c.at;
        EXPECT_EQ(countdown.Choice(), PowerAction::Reboot) << c.at;
        // The end time is the minute asked for, from the same reading.
        const ClockTime at = *ParseClockTime(c.at);
        EXPECT_EQ(countdown.EndShown(), clock.Show(at)) << c.at;
    }
}

TEST_F(ClockCountdownTest, ClockTimeThatIsNoneIsRefusedWithItsReason)
{
    Begin({});
    for (const char* text : {"24:00", "7:5", "7:60", "ab:cd", "-1:00", "1:000", "30", ""}) {
        const testing_support::Started out = Begin({"shut", text});
        EXPECT_FALSE(out.armed) << text;
        EXPECT_EQ(out.diagnostic,
                  "invalid clock time \"" + std::string(text) + "\": use H:MM or HH:MM, 0:00 to 23:59");
        EXPECT_EQ(countdown.State(), CountdownState::Idle) << text;
    }
    // Echoed as the keyword is: safe for a terminal, and short.
    EXPECT_EQ(Begin({"shut", "\x1b[2J" + std::string(50, '9')}).diagnostic,
              "invalid clock time \"?[2J" + std::string(36, '9') + "…\": use H:MM or HH:MM, 0:00 to 23:59");
    // The keyword is judged first, as with hours and minutes.
    EXPECT_EQ(Begin({"halt", "23:30"}).diagnostic,
              "unknown action \"halt\": use shut, reboot, power, log, sleep or hibernate");
    EXPECT_EQ(Begin({"halt", "24:00"}).diagnostic,
              "unknown action \"halt\": use shut, reboot, power, log, sleep or hibernate");
    EXPECT_TRUE(power.requests.empty());
}

TEST_F(ClockCountdownTest, SayTheWrongCountWithBothForms)
{
    EXPECT_EQ(Begin({"shut"}).diagnostic,
              "expected an action with hours and minutes or a clock time, got 1 argument");
    // Three arguments are hours and minutes, read as ever: 23:30 is 23.
    EXPECT_TRUE(Begin({"shut", "23:30", "x"}).armed);
    EXPECT_EQ(Shown(), "23:00 00");
}

// A second start's clock time is read on the running program's clock when
// it is taken; a refused one leaves the countdown as it was.
TEST_F(ClockCountdownTest, HandedOverClockTimeIsReadWhenItIsTaken)
{
    clock.Set(8, 0, 0);
    Begin({"shut", "1", "0"});
    Tick(10);
    clock.Set(21, 15, 5);
    EXPECT_EQ(TakeHandedOver(countdown, {"power", "22:00"}, &clock).answer, "");
    EXPECT_EQ(Shown(), "00:45 00");
    EXPECT_EQ(countdown.Choice(), PowerAction::PowerOff);
    EXPECT_EQ(countdown.EndShown(), "22:00");

    const auto phase = countdown.TimerPhase();
    EXPECT_EQ(TakeHandedOver(countdown, {"reboot", "22:60"}, &clock).answer,
              "invalid clock time \"22:60\": use H:MM or HH:MM, 0:00 to 23:59");
    EXPECT_EQ(Shown(), "00:45 00");
    EXPECT_EQ(countdown.Choice(), PowerAction::PowerOff);
    EXPECT_EQ(countdown.TimerPhase(), phase);
}

// Through a change of the clocks, the count and the end time named both
// follow the clock as it will stand.
TEST_F(ClockCountdownTest, ClockTimeAndEndTimeAcrossAChangeOfTheClocks)
{
    clock.Set(1, 0, 0);
    clock.ChangeAt(2, 0, 60);
    EXPECT_TRUE(Begin({"shut", "4:00"}).armed);
    EXPECT_EQ(Shown(), "02:00 00");
    EXPECT_EQ(countdown.EndShown(), "04:00");
    ASSERT_EQ(countdown.ConfirmTime("3", "0"), ConfirmOutcome::Armed);
    EXPECT_EQ(countdown.EndShown(), "05:00");
}

// The tooltip says what happens at what clock time: fixed when armed or
// resumed, read on the clock then, and never by a tick.
TEST_F(ClockCountdownTest, TooltipFollowsArmingPauseResumeSnoozeAndChoice)
{
    Begin({});
    EXPECT_EQ(WindowTooltip(countdown), "Right-click for the menu");

    clock.Set(23, 50, 0);
    countdown.SetChoice(PowerAction::Reboot);
    ASSERT_EQ(countdown.ConfirmTime("0", "20"), ConfirmOutcome::Armed);
    EXPECT_EQ(WindowTooltip(countdown), "Restart tomorrow at 00:10 — right-click for the menu");

    const int readings = clock.readings;
    clock.Set(23, 58, 0);  // the timer ran slow, say: the end stays
    Tick(90);
    EXPECT_EQ(WindowTooltip(countdown), "Restart tomorrow at 00:10 — right-click for the menu");
    EXPECT_EQ(clock.readings, readings) << "a tick reads no clock";

    countdown.PauseToggle();
    EXPECT_EQ(WindowTooltip(countdown), "Paused — right-click for the menu");
    clock.Set(0, 30, 15);
    countdown.PauseToggle();  // 18:30 left, and past midnight: today's now
    EXPECT_EQ(WindowTooltip(countdown), "Restart at 00:48 — right-click for the menu");

    clock.Set(1, 0, 0);
    countdown.SetChoice(PowerAction::Logoff);
    EXPECT_EQ(WindowTooltip(countdown), "Log off at 00:48 — right-click for the menu") << "same end";
    EXPECT_EQ(observer.choices, 2);
    countdown.SetChoice(PowerAction::Logoff);
    EXPECT_EQ(observer.choices, 2) << "no change, nothing to follow";

    ASSERT_TRUE(countdown.StartCountdown(1, 0));
    EXPECT_EQ(WindowTooltip(countdown), "Log off at 02:00 — right-click for the menu") << "re-armed";
    ASSERT_TRUE(countdown.Snooze());
    EXPECT_EQ(WindowTooltip(countdown), "Log off at 02:15 — right-click for the menu") << "15 more minutes";
    countdown.PauseToggle();
    ASSERT_TRUE(countdown.Snooze());
    EXPECT_EQ(WindowTooltip(countdown), "Paused — right-click for the menu");
    countdown.PauseToggle();
    EXPECT_EQ(WindowTooltip(countdown), "Log off at 02:30 — right-click for the menu") << "resumed, 1:30 left";

    power.hold = true;
    ASSERT_TRUE(countdown.StartCountdown(0, 1));
    Tick(61);
    ASSERT_EQ(countdown.State(), CountdownState::Requesting);
    EXPECT_EQ(WindowTooltip(countdown), "Right-click for the menu");
    power.Answer(PowerResult::Success());
    ASSERT_EQ(countdown.State(), CountdownState::Expired);
    EXPECT_EQ(WindowTooltip(countdown), "Right-click for the menu");
}

TEST_F(ClockCountdownTest, TooltipInEachLanguageWithEachActionsWord)
{
    clock.Set(23, 20, 0);
    const struct {
        PowerAction action;
        const char* english;
        const char* chinese;
    } cases[] = {
        {PowerAction::Shutdown, "Shut down at 23:40 — right-click for the menu", "将于 23:40 关机 — 右击窗口打开菜单"},
        {PowerAction::Reboot, "Restart at 23:40 — right-click for the menu", "将于 23:40 重新启动 — 右击窗口打开菜单"},
        {PowerAction::PowerOff, "Power off at 23:40 — right-click for the menu",
         "将于 23:40 关闭电源 — 右击窗口打开菜单"},
        {PowerAction::Logoff, "Log off at 23:40 — right-click for the menu", "将于 23:40 注销 — 右击窗口打开菜单"},
    };
    ASSERT_TRUE(countdown.StartCountdown(0, 20));
    for (const auto& c : cases) {
        countdown.SetChoice(c.action);
        EXPECT_EQ(WindowTooltip(countdown), c.english);
        const LanguageScope chinese("zh_CN");
        EXPECT_EQ(WindowTooltip(countdown), c.chinese);
    }
    countdown.PauseToggle();
    const LanguageScope chinese("zh_CN");
    EXPECT_EQ(WindowTooltip(countdown), "已暂停 — 右击窗口打开菜单");
}

// Past midnight the sentence says which day, each language in its order.
TEST_F(ClockCountdownTest, TooltipSaysTheDayPastMidnight)
{
    clock.Set(10, 0, 0);
    const struct {
        int hours, minutes;
        const char* english;
        const char* chinese;
    } cases[] = {
        {13, 59, "Shut down at 23:59 — right-click for the menu", "将于 23:59 关机 — 右击窗口打开菜单"},
        {14, 0, "Shut down tomorrow at 00:00 — right-click for the menu", "将于明天 00:00 关机 — 右击窗口打开菜单"},
        {25, 0, "Shut down tomorrow at 11:00 — right-click for the menu", "将于明天 11:00 关机 — 右击窗口打开菜单"},
        {99, 59, "Shut down in 4 days at 13:59 — right-click for the menu",
         "将于 4 天后 13:59 关机 — 右击窗口打开菜单"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(countdown.StartCountdown(c.hours, c.minutes));
        EXPECT_EQ(WindowTooltip(countdown), c.english);
        const LanguageScope chinese("zh_CN");
        EXPECT_EQ(WindowTooltip(countdown), c.chinese);
    }
}

// Read without a clock, a clock time only chooses: nothing is read or armed.
TEST(ClocklessCountdownTest, JudgesAClockTimeButDoesNotArm)
{
    RecordingPower power;
    Countdown countdown(power);
    const testing_support::Started out = testing_support::StartWith(countdown, {"log", "23:30"});
    EXPECT_FALSE(out.armed);
    EXPECT_EQ(out.diagnostic, "");
    EXPECT_EQ(countdown.Choice(), PowerAction::Logoff);
    ASSERT_TRUE(countdown.StartCountdown(0, 5));
    EXPECT_EQ(countdown.EndShown(), "");
    EXPECT_EQ(WindowTooltip(countdown), std::string(kMainWindowTooltip));
}

}  // namespace
}  // namespace offtide
