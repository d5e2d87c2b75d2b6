// The last minute's notification against python3-dbusmock's notification
// daemon, and one program per session with later starts as child processes,
// all on a private dbus-daemon started here. Nothing reaches the desktop's
// own session bus: connections go by the private address, and children get
// it as their only bus.
#include "captions.h"
#include "command_line.h"
#include "core/recording_power.h"
#include "countdown.h"
#include "messages.h"
#include "notification_warning.h"
#include "private_bus.h"
#include "single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using offtide::PowerAction;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr int kWaitMs = 20000;
// The session bus's bound for the claims of tests that are not about it: a
// loaded machine must not make their starts run alone.
constexpr int kLongBoundMs = 15000;

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

struct Call {
    QString method;
    QVariantList args;
};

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

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notifyArguments_data();
    void notifyArguments();
    void showAgainReplaces();
    void pauseButton();
    void snoozeButtonAddsFifteenMinutes();
    void withdrawCloses();
    void withdrawBeforeCapabilities();
    void destroyedCloses();
    void withdrawBeforeNotifyAnswer();
    void noServer();
    void noBus();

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
    // The notification daemon on the private bus, offering caps; its log
    // goes to a file so a test can see a call arrive while it is busy.
    void StartNotificationMock(const QString& caps);
    // One bus for the warning and Settle(), so that answers on it come in
    // order.
    offtide::linux_port::BusOpener WarningBus()
    {
        if (!warningBus_)
            warningBus_ = offtide::linux_port::BusAt(bus_->Address());
        return warningBus_;
    }
    QDBusMessage Mock(const QString& method, const QVariantList& args = {});
    std::vector<Call> Calls(const QString& only = {});
    // Returns once everything the warning sent before now has been answered
    // and its answer handled: answers on one connection come in order.
    void Settle();
    void EmitFromMock(const QString& name, const QString& signature, const QVariantList& args);
    // A later start as a child process; its exit status. With serve false
    // this test's own connections are not served meanwhile, as a hung
    // program's would not be.
    // What the peer printed comes back in said.
    int RunPeer(const QString& address, const QStringList& args, bool serve = true, QString* said = nullptr);
    // Claims for instance and waits for its one answer.
    std::optional<Role> ClaimOf(SingleInstance& instance, const std::vector<std::string>& args);

    std::unique_ptr<PrivateBus> bus_;
    offtide::linux_port::BusOpener warningBus_;
    QProcess mock_;
    QString mockLog_;
};

void DesktopTest::init()
{
    bus_ = std::make_unique<PrivateBus>();
    const QString failure = bus_->Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void DesktopTest::cleanup()
{
    if (mock_.state() != QProcess::NotRunning) {
        mock_.terminate();
        if (!mock_.waitForFinished(5000))
            mock_.kill();
        mock_.waitForFinished(5000);
    }
    warningBus_.reset();
    bus_.reset();
}

void DesktopTest::StartNotificationMock(const QString& caps)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->Address());
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_->Address());
    mock_.setProcessEnvironment(env);
    mockLog_ = bus_->DeadAddress() + QStringLiteral(".log");
    mockLog_.remove(0, QStringLiteral("unix:path=").size());
    mock_.setStandardOutputFile(QProcess::nullDevice());
    mock_.setStandardErrorFile(mockLog_ + QStringLiteral(".err"));
    mock_.start(QStringLiteral(OFFTIDE_PYTHON3),
                {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                 QStringLiteral("notification_daemon"), QStringLiteral("--logfile"), mockLog_,
                 QStringLiteral("--parameters"), QStringLiteral("{\"capabilities\": \"%1\"}").arg(caps)});
    QVERIFY2(mock_.waitForStarted(kWaitMs), qPrintable(mock_.errorString()));
    QDBusConnection probe = bus_->Connect(QStringLiteral("probe"));
    QTRY_VERIFY2_WITH_TIMEOUT(probe.interface()->isServiceRegistered(kNotifications) ||
                                  mock_.state() != QProcess::Running,
                              "dbusmock did not come up", kWaitMs);
    QVERIFY2(mock_.state() == QProcess::Running, "dbusmock exited; see its .err file");
}

QDBusMessage DesktopTest::Mock(const QString& method, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kMockInterface, method);
    call.setArguments(args);
    return bus_->Connect(QStringLiteral("probe")).call(call, QDBus::Block, kWaitMs);
}

std::vector<Call> DesktopTest::Calls(const QString& only)
{
    std::vector<Call> calls;
    const QDBusMessage reply = Mock(QStringLiteral("GetCalls"));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "GetCalls failed:" << reply.errorMessage();
        return calls;
    }
    // a(tsav): time, method, arguments.
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        Call call;
        list.beginStructure();
        list >> time >> call.method;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            call.args << value.variant();
        }
        list.endArray();
        list.endStructure();
        if (only.isEmpty() || call.method == only)
            calls.push_back(call);
    }
    list.endArray();
    return calls;
}

void DesktopTest::Settle()
{
    // Three rounds: the capabilities' answer, the Notify it sends, and that
    // Notify's answer.
    QTRY_VERIFY_WITH_TIMEOUT(WarningBus()->Current().isConnected(), kWaitMs);
    QDBusConnection bus = WarningBus()->Current();
    for (int round = 0; round < 3; ++round) {
        QDBusPendingCallWatcher watcher(bus.asyncCall(QDBusMessage::createMethodCall(
            kNotifications, kNotificationsPath, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
        QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, kWaitMs);
    }
}

void DesktopTest::EmitFromMock(const QString& name, const QString& signature, const QVariantList& args)
{
    const QDBusMessage reply = Mock(QStringLiteral("EmitSignal"),
                                    {QStringLiteral("org.freedesktop.Notifications"), name, signature, args});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void DesktopTest::notifyArguments_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("left");  // seconds left as it is shown
    QTest::newRow("actions offered") << QStringLiteral("body actions") << PowerAction::Reboot << true
                                     << offtide::kWarningLeadSeconds;
    QTest::newRow("no actions, resumed late")
        << QStringLiteral("body body-markup") << PowerAction::Logoff << false << 20;
}

void DesktopTest::notifyArguments()
{
    QFETCH(QString, caps);
    QFETCH(PowerAction, action);
    QFETCH(bool, button);
    QFETCH(int, left);
    StartNotificationMock(caps);
    NotificationWarning warning(WarningBus());
    warning.Show(action, left);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(1), kWaitMs);

    const QVariantList args = Calls(QStringLiteral("Notify")).front().args;
    QCOMPARE(args.size(), 8);
    QCOMPARE(args[0].toString(), QStringLiteral("Offtide"));  // app_name
    QCOMPARE(args[1].toUInt(), 0u);                           // replaces nothing
    QCOMPARE(args[2].toString(), QStringLiteral("offtide"));  // icon
    QCOMPARE(args[3].toString(), QStringLiteral("Offtide"));  // summary
    QCOMPARE(args[4].toString(), QString::fromStdString(offtide::WarningText(action, button, left)));
    const QStringList actions = button ? QStringList{QStringLiteral("pause"), Utf8(offtide::kWarningPauseButton),
                                                     QStringLiteral("snooze"), Utf8(offtide::SnoozeCaption())}
                                       : QStringList{};
    QCOMPARE(args[5].toStringList(), actions);
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    QCOMPARE(hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(hints.value(QStringLiteral("urgency")).toInt(), 1);
    // Gone by itself a little after the moment it speaks of, should nobody
    // be left to withdraw it.
    QVERIFY(args[7].toInt() > offtide::kWarningLeadSeconds * 1000);
    QVERIFY(args[7].toInt() <= 2 * offtide::kWarningLeadSeconds * 1000);
    // The text names the right-click menu exactly when there is no button.
    QCOMPARE(args[4].toString().contains(Utf8(offtide::Format(offtide::kWarningHowToStop, {offtide::kPauseItemCaption}))),
             !button);
}

void DesktopTest::showAgainReplaces()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();
    // The third comes while the second's question is out: one Notify
    // carries the latest, replacing the one notification.
    warning.Show(PowerAction::PowerOff, offtide::kWarningLeadSeconds);
    warning.Show(PowerAction::Shutdown, offtide::kWarningLeadSeconds);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(2), kWaitMs);
    Settle();
    const std::vector<Call> notifies = Calls(QStringLiteral("Notify"));
    QCOMPARE(notifies.size(), std::size_t(2));
    QCOMPARE(notifies[0].args[1].toUInt(), 0u);
    QCOMPARE(notifies[1].args[1].toUInt(), 1u);  // the mock's first id
    QCOMPARE(notifies.back().args[4].toString(),
             QString::fromStdString(offtide::WarningText(PowerAction::Shutdown, true)));
}

void DesktopTest::pauseButton()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();

    // Someone else's notification, another button of ours, and our id from
    // a sender that is not the server: none of them is our pause.
    EmitFromMock(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {2u, QStringLiteral("pause")});
    EmitFromMock(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("default")});
    QDBusMessage forged = QDBusMessage::createSignal(kNotificationsPath, QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    forged << 1u << QStringLiteral("pause");
    QVERIFY(bus_->Connect(QStringLiteral("probe")).send(forged));
    // Signals reach the warning in the order the bus sent them, so once
    // this one is handled, the others were.
    EmitFromMock(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("pause")});
    QTRY_COMPARE_WITH_TIMEOUT(pause.count(), 1, kWaitMs);
    Settle();
    QCOMPARE(pause.count(), 1);
}

// The countdown behind the notification, as the program wires it: its
// "15 more minutes" at 00:00 40 makes it 00:15 40 and closes the
// notification; the next one comes at the new last minute.
void DesktopTest::snoozeButtonAddsFifteenMinutes()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    offtide::testing_support::RecordingPower power;
    offtide::Countdown countdown(power, nullptr, &warning);
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    connect(&warning, &NotificationWarning::snoozeRequested, this, [&countdown] { countdown.Snooze(); });
    const auto shown = [&countdown] { return countdown.Clock().Text() + " " + countdown.Seconds().Text(); };
    const auto ticks = [&countdown](int n) {
        for (int i = 0; i < n; ++i)
            countdown.Tick();
    };

    countdown.Begin(offtide::ParseArguments({"reboot", "0", "1"}, nullptr).request);  // a minute: warned at once
    ticks(20);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(1), kWaitMs);
    Settle();
    QCOMPARE(shown(), "00:00 40");
    // Pressed twice while the notification is being replaced (a new choice
    // in the dialog): the first press withdraws it, and the second, which
    // comes before its close could go out, adds nothing. Both signals are
    // sent while this thread is blocked in the mock's calls, so both reach
    // the warning after the replacement's first answer.
    countdown.SetChoice(PowerAction::PowerOff);
    for (int press = 0; press < 2; ++press)
        EmitFromMock(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("snooze")});
    QTRY_COMPARE_WITH_TIMEOUT(shown(), "00:15 40", kWaitMs);
    QVERIFY(!countdown.WarningShown());
    QCOMPARE(countdown.State(), offtide::CountdownState::Running);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 1u);
    Settle();
    QCOMPARE(shown(), "00:15 40");
    QCOMPARE(pause.count(), 0);

    const std::size_t notified = Calls(QStringLiteral("Notify")).size();
    ticks(15 * 60 - 21);
    Settle();
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), notified);
    ticks(1);  // 00:01 00
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), notified + 1, kWaitMs);
    QCOMPARE(Calls(QStringLiteral("Notify")).back().args[1].toUInt(), 0u);  // a fresh one
    QVERIFY(power.requests.empty());
}

void DesktopTest::withdrawCloses()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();
    warning.Withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 1u);

    // Withdrawn: a late press of its button is no pause, and a second
    // Withdraw has nothing left to close.
    EmitFromMock(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {1u, QStringLiteral("pause")});
    warning.Withdraw();
    Settle();
    QCOMPARE(pause.count(), 0);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1));

    // The next Show is a fresh notification, not a replacement of the
    // closed one.
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(2), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("Notify")).back().args[1].toUInt(), 0u);
}

void DesktopTest::withdrawBeforeCapabilities()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    // Once the bus is there, so that Show asks at once.
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    warning.Withdraw();
    Settle();
    QCOMPARE(Calls(QStringLiteral("GetCapabilities")).size(), std::size_t(0));
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    warning.Withdraw();
    Settle();
    QCOMPARE(Calls(QStringLiteral("GetCapabilities")).size(), std::size_t(1));
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), std::size_t(0));
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(0));
}

void DesktopTest::destroyedCloses()
{
    // At exit nobody is left to answer the button: the notification goes.
    StartNotificationMock(QStringLiteral("body actions"));
    {
        NotificationWarning warning(WarningBus());
        warning.Show(PowerAction::PowerOff, offtide::kWarningLeadSeconds);
        Settle();
    }
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 1u);
}

void DesktopTest::withdrawBeforeNotifyAnswer()
{
    StartNotificationMock(QStringLiteral("body actions"));
    // This server holds its answer to Notify until the test lets it go.
    const QString release = mockLog_ + QStringLiteral(".release");
    const QString code = QStringLiteral(
                             "import os, time\n"
                             "while not os.path.exists('%1'):\n"
                             "    time.sleep(0.02)\n"
                             "ret = 7\n")
                             .arg(release);
    const QDBusMessage added = Mock(QStringLiteral("AddMethod"),
                                    {kNotifications, QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"),
                                     QStringLiteral("u"), code});
    QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));

    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    // The mock logs a call before it runs its code.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        QFile log(mockLog_);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(" Notify ");
    }(), kWaitMs);
    warning.Withdraw();
    QFile file(release);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 7u);
}

void DesktopTest::noServer()
{
    // A bus, but nobody owns the notification name.
    NotificationWarning warning(WarningBus());
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    warning.Withdraw();
    Settle();
    QCOMPARE(pause.count(), 0);
}

void DesktopTest::noBus()
{
    const QString dead = bus_->DeadAddress();
    NotificationWarning warning(offtide::linux_port::BusAt(dead));
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    warning.Show(PowerAction::Shutdown, offtide::kWarningLeadSeconds);
    warning.Withdraw();
    QCoreApplication::processEvents();
    QCOMPARE(pause.count(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
}

int DesktopTest::RunPeer(const QString& address, const QStringList& args, bool serve, QString* said)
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

std::optional<Role> DesktopTest::ClaimOf(SingleInstance& instance, const std::vector<std::string>& args)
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

void DesktopTest::firstOwnsName()
{
    const auto bus = offtide::linux_port::BusAt(bus_->Address());
    SingleInstance first(bus, nullptr, kLongBoundMs);
    QCOMPARE(ClaimOf(first, {"shut", "0", "30"}), std::optional(Role::First));
    const QDBusReply<QString> owner =
        bus_->Connect(QStringLiteral("probe")).interface()->serviceOwner(SingleInstance::kServiceName);
    QVERIFY2(owner.isValid(), qPrintable(owner.error().message()));
    QCOMPARE(owner.value(), bus->Current().baseService());
}

// The claim usually rides on the connection being made; one made earlier
// for something else is asked from the UI thread.
void DesktopTest::claimOnAConnectionAlreadyOpen()
{
    const auto bus = offtide::linux_port::BusAt(bus_->Address());
    QObject context;
    bus->Get(&context, [](const QDBusConnection&) {});
    QTRY_VERIFY_WITH_TIMEOUT(bus->Current().isConnected(), kWaitMs);
    SingleInstance first(bus, nullptr, kLongBoundMs);
    first.SetJudge([](const std::vector<std::string>&) { return std::string(); });
    QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerHandedOver);
}

// A start that ends while the bus opener's thread still makes its claim:
// the claim goes on without it, and a later start that finds the name is
// told that nobody takes its line, never that it was taken.
void DesktopTest::claimLeftBeforeItsAnswerServesNobody()
{
    const auto bus = offtide::linux_port::BusAt(bus_->Address());
    {
        SingleInstance gone(bus, nullptr, kLongBoundMs);
        gone.Claim({});
    }
    QTRY_VERIFY_WITH_TIMEOUT(bus->Current().isConnected(), kWaitMs);
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerNoAnswer);
}

void DesktopTest::laterStartHandsOver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("answer");
    QTest::newRow("re-arm") << QStringList{QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}
                            << QString();
    QTest::newRow("bare") << QStringList{} << QString();
    QTest::newRow("non-ASCII, empty, blanks")
        << QStringList{QStringLiteral("关机"), QString(), QStringLiteral(" a b "), QStringLiteral("é\u2028")}
        << QString();
    // What the running one makes of a bad line comes back to the start that
    // gave it.
    QTest::newRow("refused") << QStringList{QStringLiteral("reboot"), QStringLiteral("99"), QStringLiteral("99")}
                             << QStringLiteral("the time should be between 0:01 and 99:59 — é");
}

void DesktopTest::laterStartHandsOver()
{
    QFETCH(QStringList, args);
    QFETCH(QString, answer);
    SingleInstance first(offtide::linux_port::BusAt(bus_->Address()), nullptr, kLongBoundMs);
    std::vector<std::vector<std::string>> received;
    first.SetJudge([&received, answer](const std::vector<std::string>& got) {
        received.push_back(got);
        return answer.toStdString();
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

void DesktopTest::laterStartAloneIsFirst()
{
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")}),
             kPeerFirst);
}

void DesktopTest::heldButNotAnsweredEndsTheStart_data()
{
    QTest::addColumn<bool>("hung");
    // The name is taken by something that does not take command lines.
    QTest::newRow("foreign owner") << false;
    // A first Offtide that does not serve its bus (its call times out).
    QTest::newRow("hung first") << true;
}

void DesktopTest::heldButNotAnsweredEndsTheStart()
{
    QFETCH(bool, hung);
    QDBusConnection owner = bus_->Connect(QStringLiteral("owner"));
    SingleInstance first(offtide::linux_port::BusAt(bus_->Address()), nullptr, kLongBoundMs);
    if (hung)
        QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    else
        QVERIFY(owner.registerService(SingleInstance::kServiceName));
    // Neither runs a countdown of its own beside the one that holds the name.
    QCOMPARE(RunPeer(bus_->Address(), {QStringLiteral("reboot"), QStringLiteral("0"), QStringLiteral("1")},
                     /*serve=*/false),
             kPeerNoAnswer);
}

void DesktopTest::ownerLeavingWhileAskedMakesTheStartFirst()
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

void DesktopTest::noSessionBusRunsAlone()
{
    const QString dead = bus_->DeadAddress();
    SingleInstance alone(offtide::linux_port::BusAt(dead));
    QCOMPARE(ClaimOf(alone, {"reboot", "0", "1"}), std::optional(Role::Alone));
    QVERIFY(!alone.TimedOut());
    // The same through the session bus of a later start.
    QCOMPARE(RunPeer(dead, {}), kPeerAlone);
}

// A session bus that takes the connection and never says a word (a hung or
// stopped daemon): the start runs alone within the bound and says so.
void DesktopTest::silentSessionBusRunsAloneWithinTheBound()
{
    SilentBus silent;
    const QString started = silent.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SingleInstance instance(offtide::linux_port::BusAt(silent.Address()));
    QCOMPARE(ClaimOf(instance, {"reboot", "0", "1"}), std::optional(Role::Alone));
    QVERIFY(instance.TimedOut());
}

// A session bus that restarted forgot who owned the name: the running one
// takes it again, so a later start hands over instead of counting too.
void DesktopTest::nameClaimedAgainAfterABusRestart()
{
    SingleInstance first(offtide::linux_port::BusAt(bus_->Address()), nullptr, kLongBoundMs);
    first.SetJudge([](const std::vector<std::string>&) { return std::string(); });
    QCOMPARE(ClaimOf(first, {}), std::optional(Role::First));
    bus_->Stop();
    const QString error = bus_->Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QDBusConnection probe = bus_->Connect(QStringLiteral("probe after restart"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.interface()->isServiceRegistered(SingleInstance::kServiceName).value(), kWaitMs);
    QCOMPARE(RunPeer(bus_->Address(), {}), kPeerHandedOver);
}

QTEST_GUILESS_MAIN(DesktopTest)
#include "desktop_test.moc"
