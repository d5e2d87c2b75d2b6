// Program entry: one Offtide per session (a second start hands its command
// line over and ends, saying why when the running one did not use it or did
// not answer), the command line, the ports the countdown and its waits
// use, the three windows, the message loop.
#include "accessible_names.h"
#include "application.h"
#include "captions.h"
#include "command_line.h"
#include "console.h"
#include "instance.h"
#include "ports/boot_clock.h"
#include "ports/power.h"
#include "ports/single_instance.h"
#include "ports/sleep_block.h"
#include "ports/triggers/activity_sampler.h"
#include "ports/triggers/idle_monitor.h"
#include "ports/triggers/program_watch.h"
#include "ports/warning.h"
#include "ui_language.h"
#include "version.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace offtide::win32 {
namespace {

// The language of a line for the console, where it can show the chosen
// one's script; where there is no console the line comes in a window,
// which keeps the chosen one.
std::size_t ConsoleLanguage(ConsoleStream stream)
{
    const std::string charset = ConsoleCharset(stream);
    return charset.empty() ? CurrentLanguage() : TerminalLanguage(CurrentLanguage(), charset);
}

// The message window a start without a countdown shows; it ends with it.
void SayInWindow(std::string_view text)
{
    InitControlClasses();
    MessageWindows messages;
    messages.Show(nullptr, text);
    messages.WaitUntilClosed();
}

// The usage or the version: on the console this start came from (or
// where its output is redirected), else in a message window.
int SayInfo(std::string_view (*words)())
{
    {
        const SpeakingIn onConsole(ConsoleLanguage(ConsoleStream::Output));
        if (SayOnConsole(words(), ConsoleStream::Output))
            return 0;
    }
    SayInWindow(words());
    return 0;
}

int Main(int showCommand)
{
    // The user's language, before anything is said.
    ChooseUiLanguage();
    const auto args = ArgumentsOf(GetCommandLineW());
    switch (InfoOption(args)) {
    case InfoRequest::Help:
        return SayInfo([] { return std::string_view(kUsageText); });
    case InfoRequest::Version:
        return SayInfo([] { return kVersionText; });
    case InfoRequest::None:
        break;
    }
    // A question is answered on the console, where there is one; anything
    // else a second start says comes in a window.
    const InstanceQuery query = QueryOption(args);
    const std::size_t saidIn = query != InstanceQuery::None ? ConsoleLanguage(ConsoleStream::Output) : CurrentLanguage();
    InstanceLock lock;
    const Claimed claimed = ClaimInstance(lock, HandOverRequest(args, saidIn));
    AfterClaim after;
    {
        const SpeakingIn in(saidIn);
        after = AfterInstanceClaim(claimed.claim, claimed.answer, query);
    }
    if (!after.run) {
        // A question from a console is answered there, as one safe line.
        if (query != InstanceQuery::None && !after.message.empty() &&
            SayOnConsole(after.message, after.isOutput ? ConsoleStream::Output : ConsoleStream::Error))
            return after.exitStatus;
        // No countdown window here: the message is all this start shows,
        // in the window a first start's messages come in, and it ends with it.
        if (!after.message.empty())
            SayInWindow(after.message);
        return after.exitStatus;
    }
    SystemShutdownCalls calls;
    Win32PowerControl power(calls);
    MessageWindows messages;
    SystemSleepCalls sleepCalls;
    Win32SleepBlock sleep(sleepCalls);
    SystemNotifyCalls notify;
    // What the waits other than a time are seen with; made before the
    // countdown, so they outlive it.
    Win32ProgramWatch programs;
    Win32ActivitySampler activity;
    Win32IdleMonitor idle;
    Win32BootClock bootClock;
    // COM for the names a screen reader hears, up until the windows are gone.
    Win32AccessibleNames names;
    Application app(power, messages, &sleep, &notify, {&programs, &activity, &idle}, &names);
    app.Model().SetBootClock(&bootClock);
    if (!app.Create(args))
        return 1;
    return app.Run(showCommand);
}

}  // namespace
}  // namespace offtide::win32

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    return offtide::win32::Main(showCommand);
}
