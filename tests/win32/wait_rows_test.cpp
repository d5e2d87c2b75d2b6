// The set-time dialog's waits: each row arms its wait, a refused one is
// told and the dialog stays, the programs' list, the rows' fields, and the
// row the dialog opens on. An executable of its own. Workaround: with these
// in win32_ui_tests, MinGW GCC 12's LTO link of it (one partition, see
// cmake/mingw-i686.cmake) stops with "lto1: error: two or more sections
// for .gnu.lto_..." on symbols these files do not touch, as reported for
// large MinGW LTO links elsewhere (no GCC bug number found). Can go back
// once that link takes them.
#include "ui_fixture.h"

#include "captions.h"
#include "trigger_rules.h"

#include <algorithm>

namespace offtide::win32::testing_support {
namespace {

// The row's radio button and its field.
struct Row {
    int radio;
    int field;
};
constexpr Row kProgramRow{IDC_SETTIME_FIRST_WAIT + 0, IDC_SETTIME_PROGRAM};
constexpr Row kQuietRow{IDC_SETTIME_FIRST_WAIT + 1, IDC_SETTIME_QUIET};
constexpr Row kAwayRow{IDC_SETTIME_FIRST_WAIT + 2, IDC_SETTIME_AWAY};

class WaitTest : public UiTest {
protected:
    // Checks the row as a click does, and types into its field.
    void Choose(const Row& row, const wchar_t* text)
    {
        SendMessageW(Item(TimeDialog(), row.radio), BM_CLICK, 0, 0);
        SetWindowTextW(Item(TimeDialog(), row.field), text);
    }
    bool Checked(int id) { return IsDlgButtonChecked(TimeDialog(), id) == BST_CHECKED; }
    std::vector<std::wstring> ListItems()
    {
        const HWND box = Item(TimeDialog(), IDC_SETTIME_PROGRAM);
        std::vector<std::wstring> items;
        const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    }
};

struct WaitCase {
    const char* name;
    Row row;
    const wchar_t* typed;
    TriggerRequest armed;
};

class DialogWaits : public WaitTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DialogWaits, RowArmsItsWaitAndHides)
{
    const WaitCase& c = GetParam();
    programs.running = {{4242, "make"}, {4300, "ffmpeg"}};
    Start({"shut", "0", "5"});  // a time counting: the wait takes its place
    Menu(IDM_SETTIME);
    Choose(c.row, c.typed);
    EXPECT_TRUE(Key(TimeDialog(), Item(TimeDialog(), c.row.field), VK_RETURN));

    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Model().State(), CountdownState::Waiting);
    ASSERT_TRUE(Model().Trigger());
    EXPECT_EQ(*Model().Trigger(), c.armed);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogWaits, ::testing::Values(
    WaitCase{"ProgramByName", kProgramRow, L"ffmpeg", {TriggerKind::After, 0, 0, "ffmpeg"}},
    WaitCase{"ProgramByNumber", kProgramRow, L"4242", {TriggerKind::After, 0, 4242, ""}},
    WaitCase{"Quiet", kQuietRow, L"15", {TriggerKind::Quiet, 15, 0, ""}},
    WaitCase{"AwayLargest", kAwayRow, L"5999", {TriggerKind::Away, 5999, 0, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    Row row;
    const wchar_t* typed;
    // The core's sentence, in the program's language: its text and words.
    offtide::Text text;
    const char* words[2];
};

class DialogRefusesWait : public WaitTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DialogRefusesWait, SaysWhyAndStaysOpenAsTyped)
{
    const RefusalCase& c = GetParam();
    programs.running = {{4242, "make"}};
    Start({"shut", "0", "5"});
    Tick(2);
    Menu(IDM_SETTIME);
    Choose(c.row, c.typed);
    Click(TimeDialog(), IDC_SETTIME_OK);

    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string refusal =
        c.words[1] ? Format(c.text, {c.words[0], c.words[1]}) : Format(c.text, {c.words[0]});
    EXPECT_EQ(messages.shown[0].message.text, refusal);
    EXPECT_EQ(messages.shown[0].owner, TimeDialog());
    EXPECT_TRUE(IsWindowVisible(TimeDialog()));
    EXPECT_TRUE(Checked(c.row.radio));
    EXPECT_EQ(Text(Item(TimeDialog(), c.row.field)), c.typed);
    // The time counts on untouched.
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_FALSE(Model().Trigger());
    EXPECT_EQ(Model().SecondsLeft(), 5 * 60 - 2);
}

// The core's sentences, in the program's language.
INSTANTIATE_TEST_SUITE_P(Refusals, DialogRefusesWait, ::testing::Values(
    RefusalCase{"NoSuchProgram", kProgramRow, L"nosuch", kNoSuchProgram, {"nosuch", nullptr}},
    RefusalCase{"NoSuchProcess", kProgramRow, L"77", kNoSuchProcess, {"77", nullptr}},
    RefusalCase{"ZeroQuietMinutes", kQuietRow, L"0", kTriggerMinutesRange, {"quiet", "0"}},
    RefusalCase{"AwayBeyondRange", kAwayRow, L"6000", kTriggerMinutesRange, {"away", "6000"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitTest, ListIsTheRunningProgramsOfNow)
{
    programs.running = {{10, "zsh"}, {11, "ffmpeg"}, {12, "bash"}, {13, "ffmpeg"}};
    Start();
    Menu(IDM_SETTIME);
    EXPECT_EQ(ListItems(), (std::vector<std::wstring>{L"bash", L"ffmpeg", L"zsh"}));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_PROGRAM)), L"");
    Choose(kProgramRow, L"ffmpeg");
    Click(TimeDialog(), IDC_SETTIME_OK);
    ASSERT_EQ(Model().State(), CountdownState::Waiting);

    // One more starts, one ends: the list of now, the chosen on top.
    programs.running.erase(10);
    programs.running[14] = "make";
    Menu(IDM_SETTIME);
    EXPECT_EQ(ListItems(), (std::vector<std::wstring>{L"ffmpeg", L"bash", L"make"}));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_PROGRAM)), L"ffmpeg");
    EXPECT_TRUE(Checked(kProgramRow.radio));

    // Typed but not confirmed: kept over a refresh.
    SetWindowTextW(Item(TimeDialog(), IDC_SETTIME_PROGRAM), L"rsync");
    Click(TimeDialog(), IDC_SETTIME_CANCEL);
    programs.running[15] = "cp";
    Menu(IDM_SETTIME);
    EXPECT_EQ(ListItems(), (std::vector<std::wstring>{L"ffmpeg", L"bash", L"cp", L"make"}));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_PROGRAM)), L"rsync");
}

TEST_F(WaitTest, OnlyTheCheckedRowTakesInput)
{
    Start();
    Menu(IDM_SETTIME);
    const int fields[] = {IDC_SETTIME_HOURS, IDC_SETTIME_MINUTES, IDC_SETTIME_PROGRAM, IDC_SETTIME_QUIET,
                          IDC_SETTIME_AWAY};
    const struct {
        int radio;
        std::vector<int> enabled;
    } rows[] = {
        {kProgramRow.radio, {IDC_SETTIME_PROGRAM}},
        {kQuietRow.radio, {IDC_SETTIME_QUIET}},
        {kAwayRow.radio, {IDC_SETTIME_AWAY}},
        {IDC_SETTIME_TIME_RADIO, {IDC_SETTIME_HOURS, IDC_SETTIME_MINUTES}},
    };
    // Opened without a wait: after a time, as it always was.
    EXPECT_TRUE(Checked(IDC_SETTIME_TIME_RADIO));
    for (const auto& row : rows) {
        SendMessageW(Item(TimeDialog(), row.radio), BM_CLICK, 0, 0);
        for (int field : fields) {
            const bool enabled = std::find(row.enabled.begin(), row.enabled.end(), field) != row.enabled.end();
            EXPECT_EQ(IsWindowEnabled(Item(TimeDialog(), field)) != 0, enabled) << row.radio << " " << field;
        }
        for (int radio : {IDC_SETTIME_TIME_RADIO, kProgramRow.radio, kQuietRow.radio, kAwayRow.radio})
            EXPECT_EQ(Checked(radio), radio == row.radio) << row.radio;
        EXPECT_EQ(CheckedRadio(), 0);  // the actions are another group
    }
}

TEST_F(WaitTest, OpensOnTheArmedWaitElseAsLeft)
{
    Start();
    // Left on a row without OK: it opens on that row as it was left.
    Menu(IDM_SETTIME);
    Choose(kAwayRow, L"7");
    Click(TimeDialog(), IDC_SETTIME_CANCEL);
    Menu(IDM_SETTIME);
    EXPECT_TRUE(Checked(kAwayRow.radio));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_AWAY)), L"7");
    Click(TimeDialog(), IDC_SETTIME_CANCEL);

    // A wait armed meanwhile (a command line handed over) opens on its row
    // with its value, and OK arms the same again.
    ASSERT_TRUE(Model().StartTrigger({TriggerKind::Quiet, 20, 0, ""}));
    Menu(IDM_SETTIME);
    EXPECT_TRUE(Checked(kQuietRow.radio));
    EXPECT_FALSE(Checked(kAwayRow.radio));
    EXPECT_EQ(Text(Item(TimeDialog(), IDC_SETTIME_QUIET)), L"20");
    EXPECT_TRUE(IsWindowEnabled(Item(TimeDialog(), IDC_SETTIME_QUIET)));
    EXPECT_FALSE(IsWindowEnabled(Item(TimeDialog(), IDC_SETTIME_AWAY)));
    EXPECT_TRUE(Key(TimeDialog(), Item(TimeDialog(), IDC_SETTIME_OK), VK_RETURN));
    EXPECT_FALSE(IsWindowVisible(TimeDialog()));
    EXPECT_EQ(*Model().Trigger(), (TriggerRequest{TriggerKind::Quiet, 20, 0, ""}));

    // Back to a time: the time row arms as before.
    Menu(IDM_SETTIME);
    SendMessageW(Item(TimeDialog(), IDC_SETTIME_TIME_RADIO), BM_CLICK, 0, 0);
    SetEdits(L"", L"3");
    Click(TimeDialog(), IDC_SETTIME_OK);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_FALSE(Model().Trigger());
    EXPECT_EQ(Model().SecondsLeft(), 180);
}

}  // namespace
}  // namespace offtide::win32::testing_support
