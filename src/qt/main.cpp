#include "captions.h"
#include "command_line.h"
#include "countdown.h"
#include "dbus/call.h"
#include "instance.h"
#include "language.h"
#include "messages.h"
#include "ports/boot_clock.h"
#include "ports/power.h"
#include "ports/sleep_block.h"
#include "ports/warning.h"
#include "ports/single_instance.h"
#include "ports/triggers/activity_sampler.h"
#include "ports/triggers/idle/linux_idle_monitor.h"
#include "ports/triggers/program_watch.h"
#include "main_window.h"
#include "version.h"

#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::qt {

namespace {

// Writes all of text to standard output; false when it could not.
bool Print(std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

void PrintError(std::string_view text)
{
    std::fprintf(stderr, "offtide: %.*s\n", int(text.size()), text.data());
}

// Works around QApplication without a display: its platform plugin prints
// several lines and aborts (qFatal), where one line of ours and status 1 say
// it better. So while QApplication connects to the display, Qt's messages
// are held back, and a fatal one ends the program with ours. Can go once Qt
// can say that no platform opened instead of aborting.
bool g_openingDisplay = false;
QByteArray g_heldBack;
QtMessageHandler g_qtHandler = nullptr;

void OpeningDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!g_openingDisplay) {
        g_qtHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        PrintError(offtide::kNoDisplayMessage);
        std::_Exit(1);
    }
    g_heldBack += text.toLocal8Bit() + '\n';
}

// At the end, how long the notification's server may take to hear that it
// is withdrawn.
constexpr int kWithdrawAtExitMs = 1000;

// The countdown and its windows, built while the single-instance claim is
// answered, idle until this start is the one to count down.
struct Running {
    Running(const BusOpener& systemBus, const BusOpener& sessionBus)
        : power(systemBus, sessionBus),
          sleep(systemBus, sessionBus),
          warning(sessionBus),
          idle(sessionBus),
          countdown(power, &sleep, &warning),
          mainWindow(countdown)
    {
        countdown.SetTriggerPorts({&programs, &activity, &idle});
        countdown.SetBootClock(&bootClock);
    }
    LinuxPower power;
    LinuxSleepBlock sleep;
    NotificationWarning warning;
    // The waits' ports outlive the countdown that watches with them.
    LinuxProgramWatch programs;
    LinuxActivitySampler activity;
    LinuxIdleMonitor idle;
    LinuxBootClock bootClock;
    offtide::Countdown countdown;
    MainWindow mainWindow;
};

// SIGTERM, SIGINT and SIGHUP end the program the way 退出 does, through the
// event loop: the handler only writes a byte that the loop reads.
int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int)
{
    const char byte = 1;
    const int saved = errno;
    (void)!::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void EndOnSignals(QObject* context)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Works around Qt's AT-SPI bridge (QAtSpiDBusConnection, Qt 6.4 to at least
// 6.8), which looks for the screen reader's bus with blocking calls on the
// session bus when it is made: as the event loop starts (QGuiApplication::
// exec sets the accessibility root) or at the first window shown. On a
// session bus that does not answer that would freeze the program for Qt's
// 25-second limit. So the root waits until the claim has been answered or
// given up on, and no window is shown before; when the session bus stayed
// silent, AT-SPI's own variable names the screen reader's bus directly,
// pointed nowhere: the bridge stays off at once, as it would be anyway with
// nobody answering on the session bus. Can go once Qt's bridge asks
// asynchronously: then the end-to-end test of a silent session bus
// (tests/qt/ports/e2e_edges.py) starts in time without it.
void HoldAccessibilityBack()
{
    QAccessible::installRootObjectHandler([](QObject*) {});
}

void KeepAccessibilityOffTheBus()
{
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/offtide-session-bus-silent");
}

void LetAccessibilityIn()
{
    QAccessible::installRootObjectHandler(nullptr);
    QAccessible::setRootObject(qApp);
}

// "offtide status" and "offtide cancel": a question for the running
// Offtide over the session bus, answered on the terminal. It needs no
// display, so it works from a terminal the desktop is not on.
int AskTheRunningOne(char* argv[], const std::vector<std::string>& args, offtide::InstanceQuery query)
{
    SingleInstance instance(StandardBus(QDBusConnection::SessionBus));
    instance.Claim(args);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    EndOnSignals(&app);
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&](SingleInstance::Role role) {
        const offtide::AfterClaim after = offtide::AfterInstanceClaim(role, instance.HandOverAnswer(), query);
        // The answer comes from another process: one safe line, whoever sent it.
        const std::string said = offtide::TerminalSafe(after.message, offtide::kReasonMaxChars);
        if (after.isOutput)
            Print(said + '\n');
        else if (!said.empty())
            PrintError(said);
        QCoreApplication::exit(after.exitStatus);
    });
    return app.exec();
}

}  // namespace

int Run(int argc, char* argv[])
{
    // The command line is the program's: read it before Qt could take its
    // own options out of it. Qt's settings stay available through its
    // environment variables (QT_QPA_PLATFORM and the like).
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The desktop's language, read as gettext reads it, before anything is said.
    offtide::SetLanguage(offtide::ChooseLanguage(
        offtide::UiLanguagesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); })));
    switch (offtide::InfoOption(args)) {
    case offtide::InfoRequest::Help:
        return Print(offtide::kUsageText) ? 0 : 1;
    case offtide::InfoRequest::Version:
        return Print(std::string(offtide::kVersionText) + '\n') ? 0 : 1;
    case offtide::InfoRequest::None:
        break;
    }
    if (const offtide::InstanceQuery query = offtide::QueryOption(args); query != offtide::InstanceQuery::None)
        return AskTheRunningOne(argv, args, query);

    // A second start hands its command line to the first and ends. The
    // session bus is opened off this thread while Qt connects to the
    // display and the windows are built; the claim's answer comes from the
    // event loop, within a bound. The windows are armed and shown only when
    // the countdown is ours to run.
    const auto systemBus = StandardBus(QDBusConnection::SystemBus);
    const auto sessionBus = StandardBus(QDBusConnection::SessionBus);
    SingleInstance instance(sessionBus);
    instance.Claim(args);

    // Not a client of the X session manager: a session saved with Offtide
    // in it would start it again at the next login, with nothing to count
    // down (the time is gone, and the command line with it), and registering
    // costs round trips before the window shows. Ending the session still
    // ends the program.
    QCoreApplication::setAttribute(Qt::AA_DisableSessionManager);
    int qtArgc = 1;
    g_qtHandler = qInstallMessageHandler(OpeningDisplayHandler);
    g_openingDisplay = true;
    QApplication app(qtArgc, argv);
    g_openingDisplay = false;
    qInstallMessageHandler(g_qtHandler);
    if (!g_heldBack.isEmpty())
        std::fputs(g_heldBack.constData(), stderr);
    EndOnSignals(&app);
    HoldAccessibilityBack();

    QGuiApplication::setDesktopFileName(QStringLiteral("offtide"));

    Running running(systemBus, sessionBus);
    MainWindow& mainWindow = running.mainWindow;
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&](SingleInstance::Role role) {
        const offtide::AfterClaim after = offtide::AfterInstanceClaim(role, instance.HandOverAnswer());
        if (!after.run) {
            if (!after.message.empty())
                PrintError(after.message);
            QCoreApplication::exit(after.exitStatus);
            return;
        }
        if (instance.TimedOut()) {
            PrintError(offtide::kInstanceBusSilentMessage);
            KeepAccessibilityOffTheBus();
        }
        // Later starts are judged by the running countdown; what they get
        // wrong is theirs to say.
        instance.SetJudge([&mainWindow](const std::vector<std::string>& handed) { return mainWindow.HandOver(handed); });
        if (const std::string why = mainWindow.Begin(args); !why.empty())
            PrintError(why);
        QObject::connect(&running.warning, &NotificationWarning::pauseRequested, &mainWindow,
                         &MainWindow::PauseFromWarning);
        QObject::connect(&running.warning, &NotificationWarning::snoozeRequested, &mainWindow, &MainWindow::OnSnooze);
        mainWindow.show();
        // Once the window is on the screen: the bridge's round trips on the
        // session bus then follow its map instead of holding it up, and a
        // screen reader learns of the program as its window appears.
        LetAccessibilityIn();
    });
    const int status = app.exec();
    // What the desktop shows of us goes with us; the sleep block is given
    // back as the countdown ends, below.
    running.warning.WithdrawBeforeExit(kWithdrawAtExitMs);
    return status;
}

}  // namespace offtide::qt

int main(int argc, char* argv[])
{
    return offtide::qt::Run(argc, argv);
}
