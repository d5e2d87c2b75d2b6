// Program entry: one Offtide per session (a second start hands its command
// line over and ends), the command line, the three windows, the message loop.
#include "application.h"
#include "desktop_win32.h"
#include "power_win32.h"
#include "single_instance.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    using namespace offtide::win32;
    const auto args = ArgumentsOf(GetCommandLineW());
    const InstanceLock lock;
    if (!lock.First()) {
        // The running one takes it from here, whatever it makes of it.
        if (const HWND running = FindRunningMainWindow(); running && HandOver(running, args))
            return 0;
        // None answered (it is ending, or hung): run on our own.
    }
    SystemShutdownCalls calls;
    Win32PowerControl power(calls);
    MessageWindows messages;
    SystemSleepCalls sleepCalls;
    Win32SleepBlock sleep(sleepCalls);
    SystemNotifyCalls notify;
    Application app(power, messages, &sleep, &notify);
    if (!app.Create(args))
        return 1;
    return app.Run(showCommand);
}
