// Program entry: one Offtide per session (a second start hands its command
// line over and ends, saying why when the running one did not use it or did
// not answer), the command line, the three windows, the message loop.
#include "application.h"
#include "desktop_win32.h"
#include "instance.h"
#include "power_win32.h"
#include "single_instance.h"
#include "ui_language.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    using namespace offtide::win32;
    // The user's language, before anything is said.
    ChooseUiLanguage();
    const auto args = ArgumentsOf(GetCommandLineW());
    InstanceLock lock;
    const Claimed claimed = ClaimInstance(lock, args);
    if (const offtide::AfterClaim after = offtide::AfterInstanceClaim(claimed.claim, claimed.answer);
        !after.run) {
        // No countdown window here: the message is all this start shows,
        // in the window a first start's messages come in, and it ends with it.
        if (!after.message.empty()) {
            InitControlClasses();
            MessageWindows messages;
            messages.Show(nullptr, after.message);
            messages.WaitUntilClosed();
        }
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
