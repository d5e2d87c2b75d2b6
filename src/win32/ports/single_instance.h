// One Offtide per session: the first start holds a named mutex in the
// session's namespace; a second start hands its command line to the
// running main window with WM_COPYDATA, and the running one answers with
// another WM_COPYDATA to a window of the second start, which waits inside
// its SendMessage meanwhile. This only finds out how the claim went; what
// a start then does is the core's rule (instance.h).
#pragma once

#include "base_window.h"
#include "instance.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::win32 {

// "Local\\": this session only; another user's Offtide is not ours.
inline constexpr wchar_t kInstanceMutexName[] = L"Local\\Offtide.Countdown.Instance";
// The main window's class, by which a second start finds the running one.
inline constexpr wchar_t kMainWindowClass[] = L"Offtide.MainWindow";
// WM_COPYDATA's dwData for a command line: "OFTA".
inline constexpr ULONG_PTR kArgumentsCopyData = 0x4F465441;
// WM_COPYDATA's dwData for the running Offtide's answer: "OFTR".
inline constexpr ULONG_PTR kAnswerCopyData = 0x4F465452;
// More than any command line can hold: anything larger is not ours.
inline constexpr DWORD kMaxArgumentsBytes = 64 * 1024;
// The class of a second start's window for the answer.
inline constexpr wchar_t kAnswerWindowClass[] = L"Offtide.AnswerWindow";

// The arguments as WM_COPYDATA carries them: each UTF-8 argument followed
// by a zero byte; no arguments, no bytes.
std::string PackArguments(const std::vector<std::string>& args);
// Back again; nothing when the data is not a command line of ours (other
// dwData, too large, not ending in a zero byte).
std::optional<std::vector<std::string>> UnpackArguments(const COPYDATASTRUCT& data);
// The answer as WM_COPYDATA carries it: its UTF-8 bytes; nothing when the
// data is no answer of ours.
std::optional<std::string> UnpackAnswer(const COPYDATASTRUCT& data);

// A second start's window for the answer: message-only; its handle goes
// with the command line as WM_COPYDATA's wParam.
class AnswerWindow : public BaseWindow<AnswerWindow> {
public:
    AnswerWindow() = default;
    ~AnswerWindow() { DestroyOwnWindow(); }
    bool Create();
    // Nothing until the answer came.
    const std::optional<std::string>& Answer() const { return answer_; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    std::optional<std::string> answer_;
};

// The running side: gives the answer to the window a command line came
// with (from is the running main window). False when that is no answer
// window of ours or it did not take the answer.
bool SendAnswer(HWND from, HWND asker, std::string_view answer);

// The session's mutex, held for the process's life.
class InstanceLock {
public:
    explicit InstanceLock(const wchar_t* name = kInstanceMutexName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // False when no mutex could be made (then nobody can hold it).
    bool Made() const { return mutex_ != nullptr; }
    // False when another process of this session holds it already.
    bool First() const { return first_; }
    // Lets go of it and makes it again: whoever held it may have ended.
    void Retake();

private:
    void Make();

    std::wstring name_;
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// The running Offtide's main window, waiting a little for one that is
// still starting; nullptr when none comes.
HWND FindRunningMainWindow();
// Hands the arguments over, letting the running window come forward, and
// gives its answer (empty when it used the line or there was none to use).
// Nothing when the line was not taken or no answer came back.
std::optional<std::string> HandOver(HWND running, const std::vector<std::string>& args);

struct Claimed {
    InstanceClaim claim = InstanceClaim::Alone;
    std::string answer;  // the running Offtide's, when handed over
};

// How the claim went: the mutex's, then (when it is held) the hand-over's
// to the window findRunning() gives. A failed hand-over makes the mutex
// once more, for an owner that ended meanwhile.
template <typename FindRunning>
Claimed ClaimInstance(InstanceLock& lock, const std::vector<std::string>& args, FindRunning findRunning)
{
    if (!lock.Made())
        return {InstanceClaim::Alone, {}};
    if (lock.First())
        return {InstanceClaim::First, {}};
    if (const HWND running = findRunning())
        if (std::optional<std::string> answer = HandOver(running, args))
            return {InstanceClaim::HandedOver, std::move(*answer)};
    // None answered: it may have ended meanwhile, then this start is the
    // first; otherwise it is hung or not ours.
    lock.Retake();
    return {lock.Made() && lock.First() ? InstanceClaim::First : InstanceClaim::NoAnswer, {}};
}

// The same with the running Offtide's main window.
inline Claimed ClaimInstance(InstanceLock& lock, const std::vector<std::string>& args)
{
    return ClaimInstance(lock, args, FindRunningMainWindow);
}

}  // namespace offtide::win32
