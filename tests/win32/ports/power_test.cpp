// What a request asks of the system, through a fake of its calls, and the
// error text of a refused one.
#include "messages.h"
#include "ports/power.h"
#include "text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace offtide::win32 {
namespace {

// The words and the number are two separate texts: neither ERROR_ACCESS_DENIED nor
// ERROR_NOT_ALL_ASSIGNED may bring a line break or an outer blank, which system messages often end
// in.
TEST(SystemErrorText, TrimmedWordsAndTheCodeApart)
{
    for (DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_NOT_ALL_ASSIGNED)}) {
        const std::string text = SystemErrorText(code);
        // Stops the test on an empty text, since front() and back() below are undefined for one.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
    }
    // A code the system has no text for: no words, and the code says which.
    EXPECT_EQ(SystemErrorText(0x2000ABCD), "");
    // The number is written in decimal: 5, which is ERROR_ACCESS_DENIED, gives "Windows error 5".
    EXPECT_EQ(ErrorCodeText(5), "Windows error 5");
}

// Each override appends a word to one shared list, so a test can compare the order across
// different calls as well as their number. The error fields and allowed are what the overrides
// answer; by default everything succeeds, and a test sets the one it wants refused before making
// the request. Tests declare the fake ahead of the control that uses it, so it is destroyed after
// it.
class RecordingCalls : public ShutdownCalls {
public:
    DWORD EnableShutdownPrivilege() override
    {
        calls.push_back("privilege");
        return privilegeError;
    }
    DWORD StartExit(UINT flags, DWORD reason) override
    {
        calls.push_back("exit");
        exitFlags.push_back(flags);
        reasons.push_back(reason);
        return exitError;
    }
    bool SleepAllowed(bool hibernate) override
    {
        // The argument goes into the recorded words, so mixing up sleep and hibernate changes the
        // list.
        calls.push_back(hibernate ? "hibernate allowed?" : "sleep allowed?");
        return allowed;
    }
    // On the sleep's own thread; the test reads what it wrote only once the
    // answer has come through the message queue.
    DWORD Suspend(bool hibernate) override
    {
        calls.push_back(hibernate ? "suspend TRUE" : "suspend FALSE");
        suspendThread = GetCurrentThreadId();
        return suspendError;
    }
    std::vector<std::string> calls;
    std::vector<UINT> exitFlags;
    std::vector<DWORD> reasons;
    DWORD privilegeError = ERROR_SUCCESS;
    DWORD exitError = ERROR_SUCCESS;
    bool allowed = true;
    DWORD suspendError = ERROR_SUCCESS;
    // No thread has the id 0, so this also differs from the test's thread when Suspend never ran;
    // the calls list is what shows that it did.
    DWORD suspendThread = 0;
};

// Runs the message loop until the request has its answer.
PowerResult AskAndWait(Win32PowerControl& power, PowerAction action, bool& answeredInside)
{
    // A list instead of a single result, so that a second answer arriving before the wait ends is
    // counted. The callback holds a reference to this local and must not run after the return.
    std::vector<PowerResult> answers;
    power.PowerRequest(action, [&](PowerResult r) { answers.push_back(std::move(r)); });
    // Read before the loop runs, the only moment that tells an answer given inside the call from
    // one that came by message.
    answeredInside = !answers.empty();
    MSG msg;
    // The answers are looked at first: after an answer inside the call, GetMessageW could block
    // for good on an empty queue. The loop also ends on WM_QUIT (0) and on an error (-1).
    while (answers.empty() && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(answers.size(), 1u);
    // EXPECT_EQ does not leave the function, so a loop that ended without an answer still gets
    // here, where front() would be undefined.
    return answers.empty() ? PowerResult::Failure("no answer") : answers.front();
}

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores.
struct FlagCase {
    const char* name;
    PowerAction action;
    UINT flags;             // what ExitWindowsEx gets: never EWX_FORCE
    bool needsPrivilege;
};

// The plain TEST further down can share this name: the parameterised ones are registered as
// "Actions/ExitWindowsRequest".
class ExitWindowsRequest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ExitWindowsRequest, EachActionPassesItsOwnFlagOnceAndAnswersAtOnce)
{
    const FlagCase& c = GetParam();
    RecordingCalls fake;
    Win32PowerControl power(fake);
    std::vector<PowerResult> answers;
    power.PowerRequest(c.action, [&](PowerResult r) { answers.push_back(r); });
    ASSERT_EQ(answers.size(), 1u) << "answered inside the call";
    EXPECT_EQ(answers[0].outcome, PowerOutcome::Done);
    // Comparing the whole list checks two things: one element means one call, and equality leaves
    // no room for an extra flag bit.
    EXPECT_EQ(fake.exitFlags, std::vector<UINT>{c.flags});
    EXPECT_EQ(fake.reasons, std::vector<DWORD>{0});
    // Reboot expects "privilege" then "exit"; Logoff expects "exit" alone.
    const std::vector<std::string> expected =
        c.needsPrivilege ? std::vector<std::string>{"privilege", "exit"} : std::vector<std::string>{"exit"};
    EXPECT_EQ(fake.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Actions, ExitWindowsRequest, ::testing::Values(
    FlagCase{"Shutdown", PowerAction::Shutdown, EWX_SHUTDOWN, true},
    FlagCase{"Reboot", PowerAction::Reboot, EWX_REBOOT, true},
    FlagCase{"PowerOff", PowerAction::PowerOff, EWX_POWEROFF, true},
    FlagCase{"Logoff", PowerAction::Logoff, EWX_LOGOFF, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitWindowsRequest, RefusalsAnswerWithTheSystemsWordsAndTheCode)
{
    RecordingCalls noPrivilege;
    noPrivilege.privilegeError = ERROR_NOT_ALL_ASSIGNED;
    Win32PowerControl power(noPrivilege);
    // Both controls below answer into this list, so its order must match that of codes: the
    // privilege refusal first, then the exit refusal.
    std::vector<PowerResult> answers;
    power.PowerRequest(PowerAction::Reboot, [&](PowerResult r) { answers.push_back(r); });
    // Without the privilege nothing is asked of ExitWindowsEx.
    EXPECT_EQ(noPrivilege.calls, std::vector<std::string>{"privilege"});

    RecordingCalls refused;
    refused.exitError = ERROR_ACCESS_DENIED;
    Win32PowerControl power2(refused);
    // Logoff asks for no privilege, so the refusal can come only from StartExit.
    power2.PowerRequest(PowerAction::Logoff, [&](PowerResult r) { answers.push_back(r); });

    ASSERT_EQ(answers.size(), 2u);
    const DWORD codes[] = {ERROR_NOT_ALL_ASSIGNED, ERROR_ACCESS_DENIED};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[i].outcome, PowerOutcome::Failed);
        // The expected words are fetched from the system as well, so the test holds in any display
        // language.
        EXPECT_EQ(answers[i].reason, SystemErrorText(codes[i]));
        EXPECT_EQ(answers[i].detail, ErrorCodeText(codes[i]));
    }
}

// Both call texts must match, letter for letter, what RecordingCalls writes for that action.
struct SleepCase {
    const char* name;
    PowerAction action;
    const char* allowedCall;
    const char* suspendCall;  // SetSuspendState's hibernate argument
};

class SuspendRequest : public ::testing::TestWithParam<SleepCase> {};

// Asked whether it can, then the privilege, then SetSuspendState once, off
// the UI thread (it returns only on waking), answered through the loop.
TEST_P(SuspendRequest, AskedOnceOffTheUiThreadAfterThePrivilege)
{
    const SleepCase& c = GetParam();
    RecordingCalls fake;
    Win32PowerControl power(fake);
    // Starts as the opposite of what is expected, so the check passes only if AskAndWait has set
    // it.
    bool inside = true;
    const PowerResult result = AskAndWait(power, c.action, inside);
    EXPECT_FALSE(inside) << "answered on waking, not inside the call";
    EXPECT_EQ(result.outcome, PowerOutcome::Done) << result.reason;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{c.allowedCall, "privilege", c.suspendCall}));
    EXPECT_NE(fake.suspendThread, GetCurrentThreadId());
    EXPECT_TRUE(fake.exitFlags.empty());
}

// A system that cannot: the reason in words at once, and nothing asked.
TEST_P(SuspendRequest, NotAllowedFailsBeforeAnyRequest)
{
    const SleepCase& c = GetParam();
    RecordingCalls fake;
    fake.allowed = false;
    Win32PowerControl power(fake);
    std::vector<PowerResult> answers;
    power.PowerRequest(c.action, [&](PowerResult r) { answers.push_back(r); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, PowerOutcome::Failed);
    EXPECT_EQ(answers[0].reason, UnavailableReason(c.action));
    // Neither "privilege" nor a suspend follows the question.
    EXPECT_EQ(fake.calls, std::vector<std::string>{c.allowedCall});
}

INSTANTIATE_TEST_SUITE_P(Sleeps, SuspendRequest, ::testing::Values(
    SleepCase{"Sleep", PowerAction::Sleep, "sleep allowed?", "suspend FALSE"},
    SleepCase{"Hibernate", PowerAction::Hibernate, "hibernate allowed?", "suspend TRUE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked as a sleep is armed: IsPwr…Allowed alone, answered before the call
// returns (the window and a second start take the answer at once).
TEST_P(SuspendRequest, AbilityIsTheSystemsWordAtOnceAndNothingElse)
{
    const SleepCase& c = GetParam();
    for (const bool allowed : {true, false}) {
        // A new fake each round, so the calls of the first do not show up in the second.
        RecordingCalls fake;
        fake.allowed = allowed;
        Win32PowerControl power(fake);
        std::vector<Ability> answers;
        power.AskAbility(c.action, [&](Ability a) { answers.push_back(a); });
        ASSERT_EQ(answers.size(), 1u) << allowed;
        EXPECT_EQ(answers[0], allowed ? Ability::Can : Ability::Cannot) << allowed;
        EXPECT_EQ(fake.calls, std::vector<std::string>{c.allowedCall}) << allowed;
    }
}

TEST(SuspendRequest, WhatEndsIsNotAskedAbout)
{
    for (const PowerAction action : {PowerAction::Shutdown, PowerAction::Reboot, PowerAction::PowerOff,
                                     PowerAction::Logoff}) {
        RecordingCalls fake;
        // If the system were asked, this would turn the answer into Cannot; Unknown together with
        // an empty list shows that it was not.
        fake.allowed = false;
        Win32PowerControl power(fake);
        std::vector<Ability> answers;
        power.AskAbility(action, [&](Ability a) { answers.push_back(a); });
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], Ability::Unknown);
        EXPECT_TRUE(fake.calls.empty());
    }
}

TEST(SuspendRequest, RefusalsAnswerWithTheSystemsWords)
{
    RecordingCalls noPrivilege;
    noPrivilege.privilegeError = ERROR_NOT_ALL_ASSIGNED;
    Win32PowerControl power(noPrivilege);
    bool inside = false;
    PowerResult result = AskAndWait(power, PowerAction::Sleep, inside);
    // AskAndWait then never enters its loop, as the answer is already there.
    EXPECT_TRUE(inside) << "refused before any thread";
    EXPECT_EQ(result.detail, ErrorCodeText(ERROR_NOT_ALL_ASSIGNED));
    // The question about sleep comes before the privilege, so it is recorded even though the
    // request fails.
    EXPECT_EQ(noPrivilege.calls, (std::vector<std::string>{"sleep allowed?", "privilege"}));

    RecordingCalls refused;
    refused.suspendError = ERROR_ACCESS_DENIED;
    Win32PowerControl power2(refused);
    // Here the privilege is granted and the error is the one Suspend returns, so it has to reach
    // the answer from the other thread with its code intact.
    result = AskAndWait(power2, PowerAction::Hibernate, inside);
    EXPECT_EQ(result.outcome, PowerOutcome::Failed);
    EXPECT_EQ(result.reason, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(result.detail, ErrorCodeText(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace offtide::win32
