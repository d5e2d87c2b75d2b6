// SetTimeDialog: OK, cancel and close, the range message, persistence, and the
// radio choice that decides the one request at expiry.
#include "ui_fixture.h"

#include "lcd.h"


namespace offtide::win32::testing_support {
namespace {

using Args = std::vector<std::string>;

Pixmap ClockPixels(int hours, int minutes)
{
    ClockDisplay clock;
    clock.SetHours(hours);
    clock.SetMinutes(minutes);
    return RenderClock(clock);
}

// Both sides must be in a capture's form: AsCaptured clears the top byte that rendered colours
// carry and captured ones lack. The sizes are compared too, since the pixels alone do not tell 2
// by 6 from 3 by 4.
bool SamePixels(const Capture& shot, const Pixmap& expected)
{
    const Capture captured = AsCaptured(expected);
    return shot.width == captured.width && shot.height == captured.height && shot.pixels == captured.pixels;
}

struct ArmCase {
    const char* name;
    const wchar_t* hours;
    const wchar_t* minutes;
    int shownHours, shownMinutes;
};

// UiTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DialogArms : public UiTest, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(DialogArms, OkArmsRepaintsAndHides)
{
    const ArmCase& c = GetParam();
    Start({"shut", "0", "5"});
    // Moves the old countdown off its starting time, so what the clock shows after OK can only
    // come from the dialog.
    Tick(3);
    Menu(IDM_PAUSE);  // a paused countdown is replaced and runs again
    Menu(IDM_SETTIME);
    SetEdits(c.hours, c.minutes);
    Click(TimeDialog(), IDC_SETTIME_OK);

    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Model().State(), CountdownState::Running);
    // Both bits clear means the item can be chosen and carries no tick, so the earlier pause is
    // gone from the menu as well as from the model.
    EXPECT_EQ(PauseItemState() & (MF_GRAYED | MF_CHECKED), 0u);
    EXPECT_TRUE(SamePixels(PrintClient(Item(Main(), IDC_MAIN_CLOCK)),
                           ClockPixels(c.shownHours, c.shownMinutes)));
    // Reopened, the dialog shows what was typed.
    Menu(IDM_SETTIME);
    // The texts stay as typed even where the clock normalises them: for 90 minutes the hours field
    // is still empty and the minutes field still says 90, while the clock shows 1 and 30.
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_HOURS)), c.hours);
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_MINUTES)), c.minutes);
    EXPECT_TRUE(TickTimerIsSetThenKill());
}

// An empty hours field counts as 0, and 90 minutes become 1 * 60 + 30. The largest time, 99 * 60 +
// 59, is 5999 minutes.
INSTANTIATE_TEST_SUITE_P(Times, DialogArms, ::testing::Values(
    ArmCase{"HoursAndMinutes", L"1", L"30", 1, 30},
    ArmCase{"MinutesOnlyNormalised", L"", L"90", 1, 30},
    ArmCase{"Largest", L"99", L"59", 99, 59},
    ArmCase{"Smallest", L"0", L"1", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, OkWithNoTimeLeavesARunningCountdownAlone)
{
    Start({"shut", "0", "5"});
    Tick(3);  // 00:04 and 57
    Menu(IDM_SETTIME);
    // An empty field and a 0 add up to no time. That is not a range error: OK closes the dialog
    // without a message, and the old countdown keeps its 297 seconds, 4 * 60 + 57.
    SetEdits(L"", L"0");
    Click(TimeDialog(), IDC_SETTIME_OK);
    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Model().LeftMinutes(), 4);
    EXPECT_EQ(Model().LeftSeconds(), 57);
    EXPECT_TRUE(TickTimerIsSetThenKill());
}

struct RangeCase {
    const char* name;
    const wchar_t* hours;
    const wchar_t* minutes;
};

class DialogRejects : public UiTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DialogRejects, RangeMessageAndStaysOpenAsTyped)
{
    const RangeCase& c = GetParam();
    Start();
    Menu(IDM_SETTIME);
    SetEdits(c.hours, c.minutes);
    Click(TimeDialog(), IDC_SETTIME_OK);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].message.text, kRangeMessage);
    EXPECT_EQ(messages.shown[0].owner, TimeDialog());
    EXPECT_TRUE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_HOURS)), c.hours);
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_MINUTES)), c.minutes);
    EXPECT_EQ(Model().State(), CountdownState::Idle);
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

// 99 hours and 60 minutes make 6000 minutes, one more than the largest time, and are refused
// rather than carried over to 100 hours; 6000 typed as minutes alone is the same total.
// 99999999999 does not fit in 32 bits, so it must be refused and not wrap round to a time within
// range.
INSTANTIATE_TEST_SUITE_P(OutOfRange, DialogRejects, ::testing::Values(
    RangeCase{"HundredHours", L"100", L"0"},
    RangeCase{"JustOver", L"99", L"60"},
    RangeCase{"MinutesBeyondTheDisplay", L"0", L"6000"},
    RangeCase{"Negative", L"-1", L"5"},
    RangeCase{"Overflowing", L"99999999999", L"0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every way to close the dialog without OK hides it and keeps its contents.
struct CloseCase {
    const char* name;
    void (*close)(HWND timeDialog);
};

class DialogCloses : public UiTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DialogCloses, HidesAndKeepsTextsAndChoice)
{
    Start();
    Menu(IDM_SETTIME);
    SetEdits(L"1", L"30");
    // The click alone sets the model's choice, without OK. That is why PowerOff, the radio at
    // index 2, is still expected after the dialog is closed.
    SendMessageW(Item(TimeDialog(), IDC_SETTIME_FIRST_ACTION + 2), BM_CLICK, 0, 0);
    GetParam().close(TimeDialog());

    EXPECT_TRUE(IsWindow(TimeDialog()));
    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(Model().State(), CountdownState::Idle);
    EXPECT_EQ(Model().Choice(), PowerAction::PowerOff);
    Menu(IDM_SETTIME);
    EXPECT_TRUE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_HOURS)), L"1");
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_MINUTES)), L"30");
    EXPECT_EQ(CheckedRadio(), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogCloses, ::testing::Values(
    CloseCase{"Cancel", [](HWND f) {
                  // This case sends the button's command directly. The next one sends what the
                  // title bar's close button sends, and the last two go through the dialog's key
                  // handling, so the ways in differ and the outcome must not.
                  SendMessageW(f, WM_COMMAND, MAKEWPARAM(IDC_SETTIME_CANCEL, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(f, IDC_SETTIME_CANCEL)));
              }},
    CloseCase{"CloseButton", [](HWND f) { SendMessageW(f, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    CloseCase{"Escape", [](HWND f) { EXPECT_TRUE(Key(f, GetDlgItem(f, IDC_SETTIME_HOURS), VK_ESCAPE)); }},
    CloseCase{"EnterOnCancel", [](HWND f) { EXPECT_TRUE(Key(f, GetDlgItem(f, IDC_SETTIME_CANCEL), VK_RETURN)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, EnterInAFieldIsOk)
{
    Start();
    Menu(IDM_SETTIME);
    SetEdits(L"0", L"1");
    EXPECT_TRUE(Key(TimeDialog(), Item(TimeDialog(), IDC_SETTIME_MINUTES), VK_RETURN));
    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(Model().State(), CountdownState::Running);
}

TEST_F(UiTest, SetTimeWhileShownBringsTheDialogForwardAsItIs)
{
    Start();
    Menu(IDM_SETTIME);
    // A half-filled dialog shows whether the second command sets it up again: the 7 would be
    // overwritten or the focus would move.
    SetEdits(L"7", L"");
    SetFocus(Item(TimeDialog(), IDC_SETTIME_HOURS));
    Menu(IDM_SETTIME);
    EXPECT_TRUE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_HOURS)), L"7");
    EXPECT_EQ(GetFocus(), Item(TimeDialog(), IDC_SETTIME_HOURS));
}

// The radio button checked at expiry is the one request.
struct ChoiceCase {
    const char* name;
    Args args;
    int preselected;          // checked when the dialog first opens
    int click;                // radio clicked then, -1: none
    const wchar_t* okMinutes; // armed from the dialog with this, nullptr: cancelled
    PowerAction expected;
};

class ExpiryChoice : public UiTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ExpiryChoice, OneRequestForTheRadioCheckedThen)
{
    const ChoiceCase& c = GetParam();
    Start(c.args);
    Menu(IDM_SETTIME);
    EXPECT_EQ(CheckedRadio(), c.preselected);
    if (c.click >= 0)
        SendMessageW(Item(TimeDialog(), IDC_SETTIME_FIRST_ACTION + c.click), BM_CLICK, 0, 0);
    // With a time the dialog arms a new countdown; without one it is cancelled, and the countdown
    // from the arguments has to run out with the radio clicked above.
    if (c.okMinutes) {
        SetEdits(L"0", c.okMinutes);
        Click(TimeDialog(), IDC_SETTIME_OK);
    } else {
        Click(TimeDialog(), IDC_SETTIME_CANCEL);
    }
    // Each case runs for one minute, which is 60 ticks. The one beyond that must not bring a
    // second request, as the list compared below holds exactly one.
    Tick(61);
    EXPECT_EQ(power.requests, std::vector<PowerAction>{c.expected});
}

// The radios follow the order shutdown, reboot, power off, log off, sleep, hibernate, from 0 to 5.
// Arguments with the time 0 0 only preselect a radio: "log" checks 3, the click moves it to 2, and
// the minute typed in the dialog ends in PowerOff.
INSTANTIATE_TEST_SUITE_P(Choices, ExpiryChoice, ::testing::Values(
    ChoiceCase{"KeywordAlone", {"reboot", "0", "1"}, 1, -1, nullptr, PowerAction::Reboot},
    ChoiceCase{"ChangedAndCancelled", {"shut", "0", "1"}, 0, 2, nullptr, PowerAction::PowerOff},
    ChoiceCase{"KeywordThenDialog", {"log", "0", "0"}, 3, 2, L"1", PowerAction::PowerOff},
    ChoiceCase{"DialogOnly", {}, 0, 1, L"1", PowerAction::Reboot},
    ChoiceCase{"LogOff", {"shut", "0", "1"}, 0, 3, nullptr, PowerAction::Logoff},
    ChoiceCase{"Sleep", {"shut", "0", "1"}, 0, 4, nullptr, PowerAction::Sleep},
    ChoiceCase{"HibernateKeyword", {"hibernate", "0", "1"}, 5, -1, nullptr, PowerAction::Hibernate},
    ChoiceCase{"SleepKeywordThenHibernate", {"sleep", "0", "0"}, 4, 5, L"1", PowerAction::Hibernate}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace offtide::win32::testing_support
