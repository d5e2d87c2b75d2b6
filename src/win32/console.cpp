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

}  // namespace

bool SayOnConsole(std::string_view utf8, ConsoleStream stream)
{
    const DWORD which = stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = GetStdHandle(which);
    // Redirected: the bytes as they are, UTF-8, for the file or the pipe.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && !IsConsole(handle) &&
        GetFileType(handle) != FILE_TYPE_UNKNOWN) {
        const std::string line = std::string(utf8) + "\r\n";
        return WriteAll(handle, line.data(), DWORD(line.size()));
    }
    // A console: the parent's, written as characters so any code page shows them.
    if (!IsConsole(handle) && !AttachConsole(ATTACH_PARENT_PROCESS))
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

}  // namespace offtide::win32
