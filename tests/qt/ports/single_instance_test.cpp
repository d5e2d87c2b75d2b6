// One program per session against a private dbus-daemon started here, with
// later starts as child processes. Nothing reaches the desktop's own session
// bus: connections go by the private address, and children get it as their
// only bus.
#include "ports/single_instance.h"
#include "private_bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using offtide::qt::BusAt;
using offtide::qt::SingleInstance;

namespace {

constexpr int kWaitMs = 20000;
// The session bus's bound for the claims of tests that are not about it: a
// loaded machine must not make their starts run alone.
constexpr int kLongBoundMs = 15000;

using Role = SingleInstance::Role;

// Exit statuses of the instance peer, one per role.
constexpr int kPeerHandedOver = 0;
constexpr int kPeerFirst = 10;
constexpr int kPeerAlone = 20;
constexpr int kPeerNoAnswer = 30;
// Handed over, and the running one said why the line was not used.
constexpr int kPeerRefused = 40;

// Owns the instance name and takes a hand-over without ever answering it,
// then leaves the bus: a first start that ends while it is asked.
class LeavingOwner : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Offtide")
public:
    explicit LeavingOwner(QString connection) : connection_(std::move(connection)) {}
    int asked = 0;

public slots:
    Q_SCRIPTABLE void HandOver(const QStringList&, const QDBusMessage& message)
    {
        ++asked;
        message.setDelayedReply(true);
        QTimer::singleShot(0, this, [this] { QDBusConnection::disconnectFromBus(connection_); });
    }

private:
    QString connection_;
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstOwnsName();
    void claimOnAConnectionAlreadyOpen();
    void claimLeftBeforeItsAnswerServesNobody();
    void laterStartHandsOver_data();
    void laterStartHandsOver();
    void laterStartAloneIsFirst();
    void heldButNotAnsweredEndsTheStart_data();
    void heldButNotAnsweredEndsTheStart();
    void ownerLeavingWhileAskedMakesTheStartFirst();
    void noSessionBusRunsAlone();
    void silentSessionBusRunsAloneWithinTheBound();
    void nameClaimedAgainAfterABusRestart();

private:
    // A later start as a child process; its exit status. With serve false
    // this test's own connections are not served meanwhile, as a hung
    // program's would not be.
    // What the peer printed comes back in said.
    int RunPeer(const QString& address, const QStringList& args, bool serve = true, QString* said = nullptr);
    // Claims for instance and waits for its one answer.
    std::optional<Role> ClaimOf(SingleInstance& instance, const std::vector<std::string>& args);

    std::unique_ptr<PrivateBus> bus_;
};

void SingleInstanceTest::init()
{
    bus_ = std::make_unique<PrivateBus>();
    const QString failure = bus_->Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void SingleInstanceTest::cleanup()
{
    bus_.reset();
}

int SingleInstanceTest::RunPeer(const QString& address, const QStringList& args, bool serve, QString* said)
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QStringLiteral(OFFTIDE_INSTANCE_PEER),
               QStringList{QStringLiteral("--bound"), QString::number(kLongBoundMs), address} + args);
    if (!peer.waitForStarted(kWaitMs))
        return -1;
    if (!serve)
        peer.waitForFinished(kWaitMs);
    // Otherwise not waitForFinished: the first instance answers from this
    // event loop.
    const QDeadlineTimer deadline(kWaitMs);
    while (peer.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peer.waitForFinished(10);
    }
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished();
        return -1;
    }
    if (said)
        *said = QString::fromUtf8(peer.readAllStandardOutput());
    return peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
}

std::optional<Role> SingleInstanceTest::ClaimOf(SingleInstance& instance, const std::vector<std::string>& args)
{
    std::vector<Role> roles;
    QObject context;
    connect(&instance, &SingleInstance::claimed, &context, [&roles](Role role) { roles.push_back(role); });
    instance.Claim(args);
    // Never from inside Claim: the caller connects and then claims.
    if (!roles.empty())
        return std::nullopt;
    const QDeadlineTimer deadline(kWaitMs);
    while (roles.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Once: a second answer would start a second countdown.
    QCoreApplication::processEvents();
    if (roles.size() != 1)
        return std::nullopt;
    return roles.front();
}

void SingleInstanceTest::firstOwnsName()
{
    const auto bus = BusAt(bus_->Address());
    SingleInstance first(bus, nullptr, kLongBoundMs);
    QCOMPARE(ClaimOf(first, {"shut", "0", "30"}), std::optional(Role::First));
    const QDBusReply<QString> owner =
        bus_->Connect(QStringLiteral("probe")).interface()->serviceOwner(SingleInstance::kServiceName);
    QVERIFY2(owner.isValid(), qPrintable(owner.error().message()));
    QCOMPARE(owner.value(), bus->Current().baseService());
}

// A connection made earlier for something else serves the claim too.
void SingleInstanceTest::claimOnAConnectionAlreadyOpen()
{
    const auto bus = BusAt(bus_->Address());
    QObject context;
    bus->Get(&context, [](const QDBusConnection&) {});
    QTRY_VERIFY_WITH_TIMEOUT(bus->Current().isConnected(), kWaitMs);
    SingleInstance first(bus, nullptr, kLongBoundMs);
    first.SetJudge([](const std::vector<std::string>&, SingleInstance::Answer answer) { answer({}); });
    QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerHandedOver);
}

// A start that ends while its claim is out: the bus gives the name to its
// connection all the same, and a later start that finds the name is told
// that nobody takes its line, never that it was taken.
void SingleInstanceTest::claimLeftBeforeItsAnswerServesNobody()
{
    const auto bus = BusAt(bus_->Address());
    QObject context;
    bus->Get(&context, [](const QDBusConnection&) {});
    QTRY_VERIFY_WITH_TIMEOUT(bus->Current().isConnected(), kWaitMs);
    {
        SingleInstance gone(bus, nullptr, kLongBoundMs);
        gone.Claim({});
    }
    QDBusConnection probe = bus_->Connect(QStringLiteral("probe"));
    QTRY_COMPARE_WITH_TIMEOUT(probe.interface()->serviceOwner(SingleInstance::kServiceName).value(),
                              bus->Current().baseService(), kWaitMs);
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerNoAnswer);
}

void SingleInstanceTest::laterStartHandsOver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("answer");
    // The judge answers from the event loop, as it does while the system
    // is asked whether it can sleep.
    QTest::addColumn<bool>("later");
    QTest::newRow("re-arm") << QStringList{QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}
                            << QString() << false;
    QTest::newRow("bare") << QStringList{} << QString() << false;
    QTest::newRow("non-ASCII, empty, blanks")
        << QStringList{QStringLiteral("关机"), QString(), QStringLiteral(" a b "), QStringLiteral("é\u2028")}
        << QString() << false;
    // What the running one makes of a bad line comes back to the start that
    // gave it.
    QTest::newRow("refused") << QStringList{QStringLiteral("reboot"), QStringLiteral("99"), QStringLiteral("99")}
                             << QStringLiteral("the time should be between 0:01 and 99:59 — é") << false;
    QTest::newRow("refused later") << QStringList{QStringLiteral("hibernate"), QStringLiteral("0"), QStringLiteral("30")}
                                   << QStringLiteral("This computer cannot hibernate.") << true;
    QTest::newRow("used later") << QStringList{QStringLiteral("sleep"), QStringLiteral("0"), QStringLiteral("30")}
                                << QString() << true;
}

void SingleInstanceTest::laterStartHandsOver()
{
    QFETCH(QStringList, args);
    QFETCH(QString, answer);
    SingleInstance first(BusAt(bus_->Address()), nullptr, kLongBoundMs);
    std::vector<std::vector<std::string>> received;
    QFETCH(bool, later);
    first.SetJudge([&received, answer, later](const std::vector<std::string>& got, SingleInstance::Answer reply) {
        received.push_back(got);
        if (later)
            QTimer::singleShot(0, [reply, answer] { reply(answer.toStdString()); });
        else
            reply(answer.toStdString());
    });
    QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));

    QString said;
    QCOMPARE(RunPeer(bus_->Address(), args, /*serve=*/true, &said), answer.isEmpty() ? kPeerHandedOver : kPeerRefused);
    QCOMPARE(said, answer);
    QCOMPARE(received.size(), std::size_t(1));
    std::vector<std::string> expected;
    for (const QString& arg : args)
        expected.push_back(arg.toStdString());
    QCOMPARE(received.front(), expected);
}

void SingleInstanceTest::laterStartAloneIsFirst()
{
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerFirst);
}

void SingleInstanceTest::heldButNotAnsweredEndsTheStart_data()
{
    QTest::addColumn<bool>("hung");
    // The name is taken by something that does not take command lines.
    QTest::newRow("foreign owner") << false;
    // A first Offtide that does not serve its bus (its call times out).
    QTest::newRow("hung first") << true;
}

void SingleInstanceTest::heldButNotAnsweredEndsTheStart()
{
    QFETCH(bool, hung);
    QDBusConnection owner = bus_->Connect(QStringLiteral("owner"));
    SingleInstance first(BusAt(bus_->Address()), nullptr, kLongBoundMs);
    if (hung)
        QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    else
        QVERIFY(owner.registerService(SingleInstance::kServiceName));
    // Neither runs a countdown of its own beside the one that holds the name.
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")},
                     /*serve=*/false),
             kPeerNoAnswer);
}

void SingleInstanceTest::ownerLeavingWhileAskedMakesTheStartFirst()
{
    const QString name = QStringLiteral("leaving");
    LeavingOwner leaving(name);
    {
        // No copy may outlive this, or leaving would not close it.
        QDBusConnection owner = bus_->Connect(name);
        QVERIFY(owner.registerObject(SingleInstance::kObjectPath, &leaving, QDBusConnection::ExportScriptableSlots));
        QVERIFY(owner.registerService(SingleInstance::kServiceName));
    }
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerFirst);
    QCOMPARE(leaving.asked, 1);
}

void SingleInstanceTest::noSessionBusRunsAlone()
{
    const QString dead = bus_->DeadAddress();
    SingleInstance alone(BusAt(dead));
    QCOMPARE(ClaimOf(alone, {"reboot", "0", "1"}), std::optional(Role::Alone));
    QVERIFY(!alone.TimedOut());
    // The same through the session bus of a later start.
    QCOMPARE(RunPeer(dead, {}), kPeerAlone);
}

// A session bus that takes the connection and never says a word (a hung or
// stopped daemon): the start runs alone within the bound and says so.
void SingleInstanceTest::silentSessionBusRunsAloneWithinTheBound()
{
    SilentBus silent;
    const QString started = silent.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SingleInstance instance(BusAt(silent.Address()));
    QCOMPARE(ClaimOf(instance, {"reboot", "0", "1"}), std::optional(Role::Alone));
    QVERIFY(instance.TimedOut());
}

// A session bus that restarted forgot who owned the name: the running one
// takes it again, so a later start hands over instead of counting too.
void SingleInstanceTest::nameClaimedAgainAfterABusRestart()
{
    SingleInstance first(BusAt(bus_->Address()), nullptr, kLongBoundMs);
    first.SetJudge([](const std::vector<std::string>&, SingleInstance::Answer answer) { answer({}); });
    QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    bus_->Stop();
    const QString error = bus_->Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDBusConnection probe = bus_->Connect(QStringLiteral("probe after restart"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.interface()->isServiceRegistered(SingleInstance::kServiceName).value(), kWaitMs);
    QCOMPARE(RunPeer(bus_->Address(), {}), kPeerHandedOver);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
