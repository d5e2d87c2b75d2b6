// One Offtide per session: the first start holds a named mutex in the
// session's namespace; a second start hands its command line to the
// running main window with WM_COPYDATA and ends.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace offtide::win32 {

// "Local\\": this session only; another user's Offtide is not ours.
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\Offtide.Countdown.Instance";
// The main window's class, by which a second start finds the running one.
inline constexpr wchar_t kMainWindowClass[] = L"TForm1";
// WM_COPYDATA's dwData for a command line: "OFTA".
inline constexpr ULONG_PTR kArgumentsCopyData = 0x4F465441;
// More than any command line can hold: anything larger is not ours.
inline constexpr DWORD kMaxArgumentsBytes = 64 * 1024;

// The arguments as WM_COPYDATA carries them: each UTF-8 argument followed
// by a zero byte; no arguments, no bytes.
std::string PackArguments(const std::vector<std::string>& args);
// Back again; nothing when the data is not a command line of ours (other
// dwData, too large, not ending in a zero byte).
std::optional<std::vector<std::string>> UnpackArguments(const COPYDATASTRUCT& data);

// The session's mutex, held for the process's life.
class InstanceLock {
public:
    explicit InstanceLock(const wchar_t* name = kInstanceMutexName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // False when another process of this session holds it already.
    bool First() const { return first_; }

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// The running Offtide's main window, waiting a little for one that is
// still starting; nullptr when none comes.
HWND FindRunningMainWindow();
// Hands the arguments over and lets the running window come forward.
// False when it could not be delivered.
bool HandOver(HWND running, const std::vector<std::string>& args);

}  // namespace offtide::win32
