// The bus openers the program itself uses, on private daemons that the
// standard variables name, as the program finds its buses. On the session
// bus the program's connection is Qt's own default one, which Qt's
// accessibility opens as the first window is shown: one connection there,
// made before the window, not a second one made while the window waits. And
// either opener connects again once its daemon was restarted, the shared
// connection included.
#include "dbus_call.h"
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QTest>

using offtide::linux_port::BusOpener;
using offtide::linux_port::StandardBus;

class StandardBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionIsQtsOwn();
    void connectsAgainAfterARestart_data();
    void connectsAgainAfterARestart();

private:
    PrivateBus system_;
    PrivateBus session_;
};

void StandardBusTest::initTestCase()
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

void StandardBusTest::sessionIsQtsOwn()
{
    const BusOpener open = StandardBus(QDBusConnection::SessionBus);
    const QDBusConnection ours = open();
    QVERIFY(ours.isConnected());
    QCOMPARE(ours.baseService(), QDBusConnection::sessionBus().baseService());
    QCOMPARE(open().baseService(), ours.baseService());
}

void StandardBusTest::connectsAgainAfterARestart_data()
{
    QTest::addColumn<bool>("session");
    QTest::newRow("system bus") << false;
    QTest::newRow("session bus, after Qt's connection") << true;
}

void StandardBusTest::connectsAgainAfterARestart()
{
    QFETCH(bool, session);
    PrivateBus& bus = session ? session_ : system_;
    const BusOpener open = StandardBus(session ? QDBusConnection::SessionBus : QDBusConnection::SystemBus);
    const QDBusConnection before = open();
    QVERIFY(before.isConnected());

    bus.Stop();
    QTRY_VERIFY(!open().isConnected());
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QDBusConnection again = open();
    QVERIFY(again.isConnected());
    QVERIFY(!before.isConnected());  // a connection never comes back by itself
    QVERIFY(again.name() != before.name());
    QVERIFY(again.interface()->isServiceRegistered(again.baseService()));
    QCOMPARE(open().name(), again.name());
}

QTEST_GUILESS_MAIN(StandardBusTest)
#include "standard_bus_test.moc"
