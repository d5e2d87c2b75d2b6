// LinuxSleepBlock against python3-dbusmock's logind on a private system
// bus: the inhibitor logind lists is the one asked for, and it goes away
// when the descriptor is closed (the mock watches its end of the pipe).
#include "linux_sleep_block.h"
#include "mock_client.h"
#include "private_bus.h"

#include <QDBusArgument>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using offtide::linux_port::BusAt;
using offtide::linux_port::LinuxSleepBlock;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const char kWhy[] = "Counting down to restart";

}  // namespace

class LinuxSleepBlockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void holdThenRelease();
    void holdWhileHeldAsksOnce();
    void releaseBeforeTheAnswer();
    void destroyedWhileHeld();
    void silentWithoutLogind_data();
    void silentWithoutLogind();

private:
    // logind's list of inhibitors, each as "what who why mode".
    QStringList Inhibitors();
    QStringList InhibitCalls() { return MockCalls(*control_, kLogind, kManagerPath).filter(QStringLiteral("Inhibit(")); }

    PrivateBus system_;
    PrivateBus empty_;  // nobody is logind here
    std::optional<QDBusConnection> control_;
};

void LinuxSleepBlockTest::initTestCase()
{
    QString error = system_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = system_.StartLogindMock();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = empty_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    control_ = system_.Connect(QStringLiteral("control"));
    QVERIFY(control_->isConnected());
}

void LinuxSleepBlockTest::cleanupTestCase()
{
    system_.Stop();
    empty_.Stop();
}

void LinuxSleepBlockTest::init()
{
    QTRY_COMPARE(Inhibitors(), QStringList{});
    const QString error = MockCall(*control_, kLogind, kManagerPath, QStringLiteral("ClearCalls"), {});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QStringList LinuxSleepBlockTest::Inhibitors()
{
    const QDBusMessage reply = control_->call(QDBusMessage::createMethodCall(
        kLogind, kManagerPath, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {reply.errorName() + QStringLiteral(": ") + reply.errorMessage()};
    QStringList found;
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        found << QStringList{what, who, why, mode}.join(u'|');
    }
    list.endArray();
    return found;
}

void LinuxSleepBlockTest::holdThenRelease()
{
    LinuxSleepBlock block(BusAt(system_.Address()));
    block.Hold(kWhy);
    QVERIFY(block.Waiting());
    QTRY_VERIFY(block.Held());
    QCOMPARE(InhibitCalls(), QStringList{"Inhibit('sleep', 'Offtide', 'Counting down to restart', 'block')"});
    QCOMPARE(Inhibitors(), QStringList{"sleep|Offtide|Counting down to restart|block"});

    block.Release();
    QVERIFY(!block.Held());
    QTRY_COMPARE(Inhibitors(), QStringList{});

    // And again: a fresh block for the next countdown.
    block.Hold("Counting down to shut down");
    QTRY_VERIFY(block.Held());
    QCOMPARE(Inhibitors(), QStringList{"sleep|Offtide|Counting down to shut down|block"});
}

void LinuxSleepBlockTest::holdWhileHeldAsksOnce()
{
    LinuxSleepBlock block(BusAt(system_.Address()));
    block.Hold(kWhy);
    block.Hold(kWhy);  // still waiting for the first answer
    QTRY_VERIFY(block.Held());
    block.Hold(kWhy);  // held
    QTRY_VERIFY(!block.Waiting());
    QCOMPARE(InhibitCalls().size(), 1);
    QCOMPARE(Inhibitors().size(), 1);
}

// Paused before logind answered: the descriptor is closed on arrival.
void LinuxSleepBlockTest::releaseBeforeTheAnswer()
{
    LinuxSleepBlock block(BusAt(system_.Address()));
    block.Hold(kWhy);
    block.Release();
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
    QCOMPARE(InhibitCalls().size(), 1);
    QTRY_COMPARE(Inhibitors(), QStringList{});
}

// At exit the block goes with the object.
void LinuxSleepBlockTest::destroyedWhileHeld()
{
    auto block = std::make_unique<LinuxSleepBlock>(BusAt(system_.Address()));
    block->Hold(kWhy);
    QTRY_VERIFY(block->Held());
    QCOMPARE(Inhibitors().size(), 1);
    block.reset();
    QTRY_COMPARE(Inhibitors(), QStringList{});
}

void LinuxSleepBlockTest::silentWithoutLogind_data()
{
    QTest::addColumn<bool>("bus");
    QTest::newRow("no logind on the bus") << true;
    QTest::newRow("no system bus") << false;
}

// No block to be had: one line in the log, nothing for the user, and the
// next Hold asks again without saying it twice.
void LinuxSleepBlockTest::silentWithoutLogind()
{
    QFETCH(bool, bus);
    LinuxSleepBlock block(BusAt(bus ? empty_.Address() : empty_.DeadAddress()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^offtide: the machine may still go to sleep")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    block.Hold(kWhy);
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
    block.Hold(kWhy);
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
}

QTEST_GUILESS_MAIN(LinuxSleepBlockTest)
#include "linux_sleep_block_test.moc"
