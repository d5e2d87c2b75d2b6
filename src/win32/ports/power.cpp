#include "ports/power.h"

#include "base_window.h"
#include "messages.h"
#include "table_check.h"
#include "text.h"

#include <array>
#include <optional>
#include <utility>

namespace offtide::win32 {
namespace {

enum class Privilege { None = 1, Shutdown };
enum class Way { Exit = 1, Sleep, Hibernate };

// How Windows is asked for each action, in PowerAction order. The flags
// are optional only so that a row that leaves them out shows: EWX_LOGOFF
// is 0.
struct ExitCall {
    PowerAction action;
    Way way;
    std::optional<UINT> flags;  // ExitWindowsEx's, never EWX_FORCE; none for a sleep
    // Logging off needs no privilege; the others do, SetSuspendState too.
    Privilege privilege;
};

constexpr std::array<ExitCall, kPowerActionCount> kExitCalls{{
    {PowerAction::Shutdown, Way::Exit, EWX_SHUTDOWN, Privilege::Shutdown},
    {PowerAction::Reboot, Way::Exit, EWX_REBOOT, Privilege::Shutdown},
    {PowerAction::PowerOff, Way::Exit, EWX_POWEROFF, Privilege::Shutdown},
    {PowerAction::Logoff, Way::Exit, EWX_LOGOFF, Privilege::None},
    {PowerAction::Sleep, Way::Sleep, std::nullopt, Privilege::Shutdown},
    {PowerAction::Hibernate, Way::Hibernate, std::nullopt, Privilege::Shutdown},
}};
static_assert(CompleteTable(kExitCalls, &ExitCall::action, &ExitCall::way, &ExitCall::privilege),
              "one complete row per PowerAction, in its order");

constexpr bool FlagsForExitsOnly()
{
    for (const ExitCall& call : kExitCalls)
        if ((call.way == Way::Exit) != call.flags.has_value())
            return false;
    return true;
}
static_assert(FlagsForExitsOnly(), "ExitWindowsEx flags for every exit, and for nothing else");

const ExitCall& ExitCallFor(PowerAction action)
{
    return kExitCalls[static_cast<std::size_t>(action)];
}

PowerResult ResultOf(DWORD error)
{
    if (error == ERROR_SUCCESS)
        return PowerResult::Success();
    return PowerResult::Failure(SystemErrorText(error), ErrorCodeText(error));
}

std::string NotAllowed(bool hibernate)
{
    return hibernate ? "IsPwrHibernateAllowed: FALSE" : "IsPwrSuspendAllowed: FALSE";
}

// One sleep on its way: what the thread needs, and what it brings back.
struct SuspendJob {
    ShutdownCalls& calls;
    bool hibernate;
    HWND answerTo;
    PowerControl::Done done;
    DWORD error = ERROR_SUCCESS;
};

constexpr UINT kSuspendAnswered = WM_APP + 1;

DWORD WINAPI SuspendThread(void* param)
{
    auto* job = static_cast<SuspendJob*>(param);
    job->error = job->calls.Suspend(job->hibernate);
    // The port is gone: so is the answer.
    if (!PostMessageW(job->answerTo, kSuspendAnswered, 0, reinterpret_cast<LPARAM>(job)))
        delete job;
    return 0;
}

}  // namespace

// Takes the sleep's answer on the UI thread.
class WakeWindow : public BaseWindow<WakeWindow> {
public:
    ~WakeWindow() { DestroyOwnWindow(); }

    bool Create() { return CreateMessageOnly(L"Offtide.Wake"); }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg != kSuspendAnswered)
            return Default(msg, wParam, lParam);
        auto* job = reinterpret_cast<SuspendJob*>(lParam);
        const PowerControl::Done done = std::move(job->done);
        const DWORD error = job->error;
        delete job;
        done(ResultOf(error));
        return 0;
    }
};

UINT ExitWindowsFlags(PowerAction action)
{
    return *ExitCallFor(action).flags;
}

DWORD SystemShutdownCalls::EnableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return GetLastError();
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD error = ERROR_SUCCESS;
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        error = GetLastError();
    } else if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
        error = GetLastError();
    } else if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        // "Succeeded" without the privilege: the account does not hold it.
        error = ERROR_NOT_ALL_ASSIGNED;
    }
    CloseHandle(token);
    return error;
}

DWORD SystemShutdownCalls::StartExit(UINT flags, DWORD reason)
{
    return ExitWindowsEx(flags, reason) ? ERROR_SUCCESS : GetLastError();
}

SystemShutdownCalls::~SystemShutdownCalls()
{
    if (powrprof_)
        FreeLibrary(powrprof_);
}

FARPROC SystemShutdownCalls::PowrProf(const char* name)
{
    if (!powrprof_) {
        // By its full path: a powrprof.dll beside the program is not Windows'.
        wchar_t path[MAX_PATH];
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        if (length == 0 || length + sizeof "\\powrprof.dll" > MAX_PATH)
            return nullptr;
        lstrcpyW(path + length, L"\\powrprof.dll");
        powrprof_ = LoadLibraryW(path);
        if (!powrprof_)
            return nullptr;
    }
    return GetProcAddress(powrprof_, name);
}

bool SystemShutdownCalls::SleepAllowed(bool hibernate)
{
    using Allowed = BOOLEAN(WINAPI*)();
    const auto allowed = reinterpret_cast<Allowed>(reinterpret_cast<void (*)()>(
        PowrProf(hibernate ? "IsPwrHibernateAllowed" : "IsPwrSuspendAllowed")));
    return allowed && allowed();
}

DWORD SystemShutdownCalls::Suspend(bool hibernate)
{
    using SetState = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    const auto set = reinterpret_cast<SetState>(reinterpret_cast<void (*)()>(PowrProf("SetSuspendState")));
    if (!set)
        return ERROR_PROC_NOT_FOUND;
    // Not forced (the second FALSE is ignored since Vista anyway); the wake-up
    // events the user set stay as they are.
    if (set(hibernate, FALSE, FALSE))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

std::string SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer)
        LocalFree(buffer);
    // System messages end in a line break.
    const auto end = text.find_last_not_of(L" \t\r\n");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    const auto begin = text.find_first_not_of(L" \t\r\n");
    text.erase(0, begin == std::wstring::npos ? text.size() : begin);
    return Narrow(text);
}

std::string ErrorCodeText(DWORD code)
{
    return "Windows error " + std::to_string(code);
}

std::string SystemReason(DWORD code)
{
    std::string text = SystemErrorText(code);
    return text.empty() ? ErrorCodeText(code) : text;
}

Win32PowerControl::Win32PowerControl(ShutdownCalls& calls) : calls_(calls) {}

Win32PowerControl::~Win32PowerControl() = default;

void Win32PowerControl::PowerRequest(PowerAction action, Done done)
{
    const ExitCall& call = ExitCallFor(action);
    const bool hibernate = call.way == Way::Hibernate;
    // Asked again: the answer at arming may have changed since.
    if (call.way != Way::Exit && !calls_.SleepAllowed(hibernate)) {
        done(PowerResult::Failure(std::string(UnavailableReason(action)), NotAllowed(hibernate)));
        return;
    }
    DWORD error = ERROR_SUCCESS;
    if (call.privilege == Privilege::Shutdown)
        error = calls_.EnableShutdownPrivilege();
    if (error != ERROR_SUCCESS || call.way == Way::Exit) {
        if (error == ERROR_SUCCESS)
            error = calls_.StartExit(*call.flags, 0);
        done(ResultOf(error));
        return;
    }
    StartSuspend(hibernate, std::move(done));
}

void Win32PowerControl::AskAbility(PowerAction action, Answered answered)
{
    // IsPwr…Allowed reads the power policy and returns at once: answered
    // before this returns.
    const Way way = ExitCallFor(action).way;
    answered(way == Way::Exit                               ? Ability::Unknown
             : calls_.SleepAllowed(way == Way::Hibernate) ? Ability::Can
                                                          : Ability::Cannot);
}

void Win32PowerControl::StartSuspend(bool hibernate, Done done)
{
    if (!wake_) {
        wake_ = std::make_unique<WakeWindow>();
        if (!wake_->Create()) {
            const DWORD error = GetLastError();
            wake_.reset();
            done(ResultOf(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error));
            return;
        }
    }
    auto* job = new SuspendJob{calls_, hibernate, wake_->Window(), std::move(done)};
    if (const HANDLE thread = CreateThread(nullptr, 0, &SuspendThread, job, 0, nullptr)) {
        CloseHandle(thread);
        return;
    }
    const DWORD error = GetLastError();
    const Done failed = std::move(job->done);
    delete job;
    failed(ResultOf(error));
}

}  // namespace offtide::win32
