#include "power_win32.h"

#include "table_check.h"
#include "text.h"

#include <array>
#include <optional>

namespace offtide::win32 {
namespace {

enum class Privilege { None = 1, Shutdown };

// How Windows is asked for each action, in PowerAction order. The flags
// are optional only so that a row that leaves them out shows: EWX_LOGOFF
// is 0.
struct ExitCall {
    PowerAction action;
    std::optional<UINT> flags;  // never EWX_FORCE
    // Logging off needs no privilege; the other three do.
    Privilege privilege;
};

constexpr std::array<ExitCall, kPowerActionCount> kExitCalls{{
    {PowerAction::Shutdown, EWX_SHUTDOWN, Privilege::Shutdown},
    {PowerAction::Reboot, EWX_REBOOT, Privilege::Shutdown},
    {PowerAction::PowerOff, EWX_POWEROFF, Privilege::Shutdown},
    {PowerAction::Logoff, EWX_LOGOFF, Privilege::None},
}};
static_assert(CompleteTable(kExitCalls, &ExitCall::action, &ExitCall::flags, &ExitCall::privilege),
              "one complete row per PowerAction, in its order");

// The enum value is the index, which the table's order check makes valid; action must be a real
// enumerator.
const ExitCall& ExitCallFor(PowerAction action)
{
    return kExitCalls[static_cast<std::size_t>(action)];
}

}  // namespace

UINT ExitWindowsFlags(PowerAction action)
{
    // For exits only: Sleep and Hibernate hold no flags to dereference.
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
    // Each branch reads GetLastError() straight after its own call, before CloseHandle can change
    // it. AdjustTokenPrivileges sets it even on success, which the last branch depends on.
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

std::string SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer of its own, hence the address and the
    // cast. IGNORE_INSERTS keeps messages with placeholders from failing for want of arguments. On
    // failure buffer stays null and length 0, giving an empty text.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer)
        LocalFree(buffer);
    // System messages end in a line break.
    const auto end = text.find_last_not_of(L" \t\r\n");
    // For "Access is denied." and a line break, end is 16 and erasing starts at 17; a text of
    // blanks alone is emptied.
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    const auto begin = text.find_first_not_of(L" \t\r\n");
    text.erase(0, begin == std::wstring::npos ? text.size() : begin);
    return Narrow(text);
}

std::string ErrorCodeText(DWORD code)
{
    return "Windows error " + std::to_string(code);
}

void Win32PowerControl::PowerRequest(PowerAction action, Done done)
{
    const ExitCall& call = ExitCallFor(action);
    DWORD error = ERROR_SUCCESS;
    if (call.privilege == Privilege::Shutdown)
        error = calls_.EnableShutdownPrivilege();
    if (error == ERROR_SUCCESS)
        error = calls_.StartExit(*call.flags, 0);
    if (error == ERROR_SUCCESS)
        done(PowerResult::Success());
    else
        done(PowerResult::Failure(SystemErrorText(error), ErrorCodeText(error)));
}

}  // namespace offtide::win32
