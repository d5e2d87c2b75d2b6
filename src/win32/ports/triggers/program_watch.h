// A program's end on Windows. Each watched process's handle waits in the
// thread pool (RegisterWaitForSingleObject); the pool's callback only posts
// a message to this port's message-only window, so the listener is told on
// the UI thread from the message loop, once, and never inside the call that
// began the watch. Processes are those of this session, found by name in a
// Toolhelp snapshot.
#pragma once

#include "triggers.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::win32 {

// The name a person knows a program by: an image path's or a snapshot
// entry's file name without its ".exe" ("C:\\Tools\\HandBrakeCLI.exe" is
// "HandBrakeCLI").
std::wstring ProgramNameOf(std::wstring_view image);
// Whether the process with this image (a path or a file name) is the
// program asked for: compared as Windows compares file names, regardless of
// case, with ".exe" optional on either side.
bool IsProgramNamed(std::wstring_view image, std::wstring_view asked);

class Win32ProgramWatch final : public ProgramWatch {
public:
    // What the pool's callback posts to the port's window; a test waits for
    // it to know an end has reached the queue.
    static constexpr UINT kEndedMessage = WM_APP + 1;

    Win32ProgramWatch();
    // Stops the watch: nothing is told after.
    ~Win32ProgramWatch() override;
    Win32ProgramWatch(const Win32ProgramWatch&) = delete;
    Win32ProgramWatch& operator=(const Win32ProgramWatch&) = delete;

    WatchStart WatchPid(std::int64_t pid, ProgramWatchListener& listener) override;
    WatchStart WatchName(std::string_view name, ProgramWatchListener& listener) override;
    void Stop() override;
    std::vector<std::string> RunningNames() override;

private:
    struct Watched;
    class EndWindow;

    // Waits on each of the processes (the watch owns their handles from
    // here on); start says what was found, and becomes CannotWatch where a
    // wait cannot be had.
    WatchStart Watch(std::vector<HANDLE> processes, WatchStart start, ProgramWatchListener& listener);
    // The end of one process, from the message loop.
    void Ended(WPARAM generation, LPARAM index);

    std::unique_ptr<EndWindow> window_;
    std::vector<std::unique_ptr<Watched>> watched_;
    std::size_t running_ = 0;
    // Which watch a posted end belongs to: one that comes after Stop, or
    // after another watch began, is dropped.
    UINT generation_ = 0;
    ProgramWatchListener* listener_ = nullptr;
};

}  // namespace offtide::win32
