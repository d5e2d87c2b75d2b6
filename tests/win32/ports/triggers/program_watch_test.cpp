// The program watch against real processes: children of the test that run
// until told to end, watched by id and by name, with the end seen from the
// message loop.
#include "ports/triggers/program_watch.h"

#include "text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace offtide::win32 {
namespace {

// Far more than a child needs to start or end; reaching it is the failure.
constexpr ULONGLONG kBoundMs = 30000;

// Runs the message loop until done() holds; false when it has not within
// the bound.
bool PumpUntil(const std::function<bool()>& done)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (done())
            return true;
        if (GetTickCount64() - start > kBoundMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// Handles what is in the queue now.
void PumpPending()
{
    PumpUntil([] { return true; });
}

// Waits until the pool has posted an end to the watch's window, leaving it
// in the queue.
bool EndQueued()
{
    const ULONGLONG start = GetTickCount64();
    MSG msg;
    while (!PeekMessageW(&msg, nullptr, Win32ProgramWatch::kEndedMessage, Win32ProgramWatch::kEndedMessage,
                         PM_NOREMOVE)) {
        if (GetTickCount64() - start > kBoundMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return true;
}

// offtide_watched.exe, running until End.
class Child {
public:
    Child()
    {
        static int made = 0;
        const std::wstring event =
            L"Offtide.Test.Watched." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(made++);
        go_ = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        std::wstring exe = Widen(OFFTIDE_WATCHED_EXE);
        std::replace(exe.begin(), exe.end(), L'/', L'\\');
        std::wstring line = L"\"" + exe + L"\" " + event;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (go_ && CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &info_))
            CloseHandle(info_.hThread);
    }
    ~Child()
    {
        if (info_.hProcess) {
            TerminateProcess(info_.hProcess, 1);
            CloseHandle(info_.hProcess);
        }
        if (go_)
            CloseHandle(go_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    std::int64_t Pid() const { return info_.dwProcessId; }
    // Tells it to end and waits until it has.
    bool End()
    {
        SetEvent(go_);
        return WaitForSingleObject(info_.hProcess, DWORD(kBoundMs)) == WAIT_OBJECT_0;
    }
    // No handle of it left: the id names nothing.
    void Forget()
    {
        CloseHandle(info_.hProcess);
        info_.hProcess = nullptr;
    }

private:
    HANDLE go_ = nullptr;
    PROCESS_INFORMATION info_{};
};

class Recording : public ProgramWatchListener {
public:
    void ProgramsEnded() override
    {
        ++ended;
        if (onEnded)
            onEnded();
    }
    void ProgramWatchFailed(std::string reason) override { failures.push_back(std::move(reason)); }

    int ended = 0;
    std::vector<std::string> failures;
    std::function<void()> onEnded;
};

// Ends the child and runs the loop until the listener has heard of `times`
// ends in all, then until the queue is empty.
bool EndAndHear(Child& child, const Recording& listener, int times)
{
    if (!child.End() || !PumpUntil([&] { return listener.ended >= times; }))
        return false;
    PumpPending();
    return true;
}

constexpr char kChildName[] = "offtide_watched";

// Two children running, which most cases need.
class TwoChildren : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(first.Running() && second.Running()); }

    Child first;
    Child second;
};

TEST(ProgramWatch, AChildsEndIsToldOnceFromTheMessageLoop)
{
    Child child;
    ASSERT_TRUE(child.Running());
    Win32ProgramWatch watch;
    Recording listener;
    const WatchStart start = watch.WatchPid(child.Pid(), listener);
    EXPECT_EQ(start.found, WatchStart::Found::Watching);
    EXPECT_EQ(start.count, 1);
    EXPECT_EQ(start.name, kChildName);
    EXPECT_FALSE(start.otherUser);
    EXPECT_EQ(start.reason, "");

    ASSERT_TRUE(child.End());
    ASSERT_TRUE(EndQueued());
    EXPECT_EQ(listener.ended, 0) << "told before the loop ran";
    ASSERT_TRUE(PumpUntil([&] { return listener.ended > 0; }));
    PumpPending();
    EXPECT_EQ(listener.ended, 1);
    EXPECT_TRUE(listener.failures.empty());
}

TEST(ProgramWatch, NoProcessByThatIdIsNoSuchProcess)
{
    // Ended while the test still holds its handle (the process object
    // lives on), and ended with no handle left.
    Child held;
    Child forgotten;
    ASSERT_TRUE(held.End());
    ASSERT_TRUE(forgotten.End());
    const std::int64_t forgottenPid = forgotten.Pid();
    forgotten.Forget();
    struct Case {
        const char* what;
        std::int64_t pid;
    };
    const Case cases[] = {
        {"the System Idle process", 0},
        {"a negative id", -4},
        {"an id beyond 32 bits", std::int64_t(1) << 40},
        {"an ended child whose handle is held", held.Pid()},
        {"an ended child", forgottenPid},
    };
    Win32ProgramWatch watch;
    Recording listener;
    for (const Case& c : cases) {
        const WatchStart start = watch.WatchPid(c.pid, listener);
        EXPECT_EQ(start.found, WatchStart::Found::NoSuchProcess) << c.what;
        EXPECT_EQ(start.count, 0) << c.what;
    }
    PumpPending();
    EXPECT_EQ(listener.ended, 0);
}

TEST_F(TwoChildren, ByNameTheEndComesOnceEveryProcessOfItHasEnded)
{
    Win32ProgramWatch watch;
    Recording listener;
    const WatchStart start = watch.WatchName(kChildName, listener);
    EXPECT_EQ(start.found, WatchStart::Found::Watching);
    EXPECT_EQ(start.count, 2);
    EXPECT_EQ(start.name, kChildName);

    ASSERT_TRUE(first.End());
    ASSERT_TRUE(EndQueued());
    PumpPending();
    EXPECT_EQ(listener.ended, 0) << "the second still runs";
    ASSERT_TRUE(EndAndHear(second, listener, 1));
    EXPECT_EQ(listener.ended, 1);
}

// A wait for nothing is refused and the one on goes on: the countdown
// it belongs to is left as it was.
TEST_F(TwoChildren, AWatchThatDoesNotBeginKeepsTheOneOn)
{
    Win32ProgramWatch watch;
    Recording listener;
    Recording refused;
    ASSERT_EQ(watch.WatchPid(first.Pid(), listener).found, WatchStart::Found::Watching);
    EXPECT_EQ(watch.WatchName("no-such-program-anywhere", refused).found, WatchStart::Found::NoSuchProcess);
    EXPECT_EQ(watch.WatchPid(0, refused).found, WatchStart::Found::NoSuchProcess);
    ASSERT_TRUE(EndAndHear(first, listener, 1));
    EXPECT_EQ(listener.ended, 1);
    EXPECT_EQ(refused.ended, 0);
}

// How a person may write the name: any case, with or without ".exe"; and
// what is not the name, this test program's own included.
TEST_F(TwoChildren, ByNameFindsTheProgramHoweverItIsWritten)
{
    struct Case {
        const char* asked;
        int count;  // 0: NoSuchProcess
    };
    const Case cases[] = {
        {"offtide_watched", 2},
        {"OFFTIDE_WATCHED", 2},
        {"offtide_watched.exe", 2},
        {"Offtide_Watched.EXE", 2},
        {"offtide_watche", 0},
        {"offtide_watched.com", 0},
        {"watched", 0},
        {"", 0},
        {"win32_trigger_tests", 0},  // never this program
        {"win32_trigger_tests.exe", 0},
    };
    Win32ProgramWatch watch;
    Recording listener;
    for (const Case& c : cases) {
        const WatchStart start = watch.WatchName(c.asked, listener);
        EXPECT_EQ(start.found, c.count ? WatchStart::Found::Watching : WatchStart::Found::NoSuchProcess) << c.asked;
        EXPECT_EQ(start.count, c.count) << c.asked;
        if (c.count) {
            EXPECT_EQ(start.name, kChildName) << c.asked << ": as the program spells it";
        }
        watch.Stop();
    }
    PumpPending();
    EXPECT_EQ(listener.ended, 0);
}

// A watch ended before its process: by Stop, by another watch, or by the
// port going. Nothing reaches its listener, whether or not the end was
// already in the queue, and the watch that follows hears only of its own.
enum class Ending { Stop, AnotherWatch, PortGone };

struct StopCase {
    const char* name;
    Ending ending;
    bool endQueuedFirst;
};

class EndedWatch : public TwoChildren, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EndedWatch, TellsNothingAndLeavesTheNextWatchItsOwnEnd)
{
    auto watch = std::make_unique<Win32ProgramWatch>();
    Recording firstListener;
    Recording secondListener;
    ASSERT_EQ(watch->WatchPid(first.Pid(), firstListener).found, WatchStart::Found::Watching);
    if (GetParam().endQueuedFirst) {
        ASSERT_TRUE(first.End());
        ASSERT_TRUE(EndQueued());
    }
    switch (GetParam().ending) {
    case Ending::Stop:
        watch->Stop();
        break;
    case Ending::AnotherWatch:
        break;  // below
    case Ending::PortGone:
        watch = std::make_unique<Win32ProgramWatch>();
        break;
    }
    ASSERT_EQ(watch->WatchPid(second.Pid(), secondListener).found, WatchStart::Found::Watching);
    if (!GetParam().endQueuedFirst) {
        ASSERT_TRUE(first.End());
    }
    PumpPending();
    EXPECT_EQ(secondListener.ended, 0) << "the first's end taken for the second's";

    ASSERT_TRUE(EndAndHear(second, secondListener, 1));
    EXPECT_EQ(firstListener.ended, 0);
    EXPECT_EQ(secondListener.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedWatch, ::testing::Values(
    StopCase{"StopBeforeTheEnd", Ending::Stop, false},
    StopCase{"StopWithTheEndQueued", Ending::Stop, true},
    StopCase{"AnotherWatchBeforeTheEnd", Ending::AnotherWatch, false},
    StopCase{"AnotherWatchWithTheEndQueued", Ending::AnotherWatch, true},
    StopCase{"PortGoneWithTheEndQueued", Ending::PortGone, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoChildren, TheListenerMayBeginTheNextWatchWhenTold)
{
    Win32ProgramWatch watch;
    Recording listener;
    WatchStart again;
    listener.onEnded = [&] {
        if (listener.ended == 1)
            again = watch.WatchPid(second.Pid(), listener);
    };
    ASSERT_EQ(watch.WatchPid(first.Pid(), listener).found, WatchStart::Found::Watching);
    ASSERT_TRUE(EndAndHear(first, listener, 1));
    EXPECT_EQ(again.found, WatchStart::Found::Watching);
    ASSERT_TRUE(EndAndHear(second, listener, 2));
    EXPECT_EQ(listener.ended, 2);
}

TEST_F(TwoChildren, RunningNamesListEachProgramOnceInOrder)
{
    Win32ProgramWatch watch;
    const std::vector<std::string> names = watch.RunningNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), kChildName), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "win32_trigger_tests"), 0) << "this program is not listed";
    const auto lower = [](std::string name) {
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(lower(names[i - 1]), lower(names[i])) << "in order, each once";
    for (const std::string& name : names)
        EXPECT_FALSE(name.ends_with(".exe")) << name;

    // Ended, though the test still holds their handles.
    ASSERT_TRUE(first.End() && second.End());
    const std::vector<std::string> after = watch.RunningNames();
    EXPECT_EQ(std::count(after.begin(), after.end(), kChildName), 0);
}

struct NameCase {
    const wchar_t* image;
    const wchar_t* asked;
    bool same;
};

TEST(ProgramNames, WhatIsTheProgramAskedFor)
{
    const NameCase cases[] = {
        {L"HandBrakeCLI.exe", L"HandBrakeCLI.exe", true},
        {L"HandBrakeCLI.exe", L"handbrakecli", true},
        {L"HandBrakeCLI.exe", L"HANDBRAKECLI.EXE", true},
        {L"handbrakecli.EXE", L"HandBrakeCLI.exe", true},
        {L"C:\\Program Files\\HandBrake\\HandBrakeCLI.exe", L"handbrakecli", true},  // an image path
        {L"ffmpeg", L"ffmpeg.exe", true},  // a program named without the extension
        {L"\u00DCbersetzer.exe", L"\u00FCbersetzer", true},  // case beyond ASCII
        {L"HandBrakeCLI.exe", L"HandBrake", false},  // only the whole name
        {L"HandBrake.exe", L"HandBrakeCLI", false},
        {L"HandBrakeCLI.exe", L"HandBrakeCLI.com", false},
        {L"setup.com", L"setup.com", true},
        {L"setup.com", L"setup", false},  // only ".exe" may be left out
        {L"HandBrakeCLI.exe", L"", false},
        {L"HandBrakeCLI.exe", L".exe", false},
        {L"C:\\Tools\\x.exe", L"Tools", false},  // the folder is not the name
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(IsProgramNamed(c.image, c.asked), c.same) << Narrow(c.image) << " / " << Narrow(c.asked);
}

TEST(ProgramNames, TheNameAPersonKnows)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\HandBrake\\HandBrakeCLI.exe", L"HandBrakeCLI"},
        {L"ffmpeg.EXE", L"ffmpeg"},
        {L"setup.com", L"setup.com"},
        {L"Memory Compression", L"Memory Compression"},
        {L".exe", L".exe"},
        {L"Z:/tmp/run.exe", L"run"},
    };
    for (const auto& [image, name] : cases)
        EXPECT_EQ(ProgramNameOf(image), name) << Narrow(image);
}

}  // namespace
}  // namespace offtide::win32
