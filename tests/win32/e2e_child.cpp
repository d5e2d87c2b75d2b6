// For e2e.sh: a Windows program for offtide.exe to wait for. "ends
// SECONDS" prints its process id on standard output (what `offtide.exe
// ACTION after PID` is given) and ends after that many seconds.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || std::wcscmp(argv[1], L"ends") != 0) {
        std::fprintf(stderr, "usage: offtide_e2e_child ends SECONDS\n");
        return 2;
    }
    std::printf("%lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10)) * 1000);
    return 0;
}
