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
#include <QThread>

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::qt {

namespace {

// The terminal's character set (TerminalCharset), set once at start.
std::string g_terminalCharset;

// Text for the terminal, in its character set: UTF-8 as it is; another as
// iconv makes it, with what it cannot hold approximated ("…" as "...") or
// shown as "?".
std::string ForTerminal(std::string_view utf8)
{
    if (g_terminalCharset.empty() || offtide::CharsetIsUtf8(g_terminalCharset))
        return std::string(utf8);
    const iconv_t convert = iconv_open((g_terminalCharset + "//TRANSLIT").c_str(), "UTF-8");
    if (convert == iconv_t(-1))
        return std::string(utf8);
    std::string out;
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(convert, &in, &inLeft, &to, &toLeft);
        out.append(buffer, std::size_t(to - buffer));
        if (done == std::size_t(-1) && errno != E2BIG) {
            // Not UTF-8, or nothing the charset has: one byte as "?".
            out += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(convert);
    return out;
}

// Writes all of text to standard output; false when it could not.
bool Print(std::string_view text)
{
    const std::string shown = ForTerminal(text);
    return std::fwrite(shown.data(), 1, shown.size(), stdout) == shown.size() && std::fflush(stdout) == 0;
}

void PrintError(std::string_view text)
{
    const std::string shown = ForTerminal(text);
    std::fprintf(stderr, "offtide: %.*s\n", int(shown.size()), shown.data());
}

// The language of the terminal's lines, which may not show the windows'
// script (offtide::TerminalLanguage); set once, before anything is said.
std::size_t g_terminalLanguage = offtide::kLanguageCount;

void PrintError(offtide::Text text)
{
    const offtide::SpeakingIn onTerminal(g_terminalLanguage);
    PrintError(std::string_view(text));
}

// The terminal's character set, as the locale's LC_CTYPE gives it. A
// locale that is not installed cannot be asked; its name says.
std::string TerminalCharset()
{
    if (std::setlocale(LC_CTYPE, ""))
        return nl_langinfo(CODESET);
    return offtide::CharsetFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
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

// Works around Qt's xcb platform plugin when the X server goes (Qt 6.4, as
// Debian 12 ships it): it warns "The X11 connection broke ..." and calls
// exit(1) from within its event processing, or Xlib's I/O error handler
// does after that warning and a line of its own. The event loop never
// returns, so the notification would stay with nobody behind its button.
// That warning is the program's last moment: the notification is
// withdrawn there, within the bound of an orderly end, and our line ends
// the program as Qt would have, status 1. Known by Qt's words; should they
// change, Qt's own line and exit come back. Can go once Qt tells the
// application that its display is gone instead of ending the process.
NotificationWarning* g_warning = nullptr;

void RunningHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("The X11 connection broke"))) {
        g_qtHandler(type, context, text);
        return;
    }
    // The warning is the UI thread's; from another one, only the line.
    if (g_warning && QThread::currentThread() == QCoreApplication::instance()->thread())
        g_warning->WithdrawBeforeExit(kWithdrawAtExitMs);
    PrintError(offtide::kDisplayGoneMessage);
    std::fflush(stdout);
    std::_Exit(1);
}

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
// nobody answering on the session bus. That holds only while Qt's D-Bus
// thread is free, which is why the bus opener looks at the session bus
// wherever libdbus would find it (the X display's too) before Qt may
// connect to it (dbus/bus.cpp). Can go once Qt's bridge asks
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
    // No window here: all that is said goes to the terminal.
    offtide::SetLanguage(g_terminalLanguage);
    SingleInstance instance(StandardBus(QDBusConnection::SessionBus));
    instance.Claim(offtide::HandOverRequest(args, g_terminalLanguage));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    EndOnSignals(&app);
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&](SingleInstance::Role role) {
        const offtide::AfterClaim after = offtide::AfterInstanceClaim(role, instance.HandOverAnswer(), query);
        if (after.isOutput)
            Print(after.message + '\n');
        else if (!after.message.empty())
            PrintError(after.message);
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
    const std::size_t chosen = offtide::ChooseLanguage(
        offtide::UiLanguagesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); }));
    offtide::SetLanguage(chosen);
    g_terminalCharset = TerminalCharset();
    g_terminalLanguage = offtide::TerminalLanguage(chosen, g_terminalCharset);
    switch (offtide::InfoOption(args)) {
    case offtide::InfoRequest::Help: {
        const offtide::SpeakingIn onTerminal(g_terminalLanguage);
        return Print(offtide::kUsageText) ? 0 : 1;
    }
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
    instance.Claim(offtide::HandOverRequest(args, g_terminalLanguage));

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
    qInstallMessageHandler(RunningHandler);
    if (!g_heldBack.isEmpty())
        std::fputs(g_heldBack.constData(), stderr);
    EndOnSignals(&app);
    HoldAccessibilityBack();

    QGuiApplication::setDesktopFileName(QStringLiteral("offtide"));

    Running running(systemBus, sessionBus);
    g_warning = &running.warning;
    MainWindow& mainWindow = running.mainWindow;
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&](SingleInstance::Role role) {
        // What a start that does not run says is for the terminal; the
        // running one's answer is in its language already.
        const offtide::AfterClaim after = [&] {
            const offtide::SpeakingIn onTerminal(g_terminalLanguage);
            return offtide::AfterInstanceClaim(role, instance.HandOverAnswer());
        }();
        if (!after.run) {
            if (!after.message.empty())
                PrintError(after.message);
            QCoreApplication::exit(after.exitStatus);
            return;
        }
        if (!after.message.empty())
            PrintError(after.message);
        if (instance.TimedOut()) {
            PrintError(offtide::kInstanceBusSilentMessage);
            KeepAccessibilityOffTheBus();
        }
        // Later starts are judged by the running countdown; what they get
        // wrong is theirs to say.
        instance.SetJudge([&mainWindow](const std::vector<std::string>& handed, SingleInstance::Answer answer) {
            mainWindow.HandOver(handed, std::move(answer));
        });
        mainWindow.Begin(
            args,
            [](const std::string& onTerminal) {
                if (!onTerminal.empty())
                    PrintError(onTerminal);
            },
            g_terminalLanguage);
        QObject::connect(&running.warning, &NotificationWarning::pauseRequested, &mainWindow,
                         &MainWindow::PauseFromWarning);
        QObject::connect(&running.warning, &NotificationWarning::snoozeRequested, &mainWindow, &MainWindow::OnSnooze);
        QObject::connect(&running.warning, &NotificationWarning::comeForward, &mainWindow, &MainWindow::ComeForward);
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
    g_warning = nullptr;
    return status;
}

}  // namespace offtide::qt

int main(int argc, char* argv[])
{
    return offtide::qt::Run(argc, argv);
}
