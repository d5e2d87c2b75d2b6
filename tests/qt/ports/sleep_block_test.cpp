// LinuxSleepBlock against python3-dbusmock's logind on a private system
// bus: the inhibitor logind lists is the one asked for, and it goes away
// when the descriptor is closed (the mock watches its end of the pipe). On a
// private session bus, mocks of GNOME's session manager and of
// org.freedesktop.PowerManagement see their Inhibit and Uninhibit.
#include "language_scope.h"
#include "ports/sleep_block.h"
#include "mock_client.h"
#include "private_bus.h"

#include <QDBusArgument>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using offtide::qt::BusAt;
using offtide::qt::LinuxSleepBlock;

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
    void refusalIsOneSafeLine();
    void desktopInhibitors_data();
    void desktopInhibitors();

private:
    // logind's list of inhibitors, each as "what who why mode".
    QStringList Inhibitors();
    QStringList InhibitCalls() { return MockCalls(*control_, kLogind, kManagerPath).filter(QStringLiteral("Inhibit(")); }

    PrivateBus system_;
    PrivateBus session_;  // no desktop unless a test starts one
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
    error = session_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    control_ = system_.Connect(QStringLiteral("control"));
    QVERIFY(control_->isConnected());
}

void LinuxSleepBlockTest::cleanupTestCase()
{
    system_.Stop();
    session_.Stop();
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
    LinuxSleepBlock block(BusAt(system_.Address()), BusAt(session_.Address()));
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
    LinuxSleepBlock block(BusAt(system_.Address()), BusAt(session_.Address()));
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
    // The bus already open, so that Hold asks at once.
    const auto system = BusAt(system_.Address());
    bool open = false;
    system->Get(this, [&open](const QDBusConnection& bus) { open = bus.isConnected(); });
    QTRY_VERIFY(open);
    LinuxSleepBlock block(system, BusAt(session_.Address()));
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
    auto block = std::make_unique<LinuxSleepBlock>(BusAt(system_.Address()), BusAt(session_.Address()));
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
    offtide::testing_support::LanguageScope english("en");
    LinuxSleepBlock block(BusAt(bus ? empty_.Address() : empty_.DeadAddress()), BusAt(empty_.DeadAddress()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^offtide: the machine may still go to sleep")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    block.Hold(kWhy);
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
    block.Hold(kWhy);
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
}

// logind's refusal goes to standard error in its own words: whatever they
// hold, they make one line that cannot steer the terminal.
void LinuxSleepBlockTest::refusalIsOneSafeLine()
{
    offtide::testing_support::LanguageScope english("en");
    PrivateBus refusing;
    QString error = refusing.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    error = refusing.StartMock({QStringLiteral("--system"), kLogind, kManagerPath, manager}, kLogind);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDBusConnection control = refusing.Connect(QStringLiteral("refusing control"));
    error = MockCall(control, kLogind, kManagerPath, QStringLiteral("AddMethod"),
                     {manager, "Inhibit", "ssss", "h",
                      "raise dbus.exceptions.DBusException("
                      "'no\\x1b[2J\\rauth\\nfake line\\u2028more', name='org.example.Error.Refused')"});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    LinuxSleepBlock block(BusAt(refusing.Address()), BusAt(empty_.DeadAddress()));
    // An error's name cannot hold controls (the bus checks it); its text can.
    QTest::ignoreMessage(QtWarningMsg, "offtide: the machine may still go to sleep: org.example.Error.Refused "
                                       "no?[2J?auth?fake line?more");
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    block.Hold(kWhy);
    QTRY_VERIFY(!block.Waiting());
    QVERIFY(!block.Held());
    refusing.Stop();
}

namespace {
enum class Ending { Release, ReleaseBeforeAnswer, Destroy };
}
Q_DECLARE_METATYPE(Ending)

void LinuxSleepBlockTest::desktopInhibitors_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("inhibitSignature");
    QTest::addColumn<QString>("inhibit");
    QTest::addColumn<QString>("uninhibit");
    QTest::addColumn<Ending>("ending");

    const QString gnome = QStringLiteral("Inhibit('Offtide', uint32 0, 'Counting down to restart', uint32 4)");
    const QString fdo = QStringLiteral("Inhibit('Offtide', 'Counting down to restart')");
    for (Ending ending : {Ending::Release, Ending::ReleaseBeforeAnswer, Ending::Destroy}) {
        const char* how = ending == Ending::Release ? "released"
                          : ending == Ending::Destroy ? "destroyed" : "released before the answer";
        QTest::addRow("GNOME, %s", how) << "org.gnome.SessionManager" << "/org/gnome/SessionManager" << "susu"
                                        << gnome << "Uninhibit(uint32 7)" << ending;
        QTest::addRow("PowerManagement, %s", how)
            << "org.freedesktop.PowerManagement" << "/org/freedesktop/PowerManagement/Inhibit" << "ss" << fdo
            << "UnInhibit(uint32 7)" << ending;
    }
}

// Where the desktop keeps its own list, the block is on it too, and it is
// given back by its cookie however the block ends.
void LinuxSleepBlockTest::desktopInhibitors()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, inhibitSignature);
    QFETCH(QString, inhibit);
    QFETCH(QString, uninhibit);
    QFETCH(Ending, ending);

    const QString interface = service == QLatin1String("org.gnome.SessionManager")
                                  ? service
                                  : QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
    QString error = session_.StartMock({QStringLiteral("--session"), service, path, interface}, service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDBusConnection desktop = session_.Connect(QStringLiteral("desktop control"));
    // The mock logs a call before it runs the code, so while it sleeps a
    // test's GetCalls already waits behind the Inhibit that it will list.
    const QString answer = ending == Ending::ReleaseBeforeAnswer ? "import time; time.sleep(0.5); ret = dbus.UInt32(7)"
                                                                 : "ret = dbus.UInt32(7)";
    for (const QVariantList& method :
         {QVariantList{interface, "Inhibit", inhibitSignature, "u", answer},
          QVariantList{interface, uninhibit.left(uninhibit.indexOf(u'(')), "u", "", ""}}) {
        error = MockCall(desktop, service, path, QStringLiteral("AddMethod"), method);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    auto block = std::make_unique<LinuxSleepBlock>(BusAt(system_.Address()), BusAt(session_.Address()));
    block->Hold(kWhy);
    if (ending == Ending::ReleaseBeforeAnswer) {
        // Seen by the desktop, its answer not yet taken in: released now.
        // logind is asked on a bus of its own, which may open later; it is
        // waited for too, so that its block is one taken and given back.
        QTRY_COMPARE(MockCalls(desktop, service, path), QStringList{inhibit});
        QTRY_COMPARE(InhibitCalls().size(), 1);
        QVERIFY(block->Waiting());
        block->Release();
        QTRY_VERIFY(!block->Waiting());
    } else {
        QTRY_VERIFY(!block->Waiting());
        QCOMPARE(MockCalls(desktop, service, path), QStringList{inhibit});
        if (ending == Ending::Release)
            block->Release();
        else
            block.reset();
    }
    QTRY_COMPARE(MockCalls(desktop, service, path), (QStringList{inhibit, uninhibit}));
    // logind's block is taken and given back alongside.
    QTRY_COMPARE(Inhibitors(), QStringList{});
    QCOMPARE(InhibitCalls().size(), 1);
    session_.StopMocks();
}

QTEST_GUILESS_MAIN(LinuxSleepBlockTest)
#include "sleep_block_test.moc"
