// Program entry: the command line, the three windows, the message loop.
#include "application.h"
#include "power_win32.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    offtide::win32::SystemShutdownCalls calls;
    offtide::win32::Win32PowerControl power(calls);
    offtide::win32::MessageWindows messages;
    offtide::win32::Application app(power, messages);
    if (!app.Create(offtide::win32::ArgumentsOf(GetCommandLineW())))
        return 1;
    return app.Run(showCommand);
}
