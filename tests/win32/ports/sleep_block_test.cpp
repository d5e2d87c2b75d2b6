// The sleep block: its system calls, held once and let go once the same
// way, and held while the countdown counts.
#include "win32/ui_fixture.h"

#include "language_scope.h"

#include "ports/sleep_block.h"

#include <string>
#include <vector>

namespace offtide::win32::testing_support {
namespace {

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

}  // namespace
}  // namespace offtide::win32::testing_support
