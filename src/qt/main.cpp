#include "captions.h"
#include "countdown.h"
#include "dbus_call.h"
#include "instance.h"
#include "linux_power.h"
#include "linux_sleep_block.h"
#include "notification_warning.h"
#include "single_instance.h"
#include "tform1.h"
#include "version.h"

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// While QApplication connects to the display, Qt's own complaints are held
// back: without a display it would print several lines and abort, where one
// line of ours and status 1 say it better.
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

using offtide::linux_port::BusOpener;

// The sleep block waits for the window's first frame; a window that is not
// on screen has none, so it is taken after this long at the latest.
constexpr int kSleepBlockLatestMs = 1000;

struct StartupSleepBlock : offtide::linux_port::LinuxSleepBlock {
    StartupSleepBlock(const BusOpener& systemBus, const BusOpener& sessionBus) : LinuxSleepBlock(systemBus, sessionBus)
    {
        Postpone();
    }
};

// The countdown and its windows, built while the single-instance claim is
// answered and shown only if this start is the one to count down.
struct Running {
    Running(const BusOpener& systemBus, const BusOpener& sessionBus, const std::vector<std::string>& args)
        : power(systemBus, sessionBus),
          sleep(systemBus, sessionBus),
          warning(sessionBus),
          countdown(power, &sleep, &warning),
          form1(countdown, args)
    {
    }
    offtide::linux_port::LinuxPower power;
    StartupSleepBlock sleep;
    NotificationWarning warning;
    offtide::Countdown countdown;
    TForm1 form1;
};

}  // namespace

int main(int argc, char* argv[])
{
    // The command line is the program's: read it before Qt could take its
    // own options out of it. Qt's settings stay available through its
    // environment variables (QT_QPA_PLATFORM and the like).
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (offtide::InfoOption(args)) {
    case offtide::InfoRequest::Help:
        return Print(offtide::kUsageText) ? 0 : 1;
    case offtide::InfoRequest::Version:
        return Print(std::string(offtide::kVersionText) + '\n') ? 0 : 1;
    case offtide::InfoRequest::None:
        break;
    }

    // A second start hands its command line to the first and ends. Asking
    // the session bus who runs takes a few round trips: they are made on a
    // thread of the claim's own while Qt connects to the display and the
    // windows are built, and the answer comes from the event loop. The
    // windows are shown only when the countdown is ours to run.
    using offtide::linux_port::StandardBus;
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

    QGuiApplication::setDesktopFileName(QStringLiteral("offtide"));

    Running running(systemBus, sessionBus, args);
    TForm1& form1 = running.form1;
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&](SingleInstance::Role role) {
        const offtide::AfterClaim after = offtide::AfterInstanceClaim(role);
        if (!after.run) {
            if (!after.message.empty())
                PrintError(after.message);
            // Queued: the answer may come before the event loop runs, and
            // exit() does nothing then.
            QMetaObject::invokeMethod(&app, [status = after.exitStatus] { QCoreApplication::exit(status); },
                                      Qt::QueuedConnection);
            return;
        }
        if (!form1.Startup().diagnostic.empty())
            PrintError(form1.Startup().diagnostic);
        QObject::connect(&running.warning, &NotificationWarning::pauseRequested, &form1,
                         &TForm1::PauseFromWarning);
        QObject::connect(&instance, &SingleInstance::argumentsReceived, &form1,
                         [&form1](const std::vector<std::string>& handed) {
                             if (const std::string why = form1.HandOver(handed); !why.empty())
                                 PrintError(why);
                         });
        QObject::connect(&form1, &TForm1::firstFrameShown, &running.sleep,
                         &offtide::linux_port::LinuxSleepBlock::Begin);
        QTimer::singleShot(kSleepBlockLatestMs, &running.sleep, &offtide::linux_port::LinuxSleepBlock::Begin);
        form1.show();
    });
    // Usually the bus has answered while Qt started: then the window is
    // shown now, as soon as a window could be.
    instance.Settle();
    return app.exec();
}
