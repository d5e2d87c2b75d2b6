// MainWindow: the menu across the countdown's states, the timer, the displays'
// pixels, the background, the right-click menu, the ways out and the tooltip.
#include "ui_fixture.h"

#include "bmp.h"
#include "core/test_boot_clock.h"
#include "language_scope.h"

#include "lcd.h"

#include <commctrl.h>

#include <fstream>
#include <optional>
#include <sstream>


namespace offtide::win32::testing_support {
namespace {

using Args = std::vector<std::string>;

// Builds the expected value by hand, apart from the window's model. The tests render it and
// compare the picture with what the window has drawn.
ClockDisplay ClockAt(int hours, int minutes)
{
    ClockDisplay clock;
    clock.SetHours(hours);
    clock.SetMinutes(minutes);
    return clock;
}

SecondsDisplay NumAt(int value)
{
    SecondsDisplay num;
    num.SetValue(value);
    return num;
}

// The layout's colours in the form a capture's pixels have, so that they compare directly with
// what At() returns.
constexpr std::uint32_t kLit = ColourOf(kDigitColour);
constexpr std::uint32_t kGhost = ColourOf(kUnlitSegmentColour);
constexpr std::uint32_t kBlack = ColourOf(kLcdGroundColour);

// The capture must be the core's pixels, 1:1 and the right way up.
void ExpectShows(HWND view, const Pixmap& pixmap)
{
    const Capture shot = PrintClient(view);
    const Capture expected = AsCaptured(pixmap);
    // A failed ASSERT leaves only this function and the calling test goes on. It is needed before
    // the loop, which uses the capture's size to read both pictures.
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    int wrong = 0;
    // The increment is reached only for a pixel that differs, so wrong counts them all while only
    // the first five are printed. With 200 wrong pixels the log holds five of them and the last
    // check reports 200.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) != expected.At(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.At(x, y)
                              << ", expected " << expected.At(x, y);
    EXPECT_EQ(wrong, 0);
}

// ---- The pause item and the timer across Idle / Running / Paused / Expired ----------

struct Step {
    enum Kind { Pause, Tick } kind;
    // One unless given, so {Step::Pause} is a single press and {Step::Tick, 61} is 61 timer
    // events.
    int times = 1;
};

// One row of the table: a command line, the steps taken after the start, and what must hold after
// the last of them. The fields greyed and checked are about the pause item, timer is whether the
// tick timer is set, and requests is the total since the start.
struct StateCase {
    const char* name;
    Args args;
    std::vector<Step> steps;
    CountdownState state;
    bool greyed;
    bool checked;
    bool snoozeGreyed;  // "15 more minutes"
    bool timer;
    std::size_t requests;
    bool holdAnswer = false;  // the request's answer has not come yet
};

class MenuStates : public UiTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(MenuStates, PauseItemAndTimerFollowTheCountdown)
{
    const StateCase& c = GetParam();
    // Set before the steps, because the 61st event makes the request and the answer comes within
    // it unless held. Without the hold the state would already be Expired, never seen as
    // Requesting.
    power.hold = c.holdAnswer;
    Start(c.args);
    for (const Step& step : c.steps)
        for (int i = 0; i < step.times; ++i)
            step.kind == Step::Pause ? Menu(IDM_PAUSE) : Tick();
    EXPECT_EQ(Model().State(), c.state);
    const UINT state = PauseItemState();
    EXPECT_EQ((state & MF_GRAYED) != 0, c.greyed);
    EXPECT_EQ((state & MF_CHECKED) != 0, c.checked);
    EXPECT_EQ((SnoozeItemState() & MF_GRAYED) != 0, c.snoozeGreyed);
    // The snooze item is an action and not a switch, so it carries no check mark in whichever
    // state the steps end.
    EXPECT_FALSE(SnoozeItemState() & MF_CHECKED);
    EXPECT_EQ(power.requests.size(), c.requests);
    EXPECT_EQ(TickTimerIsSetThenKill(), c.timer);
}

// Zero hours and one minute, that is 60 seconds. Sixty events bring the count to zero and the 61st
// makes the request, hence the 61 in the rows below.
const Args kOneMinute{"shut", "0", "1"};

// The two menu items differ after expiry: pause stays enabled, as it is the way to try again,
// while snooze is greyed. Pausing and resuming then leaves the count at zero, so a single further
// event makes request number two. While a request waits both items are greyed, and neither a pause
// nor stray events may change the state or add a request.
INSTANTIATE_TEST_SUITE_P(Lifetime, MenuStates, ::testing::Values(
    StateCase{"Idle", {}, {}, CountdownState::Idle, true, false, true, false, 0},
    StateCase{"IdleUnknownKeyword", {"Shut", "0", "5"}, {}, CountdownState::Idle, true, false, true, false, 0},
    StateCase{"IdleOutOfRange", {"shut", "100", "0"}, {}, CountdownState::Idle, true, false, true, false, 0},
    StateCase{"PauseIgnoredWhileIdle", {}, {{Step::Pause}}, CountdownState::Idle, true, false, true, false, 0},
    StateCase{"Running", kOneMinute, {}, CountdownState::Running, false, false, false, true, 0},
    StateCase{"Paused", kOneMinute, {{Step::Tick, 5}, {Step::Pause}}, CountdownState::Paused, false, true, false, false, 0},
    StateCase{"Resumed", kOneMinute, {{Step::Pause, 2}}, CountdownState::Running, false, false, false, true, 0},
    StateCase{"Expired", kOneMinute, {{Step::Tick, 61}}, CountdownState::Expired, false, false, true, false, 1},
    StateCase{"PausedAfterExpiry", kOneMinute, {{Step::Tick, 61}, {Step::Pause}}, CountdownState::Paused, false, true,
              false, false, 1},
    StateCase{"ResumedAfterExpiryFiresAgain", kOneMinute, {{Step::Tick, 61}, {Step::Pause, 2}, {Step::Tick}},
              CountdownState::Expired, false, false, true, false, 2},
    StateCase{"Requesting", kOneMinute, {{Step::Tick, 61}}, CountdownState::Requesting, true, false, true, false, 1, true},
    StateCase{"PauseIgnoredWhileRequesting", kOneMinute, {{Step::Tick, 61}, {Step::Pause}, {Step::Tick, 3}},
              CountdownState::Requesting, true, false, true, false, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, PopupMenuItemsInOrderWithTheirBlanks)
{
    Start();
    const HMENU menu = app_->Main().Menu();
    struct Item {
        UINT id;
        const wchar_t* caption;  // nullptr: separator
    };
    // The blanks at the end belong to the expected captions, since the whole strings are compared:
    // three after the first, one after 关于 and 暂停, none after the other two.
    const Item items[] = {{IDM_SETTIME, L"设定   "}, {0, nullptr}, {IDM_ABOUT, L"关于 "}, {0, nullptr},
                          {IDM_PAUSE, L"暂停 "},   {IDM_SNOOZE, L"延后 15 分钟"}, {0, nullptr},
                          {IDM_EXIT, L"退出"}};
    // Stops here if the count differs, as the loop below pairs the items by position and would
    // otherwise report every shifted one.
    ASSERT_EQ(GetMenuItemCount(menu), int(std::size(items)));
    for (int i = 0; i < int(std::size(items)); ++i) {
        SCOPED_TRACE(i);
        if (!items[i].caption) {
            // Separators are looked up by position because they have no identifier of their own to
            // be found by.
            EXPECT_TRUE(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR);
            continue;
        }
        EXPECT_EQ(GetMenuItemID(menu, i), items[i].id);
        wchar_t text[64] = {};
        GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), items[i].caption);
    }
}

// ---- The displays ---------------------------------------------------------

TEST_F(UiTest, CommandLineTimeIsOnTheDisplaysBeforeTheFirstEvent)
{
    // No event is sent before the check, so the displays must already have been filled by the
    // start itself.
    Start({"shut", "1", "30"});
    ExpectShows(Item(Main(), IDC_MAIN_CLOCK), RenderClock(ClockAt(1, 30)));
    ExpectShows(Item(Main(), IDC_MAIN_SECONDS), RenderSeconds(NumAt(0)));
}

TEST_F(UiTest, DisplayCellsAreLitGhostOrBlackWhereTheLayoutSays)
{
    Start({"shut", "1", "30"});  // 01:30 and 00
    const Capture clock = PrintClient(Item(Main(), IDC_MAIN_CLOCK));
    // Cells at x = 3, 18 (hours), 33 (colon), 41, 56 (minutes), y = 1.
    EXPECT_EQ(clock.At(3 + 6, 1), kLit) << "top of the hours' 0";
    // A cell's corner plus an offset inside it gives the client point: 18 + 12 and 1 + 6 is the
    // pixel at 30,7.
    EXPECT_EQ(clock.At(18 + 12, 1 + 6), kLit) << "upper right of the 1";
    EXPECT_NE(clock.At(18 + 6, 1), kLit) << "top of the 1 is unlit";
    EXPECT_EQ(clock.At(56 + 6, 1 + 23), kLit) << "bottom of the minutes' 0";
    EXPECT_EQ(clock.At(2, 12), kBlack) << "left of the first cell";
    EXPECT_EQ(clock.At(16, 12), kBlack) << "between the hour cells";
    // The colon: two lit dots in a 6-wide cell, nothing lit between them.
    int colonLit = 0;
    for (int y = 1; y < 25; ++y)
        for (int x = 33; x < 39; ++x)
            colonLit += clock.At(x, y) == kLit;
    EXPECT_GT(colonLit, 0);
    EXPECT_NE(clock.At(35, 13), kLit);
    // The middle bar of the hours' 0 is a dotted ghost: ghost and black, never lit.
    int ghost = 0, black = 0, lit = 0;
    // Nine pixels, x = 5 to 13 in row 12, which keeps clear of the upright segments at both sides
    // of the cell. Both colours must turn up, so neither a solid bar nor an empty one passes.
    for (int x = 3 + 2; x < 3 + 11; ++x) {
        const auto p = clock.At(x, 1 + 11);
        ghost += p == kGhost;
        black += p == kBlack;
        lit += p == kLit;
    }
    EXPECT_GT(ghost, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(lit, 0);

    // The seconds' cells at x = 4 and 13, y = 2: 00 after the start.
    const Capture num = PrintClient(Item(Main(), IDC_MAIN_SECONDS));
    EXPECT_EQ(num.At(4 + 3, 2), kLit) << "top of the tens' 0";
    EXPECT_EQ(num.At(13 + 3, 2 + 12), kLit) << "bottom of the units' 0";
    EXPECT_EQ(num.At(11, 8), kBlack) << "between the cells";
}

// Follows one minute through its edges: the first event shows 0:00 and 59, the 60th shows zero
// without asking, and only the 61st asks.
TEST_F(UiTest, EachEventRepaintsAndThe61stAsksOnce)
{
    Start({"reboot", "0", "1"});
    const HWND clock = Item(Main(), IDC_MAIN_CLOCK);
    const HWND num = Item(Main(), IDC_MAIN_SECONDS);
    Tick();
    ExpectShows(clock, RenderClock(ClockAt(0, 0)));
    ExpectShows(num, RenderSeconds(NumAt(59)));
    Tick(59);
    ExpectShows(num, RenderSeconds(NumAt(0)));
    EXPECT_TRUE(power.requests.empty());
    Tick();
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Reboot});
    Tick(5);  // the timer is off, and a stray event changes nothing
    EXPECT_EQ(power.requests.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

class Woken : public UiTest {
protected:
    // The timer's event, ms on the boot clock after the last.
    void EventAfter(std::int64_t ms)
    {
        boot.now += ms;
        Tick();
    }
    offtide::testing_support::TestBootClock boot;
};

// The window follows the clock through a sleep: the next event shows the
// time left, and one past the end brings the last minute, not the request.
TEST_F(Woken, TheWindowCatchesUpAndPastTheEndWarnsInsteadOfAsking)
{
    Start({"reboot", "0", "3"});
    Model().SetBootClock(&boot);
    const HWND clock = Item(Main(), IDC_MAIN_CLOCK);
    const HWND num = Item(Main(), IDC_MAIN_SECONDS);
    EventAfter(1000);
    EventAfter(91'000);
    ExpectShows(clock, RenderClock(ClockAt(0, 1)));
    ExpectShows(num, RenderSeconds(NumAt(28)));
    EXPECT_FALSE(GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(notify.calls.empty());

    EventAfter(600'000);
    ExpectShows(clock, RenderClock(ClockAt(0, 1)));
    ExpectShows(num, RenderSeconds(NumAt(0)));
    EXPECT_TRUE(GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "the last minute's warning";
    ASSERT_FALSE(notify.calls.empty());
    EXPECT_EQ(notify.calls.front().message, DWORD(NIM_ADD));
    EXPECT_TRUE(power.requests.empty());
    for (int i = 0; i < 60; ++i)
        EventAfter(1000);
    EXPECT_TRUE(power.requests.empty());
    EventAfter(1000);
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Reboot});
}

TEST_F(UiTest, RefusedRequestIsShownAndTheWindowStaysExpired)
{
    // The sentence's rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    // Set before the 61st event, since this answer is given as soon as the request is made.
    power.answer = PowerResult::Failure("Access is denied.", "Windows error 5");
    Start({"reboot", "0", "1"});
    Tick(61);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].message.text, "Could not restart: Access is denied.");
    EXPECT_EQ(messages.shown[0].message.details, "Windows error 5");
    EXPECT_EQ(messages.shown[0].owner, Main());
    EXPECT_EQ(Model().State(), CountdownState::Expired);
    EXPECT_TRUE(IsWindow(Main()));
    ExpectShows(Item(Main(), IDC_MAIN_CLOCK), RenderClock(ClockAt(0, 0)));
    ExpectShows(Item(Main(), IDC_MAIN_SECONDS), RenderSeconds(NumAt(0)));

    // Retried through pause and resume: one more request, one more message.
    Menu(IDM_PAUSE);
    Menu(IDM_PAUSE);
    // One event is enough this time: the count resumes at zero, so the next event is already the
    // one past it.
    Tick();
    EXPECT_EQ(power.requests.size(), 2u);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

// ---- A command line that is not used ------------------------------------

struct StartupCase {
    const char* name;
    Args args;
    bool told;  // a message window says why
};

class StartupMessage : public UiTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupMessage, ShownBesideTheRunningWindowOrNotAtAll)
{
    Start(GetParam().args);
    // Must stop the test on a mismatch, because the lines below read the first message.
    ASSERT_EQ(messages.shown.size(), GetParam().told ? 1u : 0u);
    if (GetParam().told) {
        EXPECT_EQ(messages.shown[0].owner, Main());
        EXPECT_FALSE(messages.shown[0].message.text.empty());
    }
    EXPECT_TRUE(IsWindowVisible(Main()));
    // The message must not disable its owner as a modal box would; the countdown window stays
    // usable beside it.
    EXPECT_TRUE(IsWindowEnabled(Main()));
}

INSTANTIATE_TEST_SUITE_P(Lines, StartupMessage, ::testing::Values(
    StartupCase{"Bare", {}, false},
    StartupCase{"KeywordZeroZero", {"shut", "0", "0"}, false},
    StartupCase{"Valid", {"shut", "0", "5"}, false},
    StartupCase{"WrongCount", {"shut"}, true},
    StartupCase{"BadClockTime", {"shut", "5"}, true},
    StartupCase{"ClockTime", {"shut", "23:30"}, false},
    StartupCase{"UnknownKeyword", {"Shut", "0", "5"}, true},
    StartupCase{"OutOfRange", {"shut", "100", "0"}, true},
    StartupCase{"AfterNoSuchProgram", {"reboot", "after", "nothing"}, true},
    StartupCase{"AfterNoSuchProcess", {"reboot", "after", "4242"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- While the request waits for its answer ------------------------------

class Waiting : public UiTest {
protected:
    // Leaves each test below with one request made and not yet answered. The hold has to come
    // before the events, and a failed ASSERT in SetUp keeps the test's body from running in the
    // wrong state.
    void SetUp() override
    {
        power.hold = true;
        Start({"reboot", "0", "1"});
        Tick(61);
        ASSERT_EQ(Model().State(), CountdownState::Requesting);
    }
};

TEST_F(Waiting, DisplaysShowZeroAndALateFailureIsShown)
{
    // The sentence's rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    ExpectShows(Item(Main(), IDC_MAIN_CLOCK), RenderClock(ClockAt(0, 0)));
    ExpectShows(Item(Main(), IDC_MAIN_SECONDS), RenderSeconds(NumAt(0)));
    power.Answer(PowerResult::Failure("Interactive authentication required."));
    EXPECT_EQ(Model().State(), CountdownState::Expired);
    // The item was greyed while the request waited, so the late answer must also refresh the menu
    // and not only the state.
    EXPECT_EQ(PauseItemState() & MF_GRAYED, 0u) << "the menu follows the answer";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].message.text, "Could not restart: Interactive authentication required.");
}

// The pause item is out of reach while a request waits, but setting a new time is not: two minutes
// are entered and the countdown runs again, with the first request still unanswered.
TEST_F(Waiting, TheDialogArmsANewCountdown)
{
    Menu(IDM_SETTIME);
    SetEdits(L"0", L"2");
    Click(TimeDialog(), IDC_SETTIME_OK);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    // The old answer, a success, leaves the new countdown alone.
    power.Answer(PowerResult::Success());
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(TickTimerIsSetThenKill());
}

TEST_F(Waiting, ExitEndsAtOnceWithoutASecondRequest)
{
    const HWND mainWindow = Main();
    Menu(IDM_EXIT);
    EXPECT_FALSE(IsWindow(mainWindow));
    // The one request is the one from SetUp; leaving adds none.
    EXPECT_EQ(power.requests.size(), 1u);
    power.Answer(PowerResult::Failure("late"));  // after the window: dropped quietly
    EXPECT_TRUE(messages.shown.empty());
}

// ---- The window itself ----------------------------------------------------

TEST_F(UiTest, BackgroundIsUnscaledAtTheTopLeftOnSilver)
{
    Start();
    const Capture shot = PrintClient(Main());
    ASSERT_EQ(shot.width, layout::kMainClient.width);
    ASSERT_EQ(shot.height, layout::kMainClient.height);
    constexpr std::uint32_t silver = layout::kBackgroundColour;
    // The picture's colours (white, 191 and 127 grey, black) are never silver.
    int silverInside = 0, notSilverOutside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            // The picture is 151 by 99, so x runs to 150 and y to 98. A stretched or shifted
            // picture would leave silver inside this area or other colours outside it, and either
            // count would show it.
            const bool inside = x < 151 && y < 99;
            const bool isSilver = shot.At(x, y) == silver;
            silverInside += inside && isSilver;
            notSilverOutside += !inside && !isSilver;
        }
    EXPECT_EQ(silverInside, 0);
    EXPECT_EQ(notSilverOutside, 0);
    EXPECT_EQ(shot.At(75, 40), 0x000000u) << "the picture's black field";
}

// Pixel for pixel the picture res/background.bmp holds, as the Linux window
// shows it, whatever form the file stores it in; silver beyond it.
TEST_F(UiTest, BackgroundShowsEveryPixelOfThePicture)
{
    // Opened as binary, because text mode on Windows turns CR LF pairs into LF and can stop at a
    // 0x1A byte, which would spoil the picture's data.
    std::ifstream file(OFFTIDE_RES_DIR "/background.bmp", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const auto picture = DecodeBmp(bytes.str());
    ASSERT_TRUE(picture);
    // Starts as silver all over; the loop then lays the picture over the top left corner, so the
    // rest is checked as background.
    Pixmap expected(layout::kMainClient.width, layout::kMainClient.height, layout::kBackgroundColour);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            expected.Set(x, y, picture->At(x, y));
    Start();
    ExpectShows(Main(), expected);
}

TEST_F(UiTest, TimeLeftLabelIsYellowOnBlack)
{
    Start();
    const Capture shot = PrintClient(Item(Main(), IDC_MAIN_TIMELEFT));
    int yellow = 0, other = 0;
    for (auto p : shot.pixels) {
        const unsigned r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Pixels are 0x00RRGGBB. Yellow blended with black keeps red equal to green and blue at
        // zero: 0xFFFF00 and 0x909000 count as yellow, 0x404000 is accepted but not counted.
        // Coloured fringes from subpixel smoothing would land in other.
        if (r == g && b == 0)  // yellow, black, or a blend of the two
            yellow += r > 0x80;
        else
            ++other;
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(yellow, 20) << "no text drawn";
    EXPECT_EQ(shot.At(shot.width - 1, shot.height - 1), 0x000000u);
}

// Fixedsys has no Chinese glyphs outside a Chinese Windows; the caption must
// not come out as boxes.
TEST_F(UiTest, TimeLeftFontHasTheCaptionsGlyphs)
{
    Start();
    const HWND label = Item(Main(), IDC_MAIN_TIMELEFT);
    HDC dc = GetDC(label);
    // A device context from GetDC starts with the system font, so the label's own font must be
    // selected or the wrong one would be asked for its glyphs.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const std::wstring caption = L"剩余时间 :";
    std::vector<WORD> glyphs(caption.size());
    // With this flag a character the font lacks comes back as 0xFFFF. Without it the index of the
    // default glyph, the box, would be returned and look like a real one.
    const DWORD n = GetGlyphIndicesW(dc, caption.c_str(), int(caption.size()), glyphs.data(),
                                     GGI_MARK_NONEXISTING_GLYPHS);
    // Restored and released before the checks, since a failed ASSERT leaves the function at once.
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    ASSERT_EQ(n, caption.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for character " << i;
}

// A right-click anywhere (on the labels and displays too) opens the menu.
HWND g_menuOwner = nullptr;
// Globals, because a hook procedure is given no pointer of the caller's. The test sets both before
// it installs the hook.
HMENU g_menuOpened = nullptr;

void CALLBACK EndMenuAnyway(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// Sees each message sent to a window of this thread before the window does. WM_INITMENUPOPUP
// carries the menu's handle, which is noted; WM_ENTERIDLE comes once the menu is up and waits for
// input, and ending it there lets the click's call return.
LRESULT CALLBACK WatchMenu(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_menuOwner) {
        if (call->message == WM_INITMENUPOPUP)
            g_menuOpened = reinterpret_cast<HMENU>(call->wParam);
        if (call->message == WM_ENTERIDLE)
            EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct ClickCase {
    const char* name;
    POINT at;  // client point of the main window
};

class RightClick : public UiTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(RightClick, OpensTheMenu)
{
    Start({"shut", "0", "5"});
    POINT screen = GetParam().at;
    ClientToScreen(Main(), &screen);
    // Where the mouse message goes: WindowFromPoint skips what is
    // transparent to the mouse, as the real input does.
    const HWND target = WindowFromPoint(screen);
    // Another window lying over this point would take the click, so the test stops instead of
    // sending it there.
    ASSERT_TRUE(target == Main() || IsChild(Main(), target));
    // The target may be a child, and mouse messages carry points in the receiver's own client
    // area, so the point goes to the screen and back down.
    POINT local = screen;
    ScreenToClient(target, &local);

    g_menuOwner = Main();
    // Cleared for each case, or a handle left by an earlier one would pass for a menu that never
    // opened.
    g_menuOpened = nullptr;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMenu, nullptr, GetCurrentThreadId());
    // Should the menu loop never idle, end it anyway.
    const UINT_PTR guard = SetTimer(nullptr, 0, 3000, EndMenuAnyway);
    // The menu runs its own message loop inside these calls, so they return only after it has
    // closed. The hook and the guard timer must therefore be in place before, and can go right
    // after.
    SendMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(local.x, local.y));
    SendMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(local.x, local.y));
    KillTimer(nullptr, guard);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_menuOpened, app_->Main().Menu());
}

// The second point lies outside the 151 by 99 picture, on the bare silver; the last three fall on
// child windows, where the click does not reach the main window directly.
INSTANTIATE_TEST_SUITE_P(Anywhere, RightClick, ::testing::Values(
    ClickCase{"Background", {5, 5}},
    ClickCase{"SilverStrip", {158, 100}},
    ClickCase{"TimeLeftLabel", {40, 30}},
    ClickCase{"ClockDisplay", {60, 60}},
    ClickCase{"SecondsDisplay", {115, 64}}),
    [](const auto& info) { return std::string(info.param.name); });

// A left-button drag anywhere on the face moves the window once it has
// gone past the system's drag distance: from there on the system moves it
// as by a caption, with the pointer. A click, or a press that stays within
// the distance, leaves it where it is and changes nothing.
struct DragCase {
    const char* name;
    POINT at;                    // client point of the main window
    int distancesX, distancesY;  // how far, in drag distances (SM_CXDRAG, SM_CYDRAG)
    int plusX, plusY;            // and in pixels more
    bool moves;
};

class Drag : public UiTest, public ::testing::WithParamInterface<DragCase> {};

void CALLBACK LetGoAnyway(HWND, UINT, UINT_PTR id, DWORD)
{
    // Should the system's move never see the button let go, end it anyway.
    KillTimer(nullptr, id);
    PostThreadMessageW(GetCurrentThreadId(), WM_LBUTTONUP, 0, 0);
}

bool g_systemMove = false;

LRESULT CALLBACK WatchSystemMove(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_ENTERSIZEMOVE)
        g_systemMove = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_P(Drag, MovesTheWindowOnlyPastTheDragDistance)
{
    const DragCase& c = GetParam();
    Start({"shut", "0", "5"});
    RECT before{};
    GetWindowRect(Main(), &before);
    POINT from = c.at;
    ClientToScreen(Main(), &from);
    const POINT to{from.x + c.distancesX * GetSystemMetrics(SM_CXDRAG) + c.plusX,
                   from.y + c.distancesY * GetSystemMetrics(SM_CYDRAG) + c.plusY};
    // Then on, the button held: the system's move follows that. Short of
    // the distance the pointer stays until the button is let go.
    const POINT on = c.moves ? POINT{17, -11} : POINT{0, 0};
    // Where the mouse message goes, as in RightClick.
    const HWND target = WindowFromPoint(from);
    ASSERT_TRUE(target == Main() || IsChild(Main(), target));
    const auto client = [](HWND window, POINT screen) {
        ScreenToClient(window, &screen);
        return MAKELPARAM(screen.x, screen.y);
    };

    // As the input comes: queued, each at the pointer where it was made.
    SetCursorPos(from.x, from.y);
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, client(target, from));
    EXPECT_EQ(GetCapture(), Main()) << "the pointer is followed off the window too";
    SetCursorPos(to.x, to.y);
    PostMessageW(Main(), WM_MOUSEMOVE, MK_LBUTTON, client(Main(), to));  // captured: the main window's
    SetCursorPos(to.x + on.x, to.y + on.y);
    PostMessageW(Main(), WM_MOUSEMOVE, MK_LBUTTON, client(Main(), {to.x + on.x, to.y + on.y}));
    PostMessageW(Main(), WM_LBUTTONUP, 0, client(Main(), {to.x + on.x, to.y + on.y}));
    g_systemMove = false;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchSystemMove, nullptr, GetCurrentThreadId());
    const UINT_PTR guard = SetTimer(nullptr, 0, 3000, LetGoAnyway);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    KillTimer(nullptr, guard);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_systemMove, c.moves) << "handed to the system as a caption drag";

    RECT after{};
    GetWindowRect(Main(), &after);
    EXPECT_EQ(after.left - before.left, on.x);
    EXPECT_EQ(after.top - before.top, on.y);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_FALSE(IsWindowVisible(TimeDialog())) << "a click opens nothing";
}

INSTANTIATE_TEST_SUITE_P(OnTheFace, Drag, ::testing::Values(
    DragCase{"Click", {5, 5}, 0, 0, 0, 0, false},
    DragCase{"OnTheDragDistance", {5, 5}, 1, 1, 0, 0, false},
    DragCase{"PastItAcross", {5, 5}, 1, 0, 1, 0, true},
    DragCase{"PastItUpwards", {158, 100}, 0, -1, 0, -1, true},
    DragCase{"FromTheTimeLeftLabel", {40, 30}, 0, 0, -30, 20, true},
    DragCase{"FromTheClockDisplay", {60, 60}, 0, 0, 40, 25, true},
    DragCase{"FromTheSecondsDisplay", {115, 64}, 0, 0, 3, -60, true}),
    [](const auto& info) { return std::string(info.param.name); });

// "退出" and closing the window end the program at once, with no request.
struct ExitCase {
    const char* name;
    // Gets the main window's handle and must have ended the program when it returns, as the checks
    // follow at once.
    void (*exit)(HWND mainWindow);
};

class Exit : public UiTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Exit, EndsTheProgramWithoutARequest)
{
    Start({"shut", "0", "1"});
    Tick(3);
    // Both dialogs made (they come on first use), so they must go too.
    Menu(IDM_SETTIME);
    Menu(IDM_ABOUT);
    // The handles are taken before the exit, so that the same windows can be asked for afterwards.
    const HWND mainWindow = Main(), timeDialog = TimeDialog(), aboutBox = About();
    ASSERT_TRUE(IsWindow(timeDialog) && IsWindow(aboutBox));
    GetParam().exit(mainWindow);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_FALSE(IsWindow(timeDialog));
    EXPECT_FALSE(IsWindow(aboutBox));
    MSG msg;
    // Only WM_QUIT is looked for, and it is removed, so that it cannot end a message loop in a
    // later test on this thread.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop goes on";
    EXPECT_TRUE(power.requests.empty());
}

// Both ways are sent, not posted, so the windows are already gone when the call returns. The zero
// in the high word marks the command as coming from a menu.
INSTANTIATE_TEST_SUITE_P(Ways, Exit, ::testing::Values(
    ExitCase{"ExitItem", [](HWND mainWindow) { SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0); }},
    ExitCase{"CloseMessage", [](HWND mainWindow) { SendMessageW(mainWindow, WM_CLOSE, 0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The main window's tooltip -------------------------------------------

class Tooltip : public UiTest {
protected:
    // The tooltip's text over a tool: the window or one of its displays.
    std::wstring TextOver(HWND tool)
    {
        wchar_t text[128] = {};
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = Main();
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = text;
        SendMessageW(app_->Main().Tooltip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
        return text;
    }
    // The same over all three, or "(differs)".
    std::wstring Shown()
    {
        const std::wstring text = TextOver(Main());
        for (const HWND tool : {Item(Main(), IDC_MAIN_CLOCK), Item(Main(), IDC_MAIN_SECONDS)})
            if (TextOver(tool) != text)
                return L"(differs)";
        return text;
    }
    static SYSTEMTIME Now()
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return now;
    }
    // When the window says the action comes, seconds after a reading: the
    // clock minute in the user's format, and the day when not today.
    static std::wstring EndAfter(SYSTEMTIME reading, int seconds)
    {
        const int from = reading.wHour * 3600 + reading.wMinute * 60 + reading.wSecond + seconds;
        const int of = from % 86400;
        reading.wHour = WORD(of / 3600);
        reading.wMinute = WORD(of / 60 % 60);
        reading.wSecond = 0;
        wchar_t text[64] = {};
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &reading, nullptr, text, 64);
        const int days = from / 86400;
        const offtide::Text when = days == 0 ? kEndToday : days == 1 ? kEndTomorrow : kEndInDays;
        return Widen(Format(when, {Narrow(text), std::to_string(days)}));
    }
    // The end time named when the tooltip reads before + end + after with
    // the clock minute seconds after one of two readings (a minute may turn
    // between them); else empty.
    std::wstring EndNamed(const std::wstring& before, const std::wstring& after, SYSTEMTIME first,
                          SYSTEMTIME second, int seconds)
    {
        const std::wstring shown = Shown();
        for (const SYSTEMTIME& reading : {first, second})
            if (shown == before + EndAfter(reading, seconds) + after)
                return EndAfter(reading, seconds);
        ADD_FAILURE() << Narrow(shown);
        return {};
    }
};

TEST_F(Tooltip, NamesTheMenuOverTheDisplaysToo)
{
    Start();
    ASSERT_TRUE(app_->Main().Tooltip());
    EXPECT_EQ(SendMessageW(app_->Main().Tooltip(), TTM_GETTOOLCOUNT, 0, 0), 3);
    EXPECT_EQ(Shown(), Widen(kMainWindowTooltip));
}

// What happens at what clock time: fixed at arming and resume, not moved
// by a tick; paused it says so; a new choice in the dialog changes the word.
TEST_F(Tooltip, SaysWhatAndWhenInTheUsersClockFormat)
{
    offtide::testing_support::LanguageScope english("en");
    const std::wstring tail = L" — right-click for the menu";
    SYSTEMTIME before = Now();
    Start({"reboot", "0", "20"});
    SYSTEMTIME after = Now();
    const std::wstring armed = EndNamed(L"Restart ", tail, before, after, 20 * 60);
    Tick(3);
    EXPECT_EQ(Shown(), L"Restart " + armed + tail);

    Menu(IDM_PAUSE);
    EXPECT_EQ(Shown(), L"Paused" + tail);
    before = Now();
    Menu(IDM_PAUSE);  // 19:57 left
    after = Now();
    const std::wstring resumed = EndNamed(L"Restart ", tail, before, after, 20 * 60 - 3);

    Menu(IDM_SETTIME);
    Click(TimeDialog(), IDC_SETTIME_FIRST_ACTION + int(PowerAction::PowerOff));
    EXPECT_EQ(Shown(), L"Power off " + resumed + tail);

    Tick(20 * 60 - 3 + 1);
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::PowerOff});
    EXPECT_EQ(Shown(), L"Right-click for the menu");
}

// "offtide.exe shut 23:30": the whole minutes to the next 23:30, in
// Chinese by its own words.
TEST_F(Tooltip, ClockTimeOnTheCommandLine)
{
    offtide::testing_support::LanguageScope chinese("zh_CN");
    const struct {
        int ahead;  // minutes from now
        int minutes, minuteTurned;  // armed, and armed when a minute turns first
    } cases[] = {{90, 90, 89}, {-15, 1425, 1424}, {0, 1440, 1439}};
    for (const auto& c : cases) {
        const SYSTEMTIME now = Now();
        const int at = ((now.wHour * 60 + now.wMinute + c.ahead) % 1440 + 1440) % 1440;
        Start({"shut", std::to_string(at / 60) + ":" + (at % 60 < 10 ? "0" : "") + std::to_string(at % 60)});
        const int armed = Model().LeftHours() * 60 + Model().LeftMinutes();
        EXPECT_TRUE(armed == c.minutes || armed == c.minuteTurned) << armed;
        EXPECT_EQ(Model().LeftSeconds(), 0);
        EXPECT_TRUE(messages.shown.empty());
        SYSTEMTIME end = now;
        end.wSecond = 0;
        EXPECT_EQ(Shown(), L"将于" + EndAfter(end, c.minutes * 60) + L"关机 — 右击窗口打开菜单") << c.ahead;
        TearDown();
    }
    Start({"shut", "7:60"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].message.text, "无效的时刻“7:60”：请用 H:MM 或 HH:MM，0:00 到 23:59");
    EXPECT_EQ(Model().State(), CountdownState::Idle);
}

// ---- A wait instead of a time --------------------------------------------

ClockDisplay ClockDashes()
{
    ClockDisplay clock;
    clock.SetDashes(true);
    return clock;
}

SecondsDisplay SecondsDashes()
{
    SecondsDisplay seconds;
    seconds.SetDashes(true);
    return seconds;
}

struct WaitCase {
    const char* name;
    Args args;
    // Nothing: dashes, a program's end cannot be foreseen; else the time
    // the wait still needs.
    std::optional<ClockDisplay> clock;
    std::wstring words;  // the displays' words, and the tooltip's before its tail
    bool timer;          // only the waits that count need it
};

class Waits : public Tooltip, public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override
    {
        programs.running = {{42, "ffmpeg"}, {43, "ffmpeg"}, {77, "HandBrakeCLI"}};
    }
};

TEST_P(Waits, ShowWhatTheyWaitForInDisplaysWordsAndMenu)
{
    offtide::testing_support::LanguageScope english("en");
    const WaitCase& c = GetParam();
    Start(c.args);
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].message.text;
    EXPECT_EQ(Model().State(), CountdownState::Waiting);
    const HWND clock = Item(Main(), IDC_MAIN_CLOCK);
    const HWND seconds = Item(Main(), IDC_MAIN_SECONDS);
    ExpectShows(clock, RenderClock(c.clock.value_or(ClockDashes())));
    ExpectShows(seconds, RenderSeconds(c.clock ? NumAt(0) : SecondsDashes()));
    EXPECT_EQ(Text(clock), c.words);
    EXPECT_EQ(Text(seconds), c.words);
    EXPECT_EQ(Shown(), c.words + L" — right-click for the menu");
    // Pause stops any wait; a wait has no time to postpone.
    EXPECT_FALSE(PauseItemState() & (MF_GRAYED | MF_CHECKED));
    EXPECT_TRUE(SnoozeItemState() & MF_GRAYED);

    Menu(IDM_PAUSE);
    EXPECT_EQ(Model().State(), CountdownState::Paused);
    EXPECT_EQ(PauseItemState() & (MF_GRAYED | MF_CHECKED), UINT(MF_CHECKED));
    EXPECT_TRUE(SnoozeItemState() & MF_GRAYED);
    EXPECT_EQ(Text(clock), L"Paused: " + c.words);
    EXPECT_EQ(Shown(), L"Paused — right-click for the menu");
    ExpectShows(clock, RenderClock(c.clock.value_or(ClockDashes())));

    Menu(IDM_PAUSE);
    EXPECT_EQ(Model().State(), CountdownState::Waiting);
    EXPECT_EQ(Shown(), c.words + L" — right-click for the menu");
    EXPECT_TRUE(power.requests.empty());
    EXPECT_EQ(TickTimerIsSetThenKill(), c.timer);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Waits, ::testing::Values(
    WaitCase{"AfterName", {"reboot", "after", "HandBrakeCLI"}, std::nullopt,
             L"Restart when HandBrakeCLI has ended", false},
    WaitCase{"AfterPid", {"shut", "after", "42"}, std::nullopt, L"Shut down when ffmpeg has ended", false},
    WaitCase{"AfterEveryOneOfTheName", {"reboot", "after", "ffmpeg"}, std::nullopt,
             L"Restart when every ffmpeg has ended", false},
    WaitCase{"Quiet", {"shut", "quiet", "15"}, ClockAt(0, 15), L"Shut down after 15 quiet minutes: 15 to go", true},
    WaitCase{"Away", {"power", "away", "90"}, ClockAt(1, 30), L"Power off after 90 minutes away: 90 to go",
             true}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's end comes while the window runs its own message loop, as
// the real watch's does: the last minute begins there, shown and counted,
// and its end asks once.
FakePrograms* g_ending = nullptr;

void CALLBACK EndTheProgram(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_ending->End(77);
    PostQuitMessage(0);
}

TEST_F(Waits, TheLastMinuteBeginsWhenTheProgramEnds)
{
    offtide::testing_support::LanguageScope english("en");
    Start({"reboot", "after", "HandBrakeCLI"});
    ASSERT_EQ(Model().State(), CountdownState::Waiting);
    ASSERT_TRUE(programs.Watching());
    g_ending = &programs;
    const UINT_PTR end = SetTimer(nullptr, 0, 50, EndTheProgram);
    app_->Run(SW_SHOWNORMAL);
    g_ending = nullptr;
    KillTimer(nullptr, end);

    EXPECT_FALSE(programs.Watching());
    EXPECT_EQ(Model().State(), CountdownState::Running);
    ExpectShows(Item(Main(), IDC_MAIN_CLOCK), RenderClock(ClockAt(0, 1)));
    ExpectShows(Item(Main(), IDC_MAIN_SECONDS), RenderSeconds(NumAt(0)));
    EXPECT_EQ(Text(Item(Main(), IDC_MAIN_CLOCK)), L"Restart in 1 minute");
    EXPECT_TRUE(GetWindowLongW(Main(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "the last minute's warning";
    ASSERT_FALSE(notify.calls.empty());
    EXPECT_EQ(notify.calls.front().message, DWORD(NIM_ADD));
    EXPECT_FALSE(PauseItemState() & MF_GRAYED);
    EXPECT_FALSE(SnoozeItemState() & MF_GRAYED) << "the last minute can be put off like any";
    EXPECT_TRUE(power.requests.empty());

    Tick(60);
    EXPECT_TRUE(power.requests.empty());
    Tick();
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Reboot});
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

}  // namespace
}  // namespace offtide::win32::testing_support
