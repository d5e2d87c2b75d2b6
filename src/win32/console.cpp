#include "console.h"

#include "text.h"

#include <windows.h>

namespace offtide::win32 {
namespace {

bool WriteAll(HANDLE handle, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(handle, data, size, &written, nullptr) && written == size;
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

HANDLE StandardHandle(ConsoleStream stream)
{
    return GetStdHandle(stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Redirected to a file or a pipe.
bool Redirected(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && !IsConsole(handle) &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The parent's console, attached at the first line; a process already
// attached is refused with ERROR_ACCESS_DENIED, and has it.
bool HasConsole(HANDLE handle)
{
    return IsConsole(handle) || AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

bool SayOnConsole(std::string_view utf8, ConsoleStream stream)
{
    HANDLE handle = StandardHandle(stream);
    // Redirected: the bytes as they are, UTF-8, for the file or the pipe.
    if (Redirected(handle)) {
        const std::string line = std::string(utf8) + "\r\n";
        return WriteAll(handle, line.data(), DWORD(line.size()));
    }
    // A console: the parent's, written as characters, not in its code page.
    if (!HasConsole(handle))
        return false;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring line = Widen(utf8) + L"\r\n";
    DWORD written = 0;
    const bool ok = WriteConsoleW(console, line.data(), DWORD(line.size()), &written, nullptr) != 0;
    CloseHandle(console);
    return ok;
}

std::string ConsoleCharset(ConsoleStream stream)
{
    HANDLE handle = StandardHandle(stream);
    if (Redirected(handle))
        return "UTF-8";
    if (!HasConsole(handle))
        return {};
    const UINT page = GetConsoleOutputCP();
    return page ? "CP" + std::to_string(page) : std::string();
}

}  // namespace offtide::win32
