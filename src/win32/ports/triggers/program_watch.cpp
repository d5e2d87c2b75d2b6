#include "ports/triggers/program_watch.h"

#include "base_window.h"
#include "ports/power.h"
#include "text.h"

#include <tlhelp32.h>

#include <algorithm>
#include <utility>

namespace offtide::win32 {
namespace {

constexpr std::wstring_view kExe = L".exe";

bool SameFileName(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool FileNameBefore(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_LESS_THAN;
}

std::wstring_view FileNameOf(std::wstring_view image)
{
    const std::size_t slash = image.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? image : image.substr(slash + 1);
}

// ".exe" alone is a name, not an extension.
std::wstring_view WithoutExe(std::wstring_view name)
{
    if (name.size() > kExe.size() && SameFileName(name.substr(name.size() - kExe.size()), kExe))
        name.remove_suffix(kExe.size());
    return name;
}

struct Process {
    DWORD pid;
    std::wstring exeFile;
};

// The running processes but this one: those of this session, or the one
// with the id only, wherever it runs. False with the error when no snapshot
// could be taken. A process whose session cannot be read is left out: a
// user can read it for every process of their own.
bool RunningProcesses(std::vector<Process>& processes, DWORD& error, DWORD only = 0)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    DWORD session = 0;
    const bool knowSession = ProcessIdToSessionId(self, &session);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        const DWORD pid = entry.th32ProcessID;
        DWORD theirs = 0;
        // A process without threads has ended; it stays listed while
        // someone holds a handle to it.
        if (pid == 0 || pid == self || entry.cntThreads == 0 || (only && pid != only))
            continue;
        if (!only && knowSession && !(ProcessIdToSessionId(pid, &theirs) && theirs == session))
            continue;
        processes.push_back({pid, entry.szExeFile});
    }
    CloseHandle(snapshot);
    return true;
}

// The snapshot's name of one process; empty when it is not there.
std::wstring SnapshotName(DWORD pid)
{
    std::vector<Process> found;
    DWORD error = ERROR_SUCCESS;
    return RunningProcesses(found, error, pid) && !found.empty() ? found.front().exeFile : std::wstring();
}

// A process opened to wait on: SYNCHRONIZE, and where granted the right to
// read its image path and owner.
struct Opened {
    HANDLE process = nullptr;
    DWORD error = ERROR_SUCCESS;
    std::wstring image;  // empty where it could not be read
};

Opened OpenToWatch(DWORD pid)
{
    Opened opened;
    opened.process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!opened.process && GetLastError() == ERROR_ACCESS_DENIED)
        opened.process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!opened.process) {
        opened.error = GetLastError();
        return opened;
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = DWORD(path.size());
        if (QueryFullProcessImageNameW(opened.process, 0, path.data(), &size)) {
            path.resize(size);
            opened.image = std::move(path);
            break;
        }
        // Paths reach 32767 characters at most.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768)
            break;
        path.resize(path.size() * 4);
    }
    return opened;
}

// A process that has ended can still be opened while someone holds a
// handle to it; it no longer runs.
bool HasEnded(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// The user a process runs as (its token's TOKEN_USER); empty where it
// cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        user.clear();
    CloseHandle(token);
    return user;
}

// Whose process it is, by the owner of its token; where that cannot be
// read, by its session. A process that allows neither is no process of
// this user: Windows lets a user read both of their own processes, even the
// elevated ones.
bool OfAnotherUser(HANDLE process, DWORD pid)
{
    const std::vector<BYTE> theirs = TokenUserOf(process);
    if (!theirs.empty()) {
        const std::vector<BYTE> ours = TokenUserOf(GetCurrentProcess());
        if (!ours.empty())
            return !EqualSid(reinterpret_cast<const TOKEN_USER*>(theirs.data())->User.Sid,
                             reinterpret_cast<const TOKEN_USER*>(ours.data())->User.Sid);
    }
    DWORD theirSession = 0;
    DWORD ourSession = 0;
    if (ProcessIdToSessionId(pid, &theirSession) && ProcessIdToSessionId(GetCurrentProcessId(), &ourSession))
        return theirSession != ourSession;
    return true;
}

WatchStart CannotWatch(std::string name, DWORD error)
{
    WatchStart start;
    start.found = WatchStart::Found::CannotWatch;
    start.name = std::move(name);
    start.reason = SystemReason(error);
    return start;
}

}  // namespace

std::wstring ProgramNameOf(std::wstring_view image)
{
    return std::wstring(WithoutExe(FileNameOf(image)));
}

bool IsProgramNamed(std::wstring_view image, std::wstring_view asked)
{
    return !asked.empty() && SameFileName(WithoutExe(FileNameOf(image)), WithoutExe(asked));
}

// One process waited on. The pool's callback reads window, generation and
// index; it may run until its wait is unregistered, so the entry lives
// until then.
struct Win32ProgramWatch::Watched {
    HWND window = nullptr;
    UINT generation = 0;
    std::size_t index = 0;
    HANDLE process = nullptr;
    HANDLE wait = nullptr;

    ~Watched()
    {
        // INVALID_HANDLE_VALUE: returns once a callback that has begun is
        // done, so none runs after this.
        if (wait)
            UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
        if (process)
            CloseHandle(process);
    }

    static void CALLBACK OnSignalled(void* param, BOOLEAN /*timedOut*/)
    {
        const auto* self = static_cast<const Watched*>(param);
        PostMessageW(self->window, kEndedMessage, self->generation, LPARAM(self->index));
    }
};

class Win32ProgramWatch::EndWindow : public BaseWindow<EndWindow> {
public:
    explicit EndWindow(Win32ProgramWatch& owner) : owner_(owner) {}
    ~EndWindow() { DestroyOwnWindow(); }

    bool Create() { return CreateMessageOnly(L"Offtide.ProgramWatch"); }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg != kEndedMessage)
            return Default(msg, wParam, lParam);
        owner_.Ended(wParam, lParam);
        return 0;
    }

private:
    Win32ProgramWatch& owner_;
};

Win32ProgramWatch::Win32ProgramWatch() = default;

Win32ProgramWatch::~Win32ProgramWatch()
{
    Stop();
}

void Win32ProgramWatch::Stop()
{
    watched_.clear();
    running_ = 0;
    listener_ = nullptr;
    ++generation_;
}

WatchStart Win32ProgramWatch::WatchPid(std::int64_t pid, ProgramWatchListener& listener)
{
    // A watch that does not begin leaves the one that was on: the one on
    // stops only once the new one has its processes (Watch).
    // 0 is the System Idle process, which never ends.
    if (pid <= 0 || pid > std::int64_t(MAXDWORD))
        return {};
    const DWORD id = DWORD(pid);
    Opened opened = OpenToWatch(id);
    if (!opened.process) {
        // ERROR_INVALID_PARAMETER: no process has that id.
        if (opened.error == ERROR_INVALID_PARAMETER)
            return {};
        return CannotWatch(Narrow(ProgramNameOf(SnapshotName(id))), opened.error);
    }
    if (HasEnded(opened.process)) {
        CloseHandle(opened.process);
        return {};
    }
    WatchStart start;
    start.name = Narrow(ProgramNameOf(opened.image.empty() ? SnapshotName(id) : opened.image));
    start.otherUser = OfAnotherUser(opened.process, id);
    return Watch({opened.process}, std::move(start), listener);
}

WatchStart Win32ProgramWatch::WatchName(std::string_view name, ProgramWatchListener& listener)
{
    const std::wstring asked = Widen(name);
    std::vector<Process> processes;
    DWORD error = ERROR_SUCCESS;
    if (!RunningProcesses(processes, error))
        return CannotWatch(std::string(name), error);

    WatchStart start;
    start.name = Narrow(WithoutExe(asked));
    std::vector<HANDLE> handles;
    DWORD denied = ERROR_SUCCESS;
    for (const Process& process : processes) {
        if (!IsProgramNamed(process.exeFile, asked))
            continue;
        Opened opened = OpenToWatch(process.pid);
        if (!opened.process) {
            // Gone since the snapshot, or one that cannot be waited on:
            // then the end of the others would not be the program's.
            if (opened.error != ERROR_INVALID_PARAMETER)
                denied = opened.error;
            continue;
        }
        // Ended since the snapshot, or its id already taken by another.
        if (HasEnded(opened.process) || (!opened.image.empty() && !IsProgramNamed(opened.image, asked))) {
            CloseHandle(opened.process);
            continue;
        }
        if (handles.empty())
            start.name = Narrow(ProgramNameOf(process.exeFile));  // as the program spells it
        handles.push_back(opened.process);
    }
    if (denied != ERROR_SUCCESS) {
        for (const HANDLE handle : handles)
            CloseHandle(handle);
        return CannotWatch(std::move(start.name), denied);
    }
    if (handles.empty())
        return {};
    return Watch(std::move(handles), std::move(start), listener);
}

WatchStart Win32ProgramWatch::Watch(std::vector<HANDLE> processes, WatchStart start,
                                    ProgramWatchListener& listener)
{
    Stop();
    // Every handle belongs to an entry first, so each is closed once
    // whatever fails below.
    for (const HANDLE process : processes) {
        auto watched = std::make_unique<Watched>();
        watched->process = process;
        watched->generation = generation_;
        watched->index = watched_.size();
        watched_.push_back(std::move(watched));
    }
    if (!window_) {
        auto window = std::make_unique<EndWindow>(*this);
        if (!window->Create()) {
            const DWORD error = GetLastError();
            Stop();
            return CannotWatch(std::move(start.name), error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
        }
        window_ = std::move(window);
    }
    for (const auto& watched : watched_) {
        watched->window = window_->Window();
        if (!RegisterWaitForSingleObject(&watched->wait, watched->process, &Watched::OnSignalled,
                                         watched.get(), INFINITE, WT_EXECUTEONLYONCE)) {
            const DWORD error = GetLastError();
            watched->wait = nullptr;
            Stop();
            return CannotWatch(std::move(start.name), error);
        }
    }
    start.found = WatchStart::Found::Watching;
    start.count = int(watched_.size());
    running_ = watched_.size();
    listener_ = &listener;
    return start;
}

void Win32ProgramWatch::Ended(WPARAM generation, LPARAM index)
{
    if (generation != generation_ || !listener_ || std::size_t(index) >= watched_.size())
        return;
    auto& watched = watched_[std::size_t(index)];
    if (!watched)
        return;
    watched.reset();
    if (--running_ > 0)
        return;
    // The watch is over before the listener hears of it, so it may begin
    // another.
    ProgramWatchListener& listener = *listener_;
    Stop();
    listener.ProgramsEnded();
}

std::vector<std::string> Win32ProgramWatch::RunningNames()
{
    std::vector<Process> processes;
    DWORD error = ERROR_SUCCESS;
    if (!RunningProcesses(processes, error))
        return {};
    // Kept in order as they come: each name once, whatever its case.
    std::vector<std::wstring> names;
    for (const Process& process : processes) {
        std::wstring name = ProgramNameOf(process.exeFile);
        const auto at = std::lower_bound(names.begin(), names.end(), name, FileNameBefore);
        if (at == names.end() || !SameFileName(*at, name))
            names.insert(at, std::move(name));
    }
    std::vector<std::string> running;
    running.reserve(names.size());
    for (const std::wstring& name : names)
        running.push_back(Narrow(name));
    return running;
}

}  // namespace offtide::win32
