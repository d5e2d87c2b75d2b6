// The program's buses on private daemons that the standard variables name,
// as the program finds them. On the session bus the program's connection is
// Qt's own default one, which Qt's accessibility uses too: one connection,
// made before the window. A lost connection is noticed and a new one made
// once the daemon is back; a daemon that takes the connection but says
// nothing (stopped, hung) keeps its callers waiting, never the caller's
// thread, and is connected to as soon as it speaks.
#include "dbus/bus.h"
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <optional>

using offtide::qt::Bus;
using offtide::qt::BusOpener;
using offtide::qt::BusProbe;
using offtide::qt::ProbeBusAddress;
using offtide::qt::StandardBus;

namespace {

constexpr int kWaitMs = 20000;

// What Get hands over, waited for.
std::optional<QDBusConnection> Got(const BusOpener& bus)
{
    std::optional<QDBusConnection> got;
    QObject context;
    bus->Get(&context, [&got](const QDBusConnection& connection) { got = connection; });
    if (!QTest::qWaitFor([&got] { return got.has_value(); }, kWaitMs))
        return std::nullopt;
    return got;
}

// A process's state letter from /proc ('T' when stopped); 0 when gone.
char ProcessState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line[end + 2] : 0;
}

}  // namespace

class BusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionIsQtsOwn();
    void connectsAgainAfterARestart_data();
    void connectsAgainAfterARestart();
    void probe();
    void stoppedDaemonKeepsTheCallerWaiting();

private:
    PrivateBus system_;
    PrivateBus session_;
};

void BusTest::initTestCase()
{
    for (PrivateBus* bus : {&system_, &session_}) {
        const QString error = bus->Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Before anything in this process opens a standard bus, so that it can
    // only find these two.
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system_.Address().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", session_.Address().toUtf8());
}

void BusTest::sessionIsQtsOwn()
{
    const BusOpener bus = StandardBus(QDBusConnection::SessionBus);
    const std::optional<QDBusConnection> ours = Got(bus);
    QVERIFY(ours && ours->isConnected());
    QCOMPARE(ours->baseService(), QDBusConnection::sessionBus().baseService());
    const std::optional<QDBusConnection> again = Got(bus);
    QVERIFY(again);
    QCOMPARE(again->baseService(), ours->baseService());
}

void BusTest::connectsAgainAfterARestart_data()
{
    QTest::addColumn<bool>("session");
    QTest::newRow("system bus") << false;
    QTest::newRow("session bus, after Qt's connection") << true;
}

void BusTest::connectsAgainAfterARestart()
{
    QFETCH(bool, session);
    PrivateBus& daemon = session ? session_ : system_;
    const BusOpener bus = StandardBus(session ? QDBusConnection::SessionBus : QDBusConnection::SystemBus);
    const std::optional<QDBusConnection> before = Got(bus);
    QVERIFY(before && before->isConnected());
    QSignalSpy lost(bus.get(), &Bus::lost);
    QSignalSpy opened(bus.get(), &Bus::opened);

    daemon.Stop();
    QVERIFY(lost.wait(kWaitMs));
    QVERIFY(!bus->Current().isConnected());
    const QString error = daemon.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const std::optional<QDBusConnection> again = Got(bus);
    QVERIFY(again && again->isConnected());
    QCOMPARE(opened.count(), 1);
    QVERIFY(!before->isConnected());  // a connection never comes back by itself
    QVERIFY(again->name() != before->name());
    QVERIFY(again->interface()->isServiceRegistered(again->baseService()));
}

void BusTest::probe()
{
    SilentBus silent;
    const QString started = silent.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    struct Case {
        QByteArray address;
        BusProbe expected;
    };
    const Case cases[] = {
        {system_.Address().toUtf8(), BusProbe::Answered},
        // The first unix entry of a list is the one looked at.
        {"tcp:host=127.0.0.1,port=1;" + session_.Address().toUtf8(), BusProbe::Answered},
        {silent.Address().toUtf8(), BusProbe::Silent},
        {"unix:path=" + dir.filePath(QStringLiteral("nothing")).toUtf8(), BusProbe::Unreachable},
        {"unix:abstract=offtide-test-nobody-listens-here", BusProbe::Unreachable},
        {"tcp:host=127.0.0.1,port=1", BusProbe::Unknown},
        {"", BusProbe::Unknown},
    };
    for (const Case& c : cases)
        QVERIFY2(ProbeBusAddress(c.address, 500) == c.expected, c.address.constData());
}

void BusTest::stoppedDaemonKeepsTheCallerWaiting()
{
    PrivateBus daemon;
    const QString error = daemon.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The daemon answers a connection of the test's own before it is
    // stopped, and is stopped (not gone) before the bus is asked for.
    QVERIFY(daemon.Connect(QStringLiteral("before the stop")).isConnected());
    const pid_t pid = pid_t(daemon.DaemonPid());
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessState(pid) == 'T', kWaitMs);
    const BusOpener bus = offtide::qt::BusAt(daemon.Address());
    QSignalSpy silent(bus.get(), &Bus::silent);

    std::optional<QDBusConnection> got;
    QObject context;
    bus->Get(&context, [&got](const QDBusConnection& connection) { got = connection; });
    // Looked at twice, found silent twice, and nobody told anything: this
    // thread went on serving its events all the while.
    QTRY_VERIFY2_WITH_TIMEOUT(silent.count() >= 2,
                              qPrintable(QStringLiteral("%1 silent looks; handed over: %2")
                                             .arg(silent.count())
                                             .arg(got ? (got->isConnected() ? QStringLiteral("connected")
                                                                            : got->lastError().message())
                                                      : QStringLiteral("nothing"))),
                              kWaitMs);
    QVERIFY(!got);

    QVERIFY(::kill(pid, SIGCONT) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), kWaitMs);
    QVERIFY(got->isConnected());
}

QTEST_GUILESS_MAIN(BusTest)
#include "bus_test.moc"
