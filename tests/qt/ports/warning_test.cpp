// The last minute's notification against python3-dbusmock's notification
// daemon on a private dbus-daemon started here. Nothing reaches the
// desktop's own session bus: connections go by the private address.
#include "captions.h"
#include "command_line.h"
#include "core/recording_power.h"
#include "countdown.h"
#include "from_utf8.h"
#include "messages.h"
#include "ports/warning.h"
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using offtide::PowerAction;
using offtide::qt::FromUtf8;
using offtide::qt::BusAt;
using offtide::qt::BusOpener;
using offtide::qt::NotificationWarning;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr int kWaitMs = 20000;

struct Call {
    QString method;
    QVariantList args;
};

}  // namespace

class WarningTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notifyArguments_data();
    void notifyArguments();
    void showAgainReplaces();
    void pauseButton();
    void activationTokenGoesWithItsPress_data();
    void activationTokenGoesWithItsPress();
    void snoozeButtonAddsFifteenMinutes();
    void withdrawCloses();
    void withdrawBeforeCapabilities();
    void destroyedCloses();
    void withdrawBeforeNotifyAnswer();
    void serverRestartShowsItAfresh();
    void replacedServerHearsItsClose();
    void busRestartShowsItAfresh();
    void slowCapabilitiesSayTheTimeLeftThen();
    void noServer();
    void noBus();

private:
    // The notification daemon on the private bus, offering caps; its log
    // goes to a file so a test can see a call arrive while it is busy. One
    // started while another runs takes the name over, and the other stays
    // on the bus, as a replacing server and the one it replaced do.
    void StartNotificationMock(const QString& caps);
    // Ends them; returns once the name is gone from the bus.
    void StopNotificationMock();
    QString NotificationOwner();
    // Another program's notification on the server now; returns its id.
    uint NeighbourNotify();
    // One bus for the warning and Settle(), so that answers on it come in
    // order.
    BusOpener WarningBus()
    {
        if (!warningBus_)
            warningBus_ = BusAt(bus_->Address());
        return warningBus_;
    }
    // to: the mock's bus name, the current owner's by default.
    QDBusMessage Mock(const QString& method, const QVariantList& args = {}, const QString& to = kNotifications);
    // The server's method answers with ret only once Release() is called;
    // returns once the warning has called it (the mock logs a call before
    // it runs its code).
    void HoldAnswer(const QString& method, const QString& in, const QString& out, const QString& ret);
    void AwaitHeldCall(const QString& method);
    void Release();
    std::vector<Call> Calls(const QString& only = {}, const QString& to = kNotifications);
    // Returns once everything the warning sent before now has been answered
    // and its answer handled: answers on one connection come in order.
    void Settle();
    void EmitFromMock(const QString& name, const QString& signature, const QVariantList& args);

    std::unique_ptr<PrivateBus> bus_;
    BusOpener warningBus_;
    std::unique_ptr<QProcess> mock_;
    std::vector<std::unique_ptr<QProcess>> replaced_;
    QString mockLog_;
};

void WarningTest::init()
{
    bus_ = std::make_unique<PrivateBus>();
    const QString failure = bus_->Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void WarningTest::cleanup()
{
    StopNotificationMock();
    warningBus_.reset();
    bus_.reset();
}

void WarningTest::StopNotificationMock()
{
    if (mock_)
        replaced_.push_back(std::move(mock_));
    for (const auto& mock : replaced_) {
        if (mock->state() != QProcess::NotRunning) {
            mock->terminate();
            if (!mock->waitForFinished(5000))
                mock->kill();
            mock->waitForFinished(5000);
        }
    }
    replaced_.clear();
    if (bus_ && bus_->Running()) {
        QDBusConnection probe = bus_->Connect(QStringLiteral("probe"));
        QTRY_VERIFY_WITH_TIMEOUT(!probe.interface()->isServiceRegistered(kNotifications), kWaitMs);
    }
}

uint WarningTest::NeighbourNotify()
{
    QDBusMessage notify = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications,
                                                         QStringLiteral("Notify"));
    notify << QStringLiteral("neighbour") << 0u << QString() << QStringLiteral("neighbour") << QStringLiteral("hello")
           << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply = bus_->Connect(QStringLiteral("probe")).call(notify, QDBus::Block, kWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "the neighbour's Notify failed:" << reply.errorMessage();
        return 0;
    }
    return reply.arguments().value(0).toUInt();
}

QString WarningTest::NotificationOwner()
{
    return bus_->Connect(QStringLiteral("probe")).interface()->serviceOwner(kNotifications).value();
}

void WarningTest::StartNotificationMock(const QString& caps)
{
    const QString before = mock_ ? NotificationOwner() : QString();
    if (mock_)
        replaced_.push_back(std::move(mock_));
    mock_ = std::make_unique<QProcess>();
    QProcess& mock = *mock_;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->Address());
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_->Address());
    mock.setProcessEnvironment(env);
    mockLog_ = bus_->DeadAddress() + QStringLiteral(".log%1").arg(replaced_.size());
    mockLog_.remove(0, QStringLiteral("unix:path=").size());
    mock.setStandardOutputFile(QProcess::nullDevice());
    mock.setStandardErrorFile(mockLog_ + QStringLiteral(".err"));
    mock.start(QStringLiteral(OFFTIDE_PYTHON3),
                {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                 QStringLiteral("notification_daemon"), QStringLiteral("--logfile"), mockLog_,
                 QStringLiteral("--parameters"), QStringLiteral("{\"capabilities\": \"%1\"}").arg(caps)});
    QVERIFY2(mock.waitForStarted(kWaitMs), qPrintable(mock.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            const QString owner = NotificationOwner();
            return (!owner.isEmpty() && owner != before) || mock.state() != QProcess::Running;
        }(),
        "dbusmock did not come up", kWaitMs);
    QVERIFY2(mock.state() == QProcess::Running, "dbusmock exited; see its .err file");
}

void WarningTest::HoldAnswer(const QString& method, const QString& in, const QString& out, const QString& ret)
{
    const QString code = QStringLiteral(
                             "import os, time\n"
                             "while not os.path.exists('%1'):\n"
                             "    time.sleep(0.02)\n"
                             "ret = %2\n")
                             .arg(mockLog_ + QStringLiteral(".release"), ret);
    const QDBusMessage added = Mock(QStringLiteral("AddMethod"), {kNotifications, method, in, out, code});
    QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
}

void WarningTest::AwaitHeldCall(const QString& method)
{
    const QByteArray logged = " " + method.toUtf8();
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        QFile log(mockLog_);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(logged);
    }(), kWaitMs);
}

void WarningTest::Release()
{
    QFile file(mockLog_ + QStringLiteral(".release"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
}

QDBusMessage WarningTest::Mock(const QString& method, const QVariantList& args, const QString& to)
{
    QDBusMessage call = QDBusMessage::createMethodCall(to, kNotificationsPath, kMockInterface, method);
    call.setArguments(args);
    return bus_->Connect(QStringLiteral("probe")).call(call, QDBus::Block, kWaitMs);
}

std::vector<Call> WarningTest::Calls(const QString& only, const QString& to)
{
    std::vector<Call> calls;
    const QDBusMessage reply = Mock(QStringLiteral("GetCalls"), {}, to);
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

void WarningTest::Settle()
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

void WarningTest::EmitFromMock(const QString& name, const QString& signature, const QVariantList& args)
{
    const QDBusMessage reply = Mock(QStringLiteral("EmitSignal"),
                                    {QStringLiteral("org.freedesktop.Notifications"), name, signature, args});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void WarningTest::notifyArguments_data()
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

void WarningTest::notifyArguments()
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
    // "default" is what a click on the notification itself does.
    const QStringList actions = button ? QStringList{QStringLiteral("default"), FromUtf8(offtide::kWarningShowButton),
                                                     QStringLiteral("pause"), FromUtf8(offtide::kWarningPauseButton),
                                                     QStringLiteral("snooze"), FromUtf8(offtide::SnoozeCaption())}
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
    QCOMPARE(args[4].toString().contains(FromUtf8(offtide::Format(offtide::kWarningHowToStop, {offtide::kPauseItemCaption}))),
             !button);
}

void WarningTest::showAgainReplaces()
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

void WarningTest::pauseButton()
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

void WarningTest::activationTokenGoesWithItsPress_data()
{
    // What the server sends, in order: "token ID TEXT" (ActivationToken),
    // "forged ID TEXT" (the same from a sender that is not the server),
    // "press ID KEY" (ActionInvoked). Our notification is 1.
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("forward");  // each comeForward's token
    QTest::addColumn<int>("pauses");
    QTest::newRow("pause button") << QStringList{"token 1 t1", "press 1 pause"} << QStringList{"t1"} << 1;
    QTest::newRow("the notification itself") << QStringList{"token 1 t1", "press 1 default"} << QStringList{"t1"} << 0;
    QTest::newRow("no token sent") << QStringList{"press 1 default"} << QStringList{""} << 0;
    // Snooze brings nothing forward, and its token is not kept for later.
    QTest::newRow("used up by another press")
        << QStringList{"token 1 t1", "press 1 snooze", "press 1 default"} << QStringList{""} << 0;
    QTest::newRow("one press, one token")
        << QStringList{"token 1 t1", "press 1 default", "press 1 pause"} << QStringList{"t1", ""} << 1;
    QTest::newRow("the later token")
        << QStringList{"token 1 t1", "token 1 t2", "press 1 pause"} << QStringList{"t2"} << 1;
    QTest::newRow("another notification's")
        << QStringList{"token 2 t2", "press 2 default", "press 1 default"} << QStringList{""} << 0;
    QTest::newRow("not from the server") << QStringList{"forged 1 t3", "press 1 default"} << QStringList{""} << 0;
}

void WarningTest::activationTokenGoesWithItsPress()
{
    QFETCH(QStringList, sent);
    QFETCH(QStringList, forward);
    QFETCH(int, pauses);
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    QSignalSpy forwardSpy(&warning, &NotificationWarning::comeForward);
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();

    for (const QString& step : sent) {
        const QStringList part = step.split(QLatin1Char(' '));
        const uint id = part[1].toUInt();
        if (part[0] == QLatin1String("forged")) {
            QDBusMessage forged = QDBusMessage::createSignal(kNotificationsPath, kNotifications,
                                                             QStringLiteral("ActivationToken"));
            forged << id << part[2];
            QVERIFY(bus_->Connect(QStringLiteral("probe")).send(forged));
        } else {
            EmitFromMock(QString::fromLatin1(part[0] == QLatin1String("token") ? "ActivationToken" : "ActionInvoked"),
                         QStringLiteral("us"), {id, part[2]});
        }
    }
    // The mock's signals come before the answers it sends after them.
    Settle();
    QStringList tokens;
    for (const QList<QVariant>& emitted : forwardSpy)
        tokens << emitted.value(0).toString();
    QCOMPARE(tokens, forward);
    QCOMPARE(pause.count(), pauses);
}

// The countdown behind the notification, as the program wires it: its
// "15 more minutes" at 00:00 40 makes it 00:15 40 and closes the
// notification; the next one comes at the new last minute.
void WarningTest::snoozeButtonAddsFifteenMinutes()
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

void WarningTest::withdrawCloses()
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

void WarningTest::withdrawBeforeCapabilities()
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

void WarningTest::destroyedCloses()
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

void WarningTest::withdrawBeforeNotifyAnswer()
{
    StartNotificationMock(QStringLiteral("body actions"));
    HoldAnswer(QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"), QStringLiteral("u"), QStringLiteral("7"));
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    AwaitHeldCall(QStringLiteral("Notify"));
    warning.Withdraw();
    Release();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 7u);
}

// The notification server restarts inside the last minute, and the new one
// offers no buttons: the warning is shown there afresh (nothing of the old
// id in it), with the words for a server without buttons, and its close
// carries the new server's id, never the old one, which the new server
// gave to a neighbour's notification meanwhile.
void WarningTest::serverRestartShowsItAfresh()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    Settle();
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), std::size_t(1));

    // Only the bus says who owns a name: the same news from anyone else
    // neither moves the warning nor closes it.
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("NameOwnerChanged"));
    forged << kNotifications << NotificationOwner() << QStringLiteral(":1.9999");
    QVERIFY(bus_->Connect(QStringLiteral("probe")).send(forged));
    // The probe's next call is handled after its signal went out.
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), std::size_t(1));
    Settle();
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), std::size_t(1));
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(0));

    StopNotificationMock();
    StartNotificationMock(QStringLiteral("body"));
    const auto ours = [this] {
        std::vector<Call> notifies = Calls(QStringLiteral("Notify"));
        std::erase_if(notifies, [](const Call& call) { return call.args.value(0).toString() != "Offtide"; });
        return notifies;
    };
    QTRY_COMPARE_WITH_TIMEOUT(ours().size(), std::size_t(1), kWaitMs);
    const QVariantList args = ours().front().args;
    QCOMPARE(args[1].toUInt(), 0u);
    QCOMPARE(args[4].toString(), QString::fromStdString(offtide::WarningText(PowerAction::Reboot, false)));
    QCOMPARE(args[5].toStringList(), QStringList());
    Settle();
    const uint neighbour = NeighbourNotify();
    QVERIFY(neighbour != 0);

    warning.Withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    const uint closed = Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt();
    QVERIFY(closed != neighbour);
    QCOMPARE(closed, 1u);  // the new server's first id: ours
    Settle();
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1));
}

// Another server takes the name over while the first one goes on: the
// warning is shown by the new one, and the old one, which still shows it,
// is told to close it.
void WarningTest::replacedServerHearsItsClose()
{
    StartNotificationMock(QStringLiteral("body actions"));
    const QString first = NotificationOwner();
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::PowerOff, offtide::kWarningLeadSeconds);
    Settle();

    StartNotificationMock(QStringLiteral("body actions"));
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("Notify")).front().args[1].toUInt(), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification"), first).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification"), first).front().args.value(0).toUInt(), 1u);
    Settle();

    warning.Withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    Settle();
    QCOMPARE(Calls(QStringLiteral("CloseNotification"), first).size(), std::size_t(1));
}

// The session bus itself restarts inside the last minute, at the same
// address: the warning connects again and is shown there afresh.
void WarningTest::busRestartShowsItAfresh()
{
    StartNotificationMock(QStringLiteral("body actions"));
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Shutdown, offtide::kWarningLeadSeconds);
    Settle();
    QCOMPARE(Calls(QStringLiteral("Notify")).size(), std::size_t(1));

    StopNotificationMock();
    bus_->Stop();
    const QString failure = bus_->Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    StartNotificationMock(QStringLiteral("body actions"));
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("Notify")).front().args[1].toUInt(), 0u);
    QCOMPARE(Calls(QStringLiteral("Notify")).front().args[4].toString(),
             QString::fromStdString(offtide::WarningText(PowerAction::Shutdown, true)));
    Settle();
    warning.Withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("CloseNotification")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("CloseNotification")).front().args.value(0).toUInt(), 1u);
}

// A server that answers its capabilities late: the sentence says the time
// left as the notification goes out, not as it was asked for.
void WarningTest::slowCapabilitiesSayTheTimeLeftThen()
{
    StartNotificationMock(QStringLiteral("body actions"));
    HoldAnswer(QStringLiteral("GetCapabilities"), QString(), QStringLiteral("as"),
               QStringLiteral("['body', 'actions']"));
    NotificationWarning warning(WarningBus());
    warning.Show(PowerAction::Reboot, offtide::kWarningLeadSeconds);
    AwaitHeldCall(QStringLiteral("GetCapabilities"));
    // The time the server takes is the point: more than a second of it.
    QTest::qWait(1500);
    Release();
    QTRY_COMPARE_WITH_TIMEOUT(Calls(QStringLiteral("Notify")).size(), std::size_t(1), kWaitMs);
    QCOMPARE(Calls(QStringLiteral("Notify")).front().args[4].toString(),
             QString::fromStdString(offtide::WarningText(PowerAction::Reboot, true, 0)));
}

void WarningTest::noServer()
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

void WarningTest::noBus()
{
    const QString dead = bus_->DeadAddress();
    NotificationWarning warning(BusAt(dead));
    QSignalSpy pause(&warning, &NotificationWarning::pauseRequested);
    warning.Show(PowerAction::Shutdown, offtide::kWarningLeadSeconds);
    warning.Withdraw();
    QCoreApplication::processEvents();
    QCOMPARE(pause.count(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
}

QTEST_GUILESS_MAIN(WarningTest)
#include "warning_test.moc"
