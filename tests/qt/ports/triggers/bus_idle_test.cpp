// The desktop services' idle providers against a private dbus-daemon:
// python3-dbusmock plays Mutter and KDE, an in-process service one that
// takes the call and never answers. On Qt's offscreen platform, where the
// X server is not asked.
#include "held_service.h"
#include "mock_client.h"
#include "ports/triggers/idle/kde_idle.h"
#include "ports/triggers/idle/linux_idle_monitor.h"
#include "ports/triggers/idle/mutter_idle.h"
#include "private_bus.h"
#include "written_reading.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using offtide::IdleReading;
using offtide::qt::BusAt;
using offtide::qt::BusOpener;
using offtide::qt::IdleProvider;
using offtide::qt::KdeIdle;
using offtide::qt::kIdleAnswerMs;
using offtide::qt::LinuxIdleMonitor;
using offtide::qt::MutterIdle;

namespace {

// Runs a private session bus for the whole test object, puts a mock or an in-process service on it
// for each row, and compares what a provider or the whole LinuxIdleMonitor reads with written
// text. StartService launches a mock first and gives it its one method after, so a provider may
// ask only once StartService has returned. A reading is checked as text: milliseconds, or "?" and
// the reason. Mocks end after each row, while a service held in this process has to give its name
// back by itself.
const QString kMutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Long enough for every provider of a chain to use up its bound.
constexpr int kWaitMs = 4 * kIdleAnswerMs + 10000;

}  // namespace

class BusIdleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void answers_data();
    void answers();
    void desktopChainOrder_data();
    void desktopChainOrder();
    void noAnswer_data();
    void noAnswer();
    void silentServicePassedOver();
    void destroyedWithACallOnItsWay();

private:
    // A mock service at path whose method answers with code.
    QString StartService(const QString& service, const QString& path, const QString& method, const QString& out,
                         const QString& code);
    // The "t" is D-Bus's unsigned 64-bit type, so code has to leave a dbus.UInt64 in ret.
    QString StartMutter(const QString& code) { return StartService(kMutter, kMutterPath, "GetIdletime", "t", code); }
    QString StartKde(const QString& code)
    {
        // The "u" is D-Bus's unsigned 32-bit type: the same milliseconds as Mutter's, in a
        // narrower count.
        return StartService(kScreenSaver, kScreenSaverPath, "GetSessionIdleTime", "u", code);
    }
    QString Read(IdleProvider& provider) { return ReadOnce(provider, kWaitMs); }

    PrivateBus session_;
    // Empty until initTestCase, since a QDBusConnection cannot be made without a name.
    // StartService dereferences it and so cannot run earlier.
    std::optional<QDBusConnection> control_;
};

void BusIdleTest::initTestCase()
{
    const QString failure = session_.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    control_ = session_.Connect(QStringLiteral("control"));
    QVERIFY(control_->isConnected());
}

void BusIdleTest::cleanup()
{
    // Qt Test calls this after each data row, not only after each test. Rows of answers() claim
    // the same name with different answers, so a mock left over would answer for the next row.
    session_.StopMocks();
}

QString BusIdleTest::StartService(const QString& service, const QString& path, const QString& method,
                                  const QString& out, const QString& code)
{
    // service stands twice because dbusmock takes a bus name, a path and an interface, and both
    // services here use one text for the name and the interface. An error ends it before
    // AddMethod, which needs the mock on the bus.
    if (QString error = session_.StartMock({QStringLiteral("--session"), service, path, service}, service);
        !error.isEmpty())
        return error;
    return MockCall(*control_, service, path, QStringLiteral("AddMethod"), {service, method, QString(), out, code});
}

void BusIdleTest::answers_data()
{
    QTest::addColumn<QString>("service");  // "mutter" or "kde"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");  // a reading, or "?" and part of the reason
    const QString failed = RaiseCode(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("busy"));
    QTest::newRow("Mutter: milliseconds") << "mutter" << kMutterPath << "t" << "ret = dbus.UInt64(4200)" << "4200";
    QTest::newRow("Mutter: no time yet") << "mutter" << kMutterPath << "t" << "ret = dbus.UInt64(0)" << "0";
    // 2**63 is one more than the largest signed 64-bit count, 9223372036854775807. Converted
    // without a check it would turn negative, so the provider has to give a reason that quotes the
    // unsigned number.
    QTest::newRow("Mutter: more than a signed count holds")
        << "mutter" << kMutterPath << "t" << "ret = dbus.UInt64(2**63)"
        << "?org.gnome.Mutter.IdleMonitor: answered 9223372036854775808 ms";
    // The mock's method has the right name but answers with "u" where Mutter's is "t". The number
    // would be usable, yet the row wants the answer refused by its signature.
    QTest::newRow("Mutter: another type") << "mutter" << kMutterPath << "u" << "ret = dbus.UInt32(4200)"
                                          << "?org.gnome.Mutter.IdleMonitor: answered (u), not (t)";
    QTest::newRow("Mutter: an error") << "mutter" << kMutterPath << "t" << failed
                                      << "?org.gnome.Mutter.IdleMonitor: org.freedesktop.DBus.Error.Failed: busy";
    // 4200 has to come out as 4200; taken for seconds it would read 4200000.
    QTest::newRow("KDE: milliseconds, not seconds")
        << "kde" << kScreenSaverPath << "u" << "ret = dbus.UInt32(4200)" << "4200";
    // The mock has no object at kScreenSaverPath here, so the provider gets 4300 only if it tries
    // this path too. The value differs from the other row's 4200.
    QTest::newRow("KDE: only at /ScreenSaver") << "kde" << "/ScreenSaver" << "u" << "ret = dbus.UInt32(4300)" << "4300";
    QTest::newRow("KDE on Wayland: not supported")
        << "kde" << kScreenSaverPath << "u"
        << RaiseCode(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"), QStringLiteral("not on this platform"))
        << "?org.freedesktop.ScreenSaver: org.freedesktop.DBus.Error.NotSupported: not on this platform";
    QTest::newRow("KDE: another type") << "kde" << kScreenSaverPath << "t" << "ret = dbus.UInt64(4200)"
                                       << "?org.freedesktop.ScreenSaver: answered (t), not (u)";
}

void BusIdleTest::answers()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, out);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const bool mutter = service == QLatin1String("mutter");
    const QString error = StartService(mutter ? kMutter : kScreenSaver, path,
                                       mutter ? "GetIdletime" : "GetSessionIdleTime", out, code);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const BusOpener bus = BusAt(session_.Address());
    // Asked directly, not through a monitor, so that no other provider can answer in its place and
    // the reason is this one's alone.
    const std::unique_ptr<IdleProvider> provider = mutter ? MutterIdle(bus) : KdeIdle(bus);
    const QString read = Read(*provider);
    // A reason is compared only as far as the row writes it, since more text may follow. A time is
    // compared whole: by its start alone, 42000 would pass for 4200.
    if (expected.startsWith(u'?'))
        QVERIFY2(read.startsWith(expected), qPrintable(read));
    else
        QCOMPARE(read, expected);
}

void BusIdleTest::desktopChainOrder_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QString>("expected");
    // 111 and 222 tell who answered: Mutter's mock gives the one, KDE's the other. With both
    // running, 111 shows that Mutter is asked before KDE.
    QTest::newRow("GNOME") << QStringList{"mutter"} << "111";
    QTest::newRow("KDE") << QStringList{"kde"} << "222";
    QTest::newRow("both: Mutter first") << QStringList{"mutter", "kde"} << "111";
}

void BusIdleTest::desktopChainOrder()
{
    QFETCH(QStringList, running);
    QFETCH(QString, expected);
    for (const QString& service : running) {
        const QString error = service == QLatin1String("mutter") ? StartMutter("ret = dbus.UInt64(111)")
                                                                 : StartKde("ret = dbus.UInt32(222)");
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    LinuxIdleMonitor monitor(BusAt(session_.Address()));
    QCOMPARE(Read(monitor), expected);
    // Kept: the same one answers again.
    QCOMPARE(Read(monitor), expected);
}

void BusIdleTest::noAnswer_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("mutterSays");
    QTest::newRow("no service on the bus") << "bus" << "org.freedesktop.DBus.Error.NameHasNoOwner";
    QTest::newRow("nobody at the bus's address") << "dead" << "";
    // The bound is written out in the text, so a change to the time the reason reports has to be
    // made here as well.
    QTest::newRow("a bus that never says a word") << "silent" << "no answer within 2000 ms";
}

void BusIdleTest::noAnswer()
{
    QFETCH(QString, where);
    QFETCH(QString, mutterSays);
    // Declared before the monitor and outside the branch, so it outlives the monitor that talks to
    // it; only the "silent" row starts it.
    SilentBus silent;
    QString address = session_.Address();
    if (where == QLatin1String("dead")) {
        address = session_.DeadAddress();
    } else if (where == QLatin1String("silent")) {
        const QString error = silent.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        address = silent.Address();
    }
    LinuxIdleMonitor monitor(BusAt(address));
    const QString read = Read(monitor);
    // Each one's reason, in the chain's order; never a time. Not started by
    // the bus either: the name has no owner, rather than no .service file.
    QVERIFY2(read.startsWith(QStringLiteral("?X11: Qt's platform is offscreen, not xcb; org.gnome.Mutter.IdleMonitor: ") + mutterSays),
             qPrintable(read));
    QVERIFY2(read.contains(QStringLiteral("; org.freedesktop.ScreenSaver: ")), qPrintable(read));
    QVERIFY2(read.endsWith(QStringLiteral("; Wayland: no WAYLAND_DISPLAY")), qPrintable(read));
}

void BusIdleTest::silentServicePassedOver()
{
    // Mutter's name is owned by a service that takes the call and never answers.
    QDBusConnection held = session_.Connect(QStringLiteral("held"));
    HeldService mutter(held, kMutter, QStringLiteral("/org/gnome/Mutter/IdleMonitor"));
    QVERIFY(mutter.Ok());
    const QString error = StartKde("ret = dbus.UInt32(4200)");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const BusOpener bus = BusAt(session_.Address());
    // Only these two, in this order: the monitor has to get past Mutter to reach KDE, and neither
    // X11 nor Wayland takes part.
    std::vector<std::unique_ptr<IdleProvider>> providers;
    providers.push_back(MutterIdle(bus));
    providers.push_back(KdeIdle(bus));
    LinuxIdleMonitor monitor(std::move(providers));
    QCOMPARE(Read(monitor), QStringLiteral("4200"));
    // Exactly one call shows that Mutter was really asked first, and that 4200 was not read by
    // skipping it.
    QCOMPARE(mutter.Calls().size(), 1);
    QCOMPARE(mutter.Calls()[0].member(), QStringLiteral("GetIdletime"));
    // KDE is kept: the silent one is not asked again while KDE answers.
    QCOMPARE(Read(monitor), QStringLiteral("4200"));
    QCOMPARE(mutter.Calls().size(), 1);
    // The name belongs to a connection of this process, not to a mock, so it is released here for
    // later tests that claim kMutter.
    held.unregisterService(kMutter);
}

void BusIdleTest::destroyedWithACallOnItsWay()
{
    QDBusConnection held = session_.Connect(QStringLiteral("held"));
    HeldService mutter(held, kMutter, QStringLiteral("/org/gnome/Mutter/IdleMonitor"));
    QVERIFY(mutter.Ok());
    const BusOpener bus = BusAt(session_.Address());
    // Outside the block below because the callback holds a reference to it and, if the monitor
    // failed to drop the answer, would run after the block has ended.
    bool answered = false;
    {
        std::vector<std::unique_ptr<IdleProvider>> providers;
        providers.push_back(MutterIdle(bus));
        LinuxIdleMonitor monitor(std::move(providers));
        monitor.Query([&answered](IdleReading) { answered = true; });
        // The call must have reached the service before the monitor goes; otherwise there would be
        // no call to answer late.
        QTRY_COMPARE_WITH_TIMEOUT(mutter.Calls().size(), 1, kWaitMs);
    }
    // The answer comes after all: it must find nobody. A ping sent after it
    // on the same connection comes back after it.
    mutter.ReplyValue(0, QVariant::fromValue(qulonglong(5)));
    // Sent to held's unique name, so the connection that sent the late answer also answers the
    // ping. D-Bus keeps the order of messages between two connections, which makes the ping's
    // return a sign that the answer is in, without a guessed delay.
    QDBusPendingCallWatcher ping(bus->Current().asyncCall(QDBusMessage::createMethodCall(
        held.baseService(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
    QSignalSpy pinged(&ping, &QDBusPendingCallWatcher::finished);
    QTRY_COMPARE_WITH_TIMEOUT(pinged.count(), 1, kWaitMs);
    // Runs what the late answer may have left queued, so that the check below does not come too
    // early.
    QCoreApplication::processEvents();
    QVERIFY(!answered);
    held.unregisterService(kMutter);
}

// Not the guiless main: X11's reason in noAnswer names Qt's platform, and a plain QCoreApplication
// has none.
QTEST_MAIN(BusIdleTest)
#include "bus_idle_test.moc"
