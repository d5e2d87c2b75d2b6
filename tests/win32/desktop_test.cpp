// What the program asks of the desktop around the countdown: the sleep
// block's calls, the last minute's balloon and topmost window, one Offtide
// per session (the command line handed over), the main window's tooltip.
#include "ui_fixture.h"

#include "desktop_win32.h"
#include "single_instance.h"

#include <commctrl.h>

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
    Start({"reboot", "0", "5"});
    Menu(IDM_PAUSE1);
    Menu(IDM_PAUSE1);
    Menu(IDM_EXIT1);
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
    EXPECT_FALSE(Topmost(Form1()));
    Tick();  // 00:01 00
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_EQ(notify.calls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[0].window, Form1());
    EXPECT_TRUE(notify.calls[0].flags & NIF_INFO);
    EXPECT_EQ(notify.calls[0].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_TRUE(Topmost(Form1()));
    EXPECT_EQ(GetForegroundWindow(), Form1());

    Menu(IDM_PAUSE1);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_EQ(notify.calls[1].window, Form1());
    EXPECT_EQ(notify.calls[1].id, notify.calls[0].id);
    EXPECT_FALSE(Topmost(Form1()));

    // Going on inside the last minute warns again, and brings the window
    // forward from wherever the user had gone.
    Menu(IDM_ABOUT1);
    ASSERT_EQ(GetForegroundWindow(), Form3());
    Menu(IDM_PAUSE1);
    ASSERT_EQ(notify.calls.size(), 3u);
    EXPECT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[2].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_TRUE(Topmost(Form1()));
    EXPECT_EQ(GetForegroundWindow(), Form1());
}

TEST_F(UiTest, WarningAtStartUpAndGoneAtExpiryAndReArming)
{
    Start({"shut", "0", "1"});  // a minute or less: warned at once
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_TRUE(Topmost(Form1()));
    Tick(61);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Form1()));

    Menu(IDM_SETTIME1);
    SetEdits(L"0", L"1");
    Click(Form2(), IDC_FORM2_BUTTON1);
    EXPECT_EQ(notify.calls.size(), 3u) << "a new arming has a last minute of its own";
    SetEdits(L"0", L"5");
    Click(Form2(), IDC_FORM2_BUTTON1);
    ASSERT_EQ(notify.calls.size(), 4u);
    EXPECT_EQ(notify.calls[3].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Form1()));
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

class HandedOver : public UiTest {
protected:
    LRESULT Send(const Args& args, ULONG_PTR kind = kArgumentsCopyData)
    {
        const std::string packed = PackArguments(args);
        COPYDATASTRUCT data{kind, DWORD(packed.size()), packed.empty() ? nullptr : const_cast<char*>(packed.data())};
        return SendMessageW(Form1(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
};

TEST_F(HandedOver, AValidTimeReArmsAndTheWindowComesForward)
{
    Start({"shut", "0", "30"});
    Tick(5);
    Menu(IDM_ABOUT1);  // something else in front
    EXPECT_EQ(Send({"reboot", "0", "1"}), TRUE);
    EXPECT_EQ(Model().State(), CountdownState::Running);
    EXPECT_EQ(Model().LeftMinutes(), 1);
    EXPECT_EQ(Model().LeftSeconds(), 0);
    EXPECT_EQ(Model().Choice(), PowerAction::Reboot);
    EXPECT_EQ(GetForegroundWindow(), Form1());
    EXPECT_TRUE(messages.shown.empty());
    Menu(IDM_SETTIME1);
    EXPECT_EQ(CheckedRadio(), 1) << "the dialog shows the handed-over keyword";
    Tick(61);
    EXPECT_EQ(power.requests, std::vector<PowerAction>{PowerAction::Reboot});
}

TEST_F(HandedOver, ABadLineIsReportedAndTheCountdownGoesOn)
{
    Start({"shut", "0", "30"});
    EXPECT_EQ(Send({"Reboot", "0", "1"}), TRUE);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].owner, Form1());
    EXPECT_EQ(Model().LeftMinutes(), 30);
    EXPECT_EQ(Model().Choice(), PowerAction::Shutdown);
}

TEST_F(HandedOver, ABareStartOnlyBringsTheWindowForward)
{
    Start({"shut", "0", "30"});
    Tick(5);
    Menu(IDM_ABOUT1);
    EXPECT_EQ(Send({}), TRUE);
    EXPECT_EQ(GetForegroundWindow(), Form1());
    EXPECT_EQ(Model().LeftSeconds(), 55);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HandedOver, SomeoneElsesDataChangesNothing)
{
    Start({"shut", "0", "30"});
    EXPECT_EQ(Send({"reboot", "0", "1"}, kArgumentsCopyData + 1), FALSE);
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
    EXPECT_EQ(ClaimInstance(lock, {"reboot", "0", "1"}, [&] { ++asked; return HWND(nullptr); }),
              InstanceClaim::First);
    EXPECT_EQ(asked, 0);
}

TEST(ClaimInstance, NoMutexNoOneToAsk)
{
    // No such directory in the session's namespace: the mutex cannot be made.
    InstanceLock lock(L"Offtide.Test.NoSuchDirectory\\Claim");
    ASSERT_FALSE(lock.Made());
    EXPECT_EQ(ClaimInstance(lock, {}, [] { return HWND(nullptr); }), InstanceClaim::Alone);
}

TEST(ClaimInstance, HeldWithoutAnAnswerEndsTheStart)
{
    const InstanceLock running(kClaimName);
    // A window that is not ours: it refuses the command line.
    const HWND stranger = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(stranger);
    for (const HWND found : {HWND(nullptr), stranger}) {
        InstanceLock second(kClaimName);
        EXPECT_EQ(ClaimInstance(second, {"reboot", "0", "1"}, [found] { return found; }),
                  InstanceClaim::NoAnswer)
            << (found ? "a window that refuses" : "no window");
    }
    DestroyWindow(stranger);
}

TEST(ClaimInstance, AnOwnerThatEndedMeanwhileLeavesItToThisStart)
{
    auto running = std::make_unique<InstanceLock>(kClaimName);
    InstanceLock second(kClaimName);
    EXPECT_EQ(ClaimInstance(second, {}, [&] {
                  running.reset();  // ends while its window is looked for
                  return HWND(nullptr);
              }),
              InstanceClaim::First);
    EXPECT_FALSE(InstanceLock(kClaimName).First()) << "the second now holds it";
}

TEST_F(HandedOver, TheClaimGivesTheLineToTheRunningWindow)
{
    Start({"shut", "0", "30"});
    const InstanceLock running(kClaimName);
    InstanceLock second(kClaimName);
    EXPECT_EQ(ClaimInstance(second, {"reboot", "0", "1"}, [this] { return Form1(); }), InstanceClaim::HandedOver);
    EXPECT_EQ(Model().LeftMinutes(), 1);
    EXPECT_EQ(Model().Choice(), PowerAction::Reboot);
}

// ---- The main window's tooltip -------------------------------------------

TEST_F(UiTest, MainWindowTooltipNamesTheMenuOverTheDisplaysToo)
{
    Start();
    const HWND tip = app_->Form1().Tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    for (const HWND tool : {Form1(), Item(Form1(), IDC_FORM1_VRCLOCK1), Item(Form1(), IDC_FORM1_VRNUM1)}) {
        wchar_t text[128] = {};
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = Form1();
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(text), Widen(kForm1Tooltip));
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
