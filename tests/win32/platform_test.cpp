// The parts of the Windows program below the windows: the command line,
// what a request asks of the system, the error text of a refused one, the
// version resource.
#include "application.h"
#include "messages.h"
#include "power_win32.h"
#include "text.h"
#include "version.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace offtide::win32 {
namespace {

using Args = std::vector<std::string>;

struct CommandLineCase {
    const wchar_t* line;
    Args expected;
};

class Arguments : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(Arguments, PathDroppedRestAsUtf8)
{
    EXPECT_EQ(ArgumentsOf(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, Arguments, ::testing::Values(
    CommandLineCase{L"offtide.exe", {}},
    CommandLineCase{L"\"C:\\Program Files\\Offtide\\offtide.exe\" reboot 0 1", {"reboot", "0", "1"}},
    CommandLineCase{L"Z:\\offtide.exe\tshut\t1\t30  ", {"shut", "1", "30"}},
    // Quotes keep blanks (the keyword then matches nothing); a backslash
    // before a quote is an ordinary character, unlike CommandLineToArgvW.
    CommandLineCase{L"o.exe \"shut \" 1 \"a\\\"b", {"shut ", "1", "a\\b"}},
    // UTF-16 to UTF-8, surrogate pairs included (wchar_t is 16 bits here).
    CommandLineCase{L"o.exe \u5173\u673A \U0001F600", {"\xE5\x85\xB3\xE6\x9C\xBA", "\xF0\x9F\x98\x80"}}));

TEST(Utf8, RoundTripsThroughUtf16)
{
    const std::string text = "设定   \xC2\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(Widen(text), L"设定   \u00A9 \U0001F600");
    EXPECT_EQ(Narrow(Widen(text)), text);
}

TEST(SystemErrorText, TrimmedWordsAndTheCodeApart)
{
    for (DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_NOT_ALL_ASSIGNED)}) {
        const std::string text = SystemErrorText(code);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
    }
    // A code the system has no text for: no words, and the code says which.
    EXPECT_EQ(SystemErrorText(0x2000ABCD), "");
    EXPECT_EQ(ErrorCodeText(5), "Windows error 5");
}

// ---- What a request asks of the system, through a fake of its calls ------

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
    DWORD suspendThread = 0;
};

// Runs the message loop until the request has its answer.
PowerResult AskAndWait(Win32PowerControl& power, PowerAction action, bool& answeredInside)
{
    std::vector<PowerResult> answers;
    power.PowerRequest(action, [&](PowerResult r) { answers.push_back(std::move(r)); });
    answeredInside = !answers.empty();
    MSG msg;
    while (answers.empty() && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? PowerResult::Failure("no answer") : answers.front();
}

struct FlagCase {
    const char* name;
    PowerAction action;
    UINT flags;             // what ExitWindowsEx gets: never EWX_FORCE
    bool needsPrivilege;
};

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
    EXPECT_EQ(fake.exitFlags, std::vector<UINT>{c.flags});
    EXPECT_EQ(fake.reasons, std::vector<DWORD>{0});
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
    std::vector<PowerResult> answers;
    power.PowerRequest(PowerAction::Reboot, [&](PowerResult r) { answers.push_back(r); });
    // Without the privilege nothing is asked of ExitWindowsEx.
    EXPECT_EQ(noPrivilege.calls, std::vector<std::string>{"privilege"});

    RecordingCalls refused;
    refused.exitError = ERROR_ACCESS_DENIED;
    Win32PowerControl power2(refused);
    power2.PowerRequest(PowerAction::Logoff, [&](PowerResult r) { answers.push_back(r); });

    ASSERT_EQ(answers.size(), 2u);
    const DWORD codes[] = {ERROR_NOT_ALL_ASSIGNED, ERROR_ACCESS_DENIED};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(answers[i].outcome, PowerOutcome::Done);
        EXPECT_EQ(answers[i].reason, SystemErrorText(codes[i]));
        EXPECT_EQ(answers[i].detail, ErrorCodeText(codes[i]));
    }
}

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
    bool inside = true;
    const PowerResult result = AskAndWait(power, c.action, inside);
    EXPECT_FALSE(inside) << "answered on waking, not inside the call";
    EXPECT_EQ(result.outcome, PowerOutcome::Done) << result.reason;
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
    EXPECT_NE(answers[0].outcome, PowerOutcome::Done);
    EXPECT_EQ(answers[0].reason, UnavailableReason(c.action));
    EXPECT_EQ(fake.calls, std::vector<std::string>{c.allowedCall});
}

INSTANTIATE_TEST_SUITE_P(Sleeps, SuspendRequest, ::testing::Values(
    SleepCase{"Sleep", PowerAction::Sleep, "sleep allowed?", "suspend FALSE"},
    SleepCase{"Hibernate", PowerAction::Hibernate, "hibernate allowed?", "suspend TRUE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuspendRequest, RefusalsAnswerWithTheSystemsWords)
{
    RecordingCalls noPrivilege;
    noPrivilege.privilegeError = ERROR_NOT_ALL_ASSIGNED;
    Win32PowerControl power(noPrivilege);
    bool inside = false;
    PowerResult result = AskAndWait(power, PowerAction::Sleep, inside);
    EXPECT_TRUE(inside) << "refused before any thread";
    EXPECT_EQ(result.detail, ErrorCodeText(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_EQ(noPrivilege.calls, (std::vector<std::string>{"sleep allowed?", "privilege"}));

    RecordingCalls refused;
    refused.suspendError = ERROR_ACCESS_DENIED;
    Win32PowerControl power2(refused);
    result = AskAndWait(power2, PowerAction::Hibernate, inside);
    EXPECT_NE(result.outcome, PowerOutcome::Done);
    EXPECT_EQ(result.reason, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(result.detail, ErrorCodeText(ERROR_ACCESS_DENIED));
}

std::wstring VersionString(const std::vector<char>& block, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return {};
    return value;
}

TEST(Resources, VersionInfoNamesTheProduct)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(self, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, block.data()));
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Offtide");
    EXPECT_EQ(VersionString(block, L"FileVersion"), Widen(kVersion));
    EXPECT_EQ(VersionString(block, L"ProductVersion"), Widen(kVersion));
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"the Offtide developers");
    EXPECT_EQ(VersionString(block, L"LegalCopyright"), L"Copyright \u00A9 2026 the Offtide developers");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const DWORD numbers = DWORD(OFFTIDE_VERSION_MAJOR) << 16 | DWORD(OFFTIDE_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionMS, numbers);
    EXPECT_EQ(fixed->dwProductVersionMS, numbers);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
}

TEST(Resources, ManifestCarriesTheSameVersion)
{
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(found);
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const std::string manifest(data, SizeofResource(nullptr, found));
    const std::string identity = "name=\"Offtide\" version=\"" + std::to_string(OFFTIDE_VERSION_MAJOR) +
                                 "." + std::to_string(OFFTIDE_VERSION_MINOR) + ".0.0\"";
    EXPECT_NE(manifest.find(identity), std::string::npos) << manifest;
}

}  // namespace
}  // namespace offtide::win32
