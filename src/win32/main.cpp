// Program entry: one Offtide per session (a second start hands its command
// line over and ends, or says the running one did not answer), the command line, the three windows, the message loop.
#include "application.h"
#include "captions.h"
#include "desktop_win32.h"
#include "instance.h"
#include "power_win32.h"
#include "single_instance.h"
#include "text.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    using namespace offtide::win32;
    const auto args = ArgumentsOf(GetCommandLineW());
    InstanceLock lock;
    if (const offtide::AfterClaim after = offtide::AfterInstanceClaim(ClaimInstance(lock, args)); !after.run) {
        // No window and no countdown exist yet: this box is all there is.
        if (!after.message.empty())
            MessageBoxW(nullptr, Widen(after.message).c_str(), Widen(offtide::kProgramTitle).c_str(),
                        MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return after.exitStatus;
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
