// What the program asks of the desktop around the countdown: the sleep
// block's calls, the last minute's balloon and topmost window, one Offtide
// per session (the command line handed over and answered), the main
// window's tooltip.
#include "ui_fixture.h"

#include "language_scope.h"

#include "desktop_win32.h"
#include "single_instance.h"

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

namespace offtide::win32::testing_support {
namespace {

using Args = std::vector<std::string>;

// ---- The sleep block's system calls --------------------------------------

class RecordingSleepCalls : public SleepCalls {
public:
    HANDLE CreatePowerRequest(const std::wstring& why) override
    {
        calls.push_back("create " + Narrow(why));
        return hasRequests ? kRequest : nullptr;
    }
    bool SetSystemRequired(HANDLE request) override
    {
        calls.push_back(request == kRequest ? "set" : "set ?");
        return setWorks;
    }
    void ClearSystemRequired(HANDLE request) override { calls.push_back(request == kRequest ? "clear" : "clear ?"); }
    void CloseRequest(HANDLE request) override { calls.push_back(request == kRequest ? "close" : "close ?"); }
    void SetExecutionState(EXECUTION_STATE state) override
    {
        calls.push_back(state == (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) ? "state system required"
                        : state == ES_CONTINUOUS                      ? "state normal"
                                                                      : "state ?");
    }
    HANDLE const kRequest = reinterpret_cast<HANDLE>(0x1234);
    bool hasRequests = true;
    bool setWorks = true;
    std::vector<std::string> calls;
};

struct SleepCase {
    const char* name;
    bool hasRequests;
    bool setWorks;
    std::vector<std::string> expected;
};

class SleepCallsFor : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepCallsFor, HoldOnceReleaseOnceTheSameWay)
{
    RecordingSleepCalls fake;
    fake.hasRequests = GetParam().hasRequests;
    fake.setWorks = GetParam().setWorks;
    {
        Win32SleepBlock block(fake);
        block.Hold("Counting down to restart");
        block.Hold("again");  // already held: nothing more
        block.Release();
        block.Release();  // released: nothing more
        block.Hold("Counting down to restart");
    }  // the end of the program releases it too
    std::vector<std::string> twice = GetParam().expected;
    twice.insert(twice.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(fake.calls, twice);
}

INSTANTIATE_TEST_SUITE_P(Systems, SleepCallsFor, ::testing::Values(
    SleepCase{"PowerRequest", true, true,
              {"create Counting down to restart", "set", "clear", "close"}},
    SleepCase{"NoPowerRequests", false, true,
              {"create Counting down to restart", "state system required", "state normal"}},
    SleepCase{"RequestRefused", true, false,
              {"create Counting down to restart", "set", "close", "state system required", "state normal"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, SleepIsHeldWhileCountingAndLetGoWhenPausedAndAtExit)
{
    // The sentence's rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    Start({"reboot", "0", "5"});
    Menu(IDM_PAUSE);
    Menu(IDM_PAUSE);
    Menu(IDM_EXIT);
    app_.reset();
    EXPECT_EQ(sleep.events, (std::vector<std::string>{"hold: Counting down to restart", "release",
                                                      "hold: Counting down to restart", "release"}));
}

// ---- The last minute -----------------------------------------------------

bool Topmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TEST_F(UiTest, LastMinuteBalloonAndTopmostWhileRunning)
{
    Start({"reboot", "0", "2"});
    Tick(59);
    EXPECT_TRUE(notify.calls.empty());
    EXPECT_FALSE(Topmost(Main()));
    Tick();  // 00:01 00
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_EQ(notify.calls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[0].window, Main());
    EXPECT_TRUE(notify.calls[0].flags & NIF_INFO);
    EXPECT_EQ(notify.calls[0].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_TRUE(Topmost(Main()));
    EXPECT_EQ(GetForegroundWindow(), Main());

    Menu(IDM_PAUSE);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_EQ(notify.calls[1].window, Main());
    EXPECT_EQ(notify.calls[1].id, notify.calls[0].id);
    EXPECT_FALSE(Topmost(Main()));

    // Going on inside the last minute warns again, and brings the window
    // forward from wherever the user had gone.
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    Menu(IDM_PAUSE);
    ASSERT_EQ(notify.calls.size(), 3u);
    EXPECT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[2].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_TRUE(Topmost(Main()));
    EXPECT_EQ(GetForegroundWindow(), Main());
}

// "15 more minutes" in the last minute: the balloon goes, the window is no
// longer on top and counts on from 00:15 40; the balloon comes again at the
// new last minute. Paused, the time grows and the countdown stays paused.
TEST_F(UiTest, SnoozeEndsTheBalloonUntilTheNewLastMinute)
{
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    Tick(20);
    Menu(IDM_SNOOZE);
    EXPECT_EQ(Model().Clock().Text() + " " + Model().Seconds().Text(), "00:15 40");
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));
    EXPECT_EQ(Text(GetDlgItem(Main(), IDC_MAIN_CLOCK)), L"剩余 15 分钟");
    Tick(15 * 60 - 21);
    EXPECT_EQ(notify.calls.size(), 2u);
    Tick();  // 00:01 00
    ASSERT_EQ(notify.calls.size(), 3u);
    EXPECT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    EXPECT_TRUE(Topmost(Main()));

    Menu(IDM_PAUSE);
    Menu(IDM_SNOOZE);
    EXPECT_EQ(Model().Clock().Text() + " " + Model().Seconds().Text(), "00:16 00");
    EXPECT_EQ(Model().State(), CountdownState::Paused);
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

// The balloon has no buttons: a click on it, or on its icon, brings the
// window forward, restored if it was minimised; its going by itself, or
// the pointer passing over the icon, does nothing.
TEST_F(UiTest, BalloonOrIconClickBringsTheWindowForward)
{
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_TRUE(notify.calls[0].flags & NIF_MESSAGE);
    const UINT iconMessage = notify.calls[0].callback;
    const auto balloon = [&](UINT event) {
        SendMessageW(notify.calls[0].window, iconMessage, notify.calls[0].id, event);
    };
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    balloon(NIN_BALLOONTIMEOUT);
    EXPECT_EQ(GetForegroundWindow(), About());
    balloon(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(GetForegroundWindow(), Main());

    ShowWindow(Main(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Main()));
    balloon(NIN_BALLOONUSERCLICK);
    EXPECT_FALSE(IsIconic(Main()));
    EXPECT_EQ(GetForegroundWindow(), Main());
    EXPECT_EQ(Model().State(), CountdownState::Running) << "a click only shows the window";

    // The icon itself, clicked, does the same.
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    balloon(WM_MOUSEMOVE);
    EXPECT_EQ(GetForegroundWindow(), About());
    balloon(WM_LBUTTONUP);
    EXPECT_EQ(GetForegroundWindow(), Main());
}

TEST_F(UiTest, WarningAtStartUpAndGoneAtExpiryAndReArming)
{
    Start({"shut", "0", "1"});  // a minute or less: warned at once
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_TRUE(Topmost(Main()));
    Tick(61);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));

    Menu(IDM_SETTIME);
    SetEdits(L"0", L"1");
    Click(TimeDialog(), IDC_SETTIME_OK);
    EXPECT_EQ(notify.calls.size(), 3u) << "a new arming has a last minute of its own";
    SetEdits(L"0", L"5");
    Click(TimeDialog(), IDC_SETTIME_OK);
    ASSERT_EQ(notify.calls.size(), 4u);
    EXPECT_EQ(notify.calls[3].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));
}

BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A window whose owned popups lie above it (its tooltip, a message window)
// and no other topmost window of the program: topmost when asked, again
// after it went back among the others, and no helper window left behind.
TEST(TopmostWindow, HoldsOverItsOwnedPopupsEachTime)
{
    InitControlClasses();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"owner", WS_POPUP, 0, 0, 50, 50, nullptr,
                                        nullptr, module, nullptr);
    ASSERT_TRUE(window);
    ASSERT_TRUE(MakeTooltip(window));
    const HWND popup = CreateWindowExW(0, L"STATIC", L"owned", WS_POPUP | WS_CAPTION, 60, 0, 50, 50, window,
                                       nullptr, module, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    const auto windows = [] {
        int n = 0;
        EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&n));
        return n;
    };
    const int before = windows();
    for (int round = 1; round <= 2; ++round) {
        SetTopmost(window, true);
        EXPECT_TRUE(Topmost(window)) << "round " << round;
        EXPECT_EQ(windows(), before);
        SetTopmost(window, false);
        EXPECT_FALSE(Topmost(window)) << "round " << round;
    }
    DestroyWindow(window);  // and what it owns
}

// ---- One Offtide per session ---------------------------------------------

struct PackCase {
    const char* name;
    Args args;
};

class Packing : public ::testing::TestWithParam<PackCase> {};

TEST_P(Packing, ArgumentsComeBackAsTheyWent)
{
    const std::string packed = PackArguments(GetParam().args);
    COPYDATASTRUCT data{kArgumentsCopyData, DWORD(packed.size()), const_cast<char*>(packed.data())};
    EXPECT_EQ(UnpackArguments(data), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Lines, Packing, ::testing::Values(
    PackCase{"None", {}},
    PackCase{"Three", {"reboot", "0", "1"}},
    PackCase{"EmptyAndUtf8", {"", "\xE5\x85\xB3", "a b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unpacking, AnythingButOurCommandLineIsRefused)
{
    char unterminated[] = {'s', 'h', 'u', 't'};
    char fine[] = "shut";
    const COPYDATASTRUCT cases[] = {
        {kArgumentsCopyData + 1, sizeof fine, fine},      // someone else's data
        {kArgumentsCopyData, sizeof unterminated, unterminated},
        {kArgumentsCopyData, kMaxArgumentsBytes + 1, fine},  // claims more than a command line
        {kArgumentsCopyData, 4, nullptr},
    };
    for (const auto& data : cases)
        EXPECT_FALSE(UnpackArguments(data).has_value()) << data.dwData << " " << data.cbData;
}

TEST(Unpacking, AnswersAndCommandLinesAreNotTakenForEachOther)
{
    char text[] = "The time should be between 0:01 and 99:59.";
    const COPYDATASTRUCT answer{kAnswerCopyData, sizeof text - 1, text};
    EXPECT_EQ(UnpackAnswer(answer), std::string(text));
    EXPECT_FALSE(UnpackArguments(answer).has_value());
    EXPECT_EQ(UnpackAnswer({kAnswerCopyData, 0, nullptr}), std::string()) << "used: nothing to say";
    EXPECT_FALSE(UnpackAnswer({kArgumentsCopyData, sizeof text, text}).has_value());
    EXPECT_FALSE(UnpackAnswer({kAnswerCopyData, kMaxArgumentsBytes + 1, text}).has_value());
}

// The running Offtide as a second start's line reaches it, with a window
// of the second start for the answer.
class HandedOver : public UiTest {
protected:
    LRESULT Send(const Args& args, ULONG_PTR kind = kArgumentsCopyData)
    {
        asker = std::make_unique<AnswerWindow>();
        EXPECT_TRUE(asker->Create());
        const std::string packed = PackArguments(args);
        COPYDATASTRUCT data{kind, DWORD(packed.size()), packed.empty() ? nullptr : const_cast<char*>(packed.data())};
        return SendMessageW(Main(), WM_COPYDATA, reinterpret_cast<WPARAM>(asker->Window()),
                            reinterpret_cast<LPARAM>(&data));
    }
    std::optional<std::string> Answer() const { return asker ? asker->Answer() : std::nullopt; }

    std::unique_ptr<AnswerWindow> asker;
};

TEST_F(HandedOver, AValidTimeReArmsAndTheWindowComesForward)
{
    Start({"shut", "0", "30"});
    Tick(5);
    Menu(IDM_ABOUT);  // something else in front
    EXPECT_EQ(Send({"reboot", "0", "1"}), TRUE);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_EQ(Model().LeftMinutes(), 1);
    EXPECT_EQ(Model().LeftSeconds(), 0);
    EXPECT_EQ(Model().Choice(), PowerAction::Reboot);
    EXPECT_EQ(GetForegroundWindow(), Main());
    EXPECT_EQ(Answer(), std::string()) << "used: the start ends with 0";
    EXPECT_TRUE(messages.shown.empty());
    Menu(IDM_SETTIME);
    EXPECT_EQ(CheckedRadio(), 1) << "the dialog shows the handed-over keyword";
    Tick(61);
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Reboot});
}

struct RefusedCase {
    const char* name;
    Args args;
    std::string answer;
};
void PrintTo(const RefusedCase& line, std::ostream* out)
{
    *out << line.name;
}

class RefusedHandOver : public HandedOver, public ::testing::WithParamInterface<RefusedCase> {};

// The reason goes back to the start that sent the line, which shows it;
// the running Offtide shows nothing, stays where it is in the window order
// and counts on from where it was, for the same action.
TEST_P(RefusedHandOver, IsAnsweredWithTheReasonAndChangesNothing)
{
    Start({"shut", "0", "30"});
    Tick(5);
    const std::uint32_t phase = Model().TimerPhase();
    Menu(IDM_ABOUT);  // something else in front
    const HWND front = GetForegroundWindow();
    ASSERT_NE(front, Main());

    EXPECT_EQ(Send(GetParam().args), TRUE);
    EXPECT_EQ(Answer(), GetParam().answer);
    EXPECT_TRUE(messages.shown.empty()) << "the reason is the second start's to show";
    EXPECT_EQ(GetForegroundWindow(), front);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_EQ(Model().Choice(), PowerAction::Shutdown);
    EXPECT_EQ(Model().TimerPhase(), phase) << "the timer keeps its rhythm";
    Tick();
    EXPECT_EQ(Model().LeftMinutes(), 29);
    EXPECT_EQ(Model().LeftSeconds(), 54);
    Menu(IDM_SETTIME);
    EXPECT_EQ(CheckedRadio(), 0) << "a refused keyword preselects nothing";
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedHandOver, ::testing::Values(
    RefusedCase{"OutOfRange", {"reboot", "99", "99"}, std::string(kRangeMessage)},
    RefusedCase{"UnknownKeyword", {"bogus", "0", "1"},
                Format(kUnknownAction, {"bogus"})},
    RefusedCase{"CaseMatters", {"Reboot", "0", "1"},
                Format(kUnknownAction, {"Reboot"})},
    RefusedCase{"WrongCount", {"reboot"}, std::string(kWrongCountOne)},
    RefusedCase{"BadClockTime", {"reboot", "24:00"}, Format(kBadClockTime, {"24:00"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandedOver, ABareStartOnlyBringsTheWindowForward)
{
    Start({"shut", "0", "30"});
    Tick(5);
    Menu(IDM_ABOUT);
    EXPECT_EQ(Send({}), TRUE);
    EXPECT_EQ(GetForegroundWindow(), Main());
    EXPECT_EQ(Model().LeftSeconds(), 55);
    EXPECT_EQ(Answer(), std::string());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HandedOver, SomeoneElsesDataChangesNothing)
{
    Start({"shut", "0", "30"});
    EXPECT_EQ(Send({"reboot", "0", "1"}, kArgumentsCopyData + 1), FALSE);
    EXPECT_EQ(Answer(), std::nullopt);
    EXPECT_EQ(Model().LeftMinutes(), 30);
    EXPECT_EQ(Model().Choice(), PowerAction::Shutdown);
}

TEST(InstanceLock, TheSecondInTheSessionIsNotFirst)
{
    const wchar_t* name = L"Local\\Offtide.Test.InstanceLock";
    const InstanceLock first(name);
    EXPECT_TRUE(first.First());
    {
        const InstanceLock second(name);
        EXPECT_FALSE(second.First());
    }
    const InstanceLock other(L"Local\\Offtide.Test.Other");
    EXPECT_TRUE(other.First());
}

// A held mutex whose owner does not take the line ends the start; one
// whose owner has just ended makes this start the first; only a mutex that
// cannot be made at all leaves it alone.
constexpr wchar_t kClaimName[] = L"Local\\Offtide.Test.Claim";

TEST(ClaimInstance, TheFirstNeedsNobody)
{
    InstanceLock lock(kClaimName);
    int asked = 0;
    EXPECT_EQ(ClaimInstance(lock, {"reboot", "0", "1"}, [&] { ++asked; return HWND(nullptr); }).claim,
              InstanceClaim::First);
    EXPECT_EQ(asked, 0);
}

TEST(ClaimInstance, NoMutexNoOneToAsk)
{
    // No such directory in the session's namespace: the mutex cannot be made.
    InstanceLock lock(L"Offtide.Test.NoSuchDirectory\\Claim");
    ASSERT_FALSE(lock.Made());
    EXPECT_EQ(ClaimInstance(lock, {}, [] { return HWND(nullptr); }).claim, InstanceClaim::Alone);
}

// Takes any command line and never answers.
LRESULT CALLBACK TakesWithoutAnswering(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_COPYDATA ? TRUE : DefWindowProcW(window, msg, wParam, lParam);
}

TEST(ClaimInstance, HeldWithoutAnAnswerEndsTheStart)
{
    const InstanceLock running(kClaimName);
    // Windows that are not ours: one refuses the command line, one takes it
    // and sends no answer back.
    const HWND refuses = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const HWND silent = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(refuses && silent);
    SetWindowLongPtrW(silent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TakesWithoutAnswering));
    for (const HWND found : {HWND(nullptr), refuses, silent}) {
        InstanceLock second(kClaimName);
        const Claimed claimed = ClaimInstance(second, {"reboot", "0", "1"}, [found] { return found; });
        EXPECT_EQ(claimed.claim, InstanceClaim::NoAnswer)
            << (found == refuses ? "a window that refuses" : found ? "a window that does not answer" : "no window");
        EXPECT_EQ(claimed.answer, "");
    }
    DestroyWindow(refuses);
    DestroyWindow(silent);
}

TEST(ClaimInstance, AnOwnerThatEndedMeanwhileLeavesItToThisStart)
{
    auto running = std::make_unique<InstanceLock>(kClaimName);
    InstanceLock second(kClaimName);
    EXPECT_EQ(ClaimInstance(second, {}, [&] {
                  running.reset();  // ends while its window is looked for
                  return HWND(nullptr);
              }).claim,
              InstanceClaim::First);
    EXPECT_FALSE(InstanceLock(kClaimName).First()) << "the second now holds it";
}

// Through the real hand-over: the running window's judgement comes back
// as the claim's answer.
TEST_F(HandedOver, TheClaimGivesTheLineToTheRunningWindowAndBringsItsAnswer)
{
    Start({"shut", "0", "30"});
    const InstanceLock running(kClaimName);
    {
        InstanceLock second(kClaimName);
        const Claimed claimed = ClaimInstance(second, {"reboot", "99", "99"}, [this] { return Main(); });
        EXPECT_EQ(claimed.claim, InstanceClaim::HandedOver);
        EXPECT_EQ(claimed.answer, kRangeMessage);
        EXPECT_EQ(Model().LeftMinutes(), 30);
        EXPECT_EQ(Model().Choice(), PowerAction::Shutdown);
    }
    InstanceLock second(kClaimName);
    const Claimed claimed = ClaimInstance(second, {"reboot", "0", "1"}, [this] { return Main(); });
    EXPECT_EQ(claimed.claim, InstanceClaim::HandedOver);
    EXPECT_EQ(claimed.answer, "");
    EXPECT_EQ(Model().LeftMinutes(), 1);
    EXPECT_EQ(Model().Choice(), PowerAction::Reboot);
}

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

}  // namespace
}  // namespace offtide::win32::testing_support
