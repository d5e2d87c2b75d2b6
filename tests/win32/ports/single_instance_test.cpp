// One Offtide per session: the command line handed over and answered, the
// session's mutex and the claim.
#include "win32/ui_fixture.h"

#include "ports/single_instance.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

namespace offtide::win32::testing_support {
namespace {

using Args = std::vector<std::string>;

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

}  // namespace
}  // namespace offtide::win32::testing_support
