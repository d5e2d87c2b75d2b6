// For e2e.sh: the user of a second start that failed. Waits until a
// message window of a process other than the running Offtide's appears,
// prints its text (UTF-8, one line) and clicks its OK. Fails when there is
// not exactly one main window, or no such message window comes. With the
// argument "running", the message window is the running Offtide's own.
#include "message_window.h"
#include "ports/single_instance.h"
#include "text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace offtide::win32 {
namespace {

struct Search {
    bool own = false;  // the running one's message, not another process's
    DWORD runningProcess = 0;
    HWND message = nullptr;
    int mainWindows = 0;
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK Look(HWND window, LPARAM param)
{
    auto& search = *reinterpret_cast<Search*>(param);
    const std::wstring name = ClassOf(window);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (name == kMainWindowClass)
        ++search.mainWindows;
    else if (name == L"Offtide.MessageWindow" && IsWindowVisible(window) &&
             (process == search.runningProcess) == search.own)
        search.message = window;
    return TRUE;
}

int Main(bool own)
{
    const HWND running = FindRunningMainWindow();
    if (!running) {
        std::fputs("no running Offtide\n", stderr);
        return 1;
    }
    Search search;
    search.own = own;
    GetWindowThreadProcessId(running, &search.runningProcess);
    // The second start shows its message once the running one answered.
    for (int attempt = 0; attempt < 600 && !search.message; ++attempt) {
        search.mainWindows = 0;
        EnumWindows(&Look, reinterpret_cast<LPARAM>(&search));
        if (!search.message)
            Sleep(100);
    }
    if (!search.message) {
        std::fputs(search.own ? "no message window of the running Offtide came\n"
                              : "no message window of another process came\n",
                   stderr);
        return 1;
    }
    if (search.mainWindows != 1) {
        std::fprintf(stderr, "%d main windows, expected the running one only\n", search.mainWindows);
        return 1;
    }
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(GetDlgItem(search.message, MessageWindow::kTextId), WM_GETTEXT, 512,
                        reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000, &copied);
    // "\n" alone, for the shell that compares the line.
    _setmode(_fileno(stdout), _O_BINARY);
    std::printf("%s\n", Narrow(text).c_str());
    std::fflush(stdout);
    PostMessageW(search.message, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

}  // namespace
}  // namespace offtide::win32

int main(int argc, char** argv)
{
    return offtide::win32::Main(argc == 2 && std::string(argv[1]) == "running");
}
