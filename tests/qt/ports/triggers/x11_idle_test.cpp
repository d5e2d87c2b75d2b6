// The X server's idle time on an Xvfb of this test's own, with xdotool's
// pointer moves for input; the same server may be started without its
// screen saver extension (OFFTIDE_XVFB_ARGS). Qt runs on it with its xcb
// platform.
#include "ports/triggers/idle/linux_idle_monitor.h"
#include "ports/triggers/idle/x11_idle.h"
#include "mock_client.h"
#include "private_bus.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <optional>

using offtide::IdleReading;
using offtide::qt::BusAt;
using offtide::qt::LinuxIdleMonitor;
using offtide::qt::X11Idle;

namespace {

constexpr int kWaitMs = 20000;

std::optional<IdleReading> ReadNow(offtide::IdleMonitor& monitor)
{
    std::optional<IdleReading> reading;
    monitor.Query([&reading](IdleReading r) { reading = std::move(r); });
    return reading;
}

// Moves the pointer to x, y with XTEST, as a user's mouse would.
bool MovePointer(int x, int y)
{
    return QProcess::execute(QStringLiteral(OFFTIDE_XDOTOOL),
                             {QStringLiteral("mousemove"), QString::number(x), QString::number(y)}) == 0;
}

}  // namespace

class X11IdleTest : public QObject {
    Q_OBJECT

private slots:
    void idleGrowsAndInputResets();
    void desktopChainAsksX11First();
    void noExtension();
};

void X11IdleTest::idleGrowsAndInputResets()
{
    X11Idle idle;
    // Answered before Query returns: one round trip.
    const std::optional<IdleReading> first = ReadNow(idle);
    QVERIFY(first);
    QVERIFY2(first->known, first->reason.c_str());
    // Nothing happens: the count grows.
    QTRY_VERIFY_WITH_TIMEOUT(ReadNow(idle)->idleMs > first->idleMs, kWaitMs);
    // Input: back below what it was. Each move goes somewhere new, so that
    // it is a real motion; the server sees it after xdotool has returned.
    const std::int64_t before = ReadNow(idle)->idleMs;
    int x = 10;
    QTRY_VERIFY_WITH_TIMEOUT(MovePointer(x += 7, 20) && ReadNow(idle)->idleMs < before, kWaitMs);
    const std::optional<IdleReading> after = ReadNow(idle);
    QVERIFY(after && after->known);
    QVERIFY(after->idleMs >= 0);
}

void X11IdleTest::desktopChainAsksX11First()
{
    // Mutter on the session bus says an hour; the X server, started just
    // now, says less, and is asked first.
    PrivateBus session;
    QString error = session.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString mutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    const QString path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    error = session.StartMock({QStringLiteral("--session"), mutter, path, mutter}, mutter);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDBusConnection control = session.Connect(QStringLiteral("control"));
    error = MockCall(control, mutter, path, QStringLiteral("AddMethod"),
                     {mutter, QStringLiteral("GetIdletime"), QString(), QStringLiteral("t"),
                      QStringLiteral("ret = dbus.UInt64(3600000)")});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    LinuxIdleMonitor monitor(BusAt(session.Address()));
    const std::optional<IdleReading> reading = ReadNow(monitor);
    QVERIFY(reading);
    QVERIFY2(reading->known, reading->reason.c_str());
    QVERIFY(reading->idleMs < 3600000);
}

void X11IdleTest::noExtension()
{
    X11Idle idle;
    const std::optional<IdleReading> reading = ReadNow(idle);
    QVERIFY(reading);
    QVERIFY(!reading->known);
    QCOMPARE(reading->reason, std::string("X11: the X server has no MIT-SCREEN-SAVER extension"));
    // Not asked again, and still no made-up time.
    QVERIFY(!ReadNow(idle)->known);
}

namespace {

// Xvfb on the first free display, once it takes connections: it writes the
// display number to standard output when it is ready.
std::optional<QString> StartXvfb(QProcess& xvfb)
{
    QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")};
    const QString extra = qEnvironmentVariable("OFFTIDE_XVFB_ARGS");
    if (!extra.isEmpty())
        args += extra.split(u' ', Qt::SkipEmptyParts);
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb.start(QStringLiteral(OFFTIDE_XVFB), args);
    QByteArray out;
    while (!out.contains('\n')) {
        if (!xvfb.waitForReadyRead(kWaitMs))
            return std::nullopt;
        out += xvfb.readAllStandardOutput();
    }
    return u':' + QString::fromLatin1(out.trimmed());
}

}  // namespace

int main(int argc, char** argv)
{
    QProcess xvfb;
    const std::optional<QString> display = StartXvfb(xvfb);
    if (!display) {
        std::fprintf(stderr, "FAIL: Xvfb did not start: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    qputenv("DISPLAY", display->toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        X11IdleTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return status;
}

#include "x11_idle_test.moc"
