#include "power_win32.h"

#include "text.h"

namespace offtide::win32 {
namespace {

// Returns ERROR_SUCCESS, or why the privilege could not be enabled.
DWORD EnableShutdownPrivilege()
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

}  // namespace

std::string DescribeError(DWORD code)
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
    std::string out = Narrow(text);
    if (!out.empty())
        out += ' ';
    out += "(error " + std::to_string(code) + ")";
    return out;
}

PowerResult Win32PowerControl::PowerRequest(PowerAction action)
{
    if (action != PowerAction::Logoff) {
        if (const DWORD error = EnableShutdownPrivilege(); error != ERROR_SUCCESS)
            return PowerResult::Failure(DescribeError(error));
    }
    if (!ExitWindowsEx(ExitWindowsFlag(action), 0))
        return PowerResult::Failure(DescribeError(GetLastError()));
    return PowerResult::Success();
}

}  // namespace offtide::win32
