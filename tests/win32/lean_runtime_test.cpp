// offtide.exe is built without exceptions, on src/win32/lean_runtime.cpp:
// every error the library raises must still end the program, as the
// uncaught exception did, never be let through. Each case runs in a child
// process of this program, built the same way, and must end with abort's
// status 3 before it can say it went on.
//   lean_runtime_test            runs every case, exit 0 if all ended
//   lean_runtime_test CASE       runs one case
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Read through a volatile, so the compiler cannot see the size coming.
volatile std::size_t huge = std::size_t(-16);

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"new-out-of-memory", [] { char* p = new char[huge]; p[0] = 1; std::printf("%p\n", static_cast<void*>(p)); }},
    {"new-one-object", [] { struct Big { char b[0x7FFFFFF0]; }; Big* p = new Big; std::printf("%p\n", static_cast<void*>(p)); }},
    {"vector-too-long", [] { std::vector<int> v; v.reserve(v.max_size() + huge % 2 + 1); }},
    {"string-too-long", [] { std::string s; s.resize(s.max_size() + huge % 2 + 1); }},
    {"substr-past-the-end", [] { std::string s("ab"); std::printf("%s\n", s.substr(3 + huge % 2).c_str()); }},
    {"empty-function-called", [] { std::function<void()> f; f(); }},
};

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS*)
{
    return EXCEPTION_EXECUTE_HANDLER;
}

int RunChild(const char* name)
{
    // A case that crashes instead fails with the crash's code, at once:
    // no debugger is started, no error box waits for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    for (const Case& c : kCases)
        if (std::strcmp(c.name, name) == 0) {
            c.run();
            std::printf("%s: went on\n", name);
            return 0;
        }
    std::printf("no case %s\n", name);
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 2)
        return RunChild(argv[1]);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    int wrong = 0;
    for (const Case& c : kCases) {
        std::wstring line = L"\"" + std::wstring(self) + L"\" ";
        for (const char* p = c.name; *p; ++p)
            line += wchar_t(*p);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            std::printf("%s: cannot start (%lu)\n", c.name, GetLastError());
            ++wrong;
            continue;
        }
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        const bool aborted = status == 3;
        std::printf("%-22s exit status %#lx%s\n", c.name, status, aborted ? "" : ", want 0x3 (abort)");
        wrong += !aborted;
    }
    return wrong ? 1 : 0;
}
