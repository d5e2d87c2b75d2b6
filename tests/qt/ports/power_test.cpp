// LinuxPower against dbus-daemons of its own: a private system bus with
// python3-dbusmock's logind, a private session bus with one mock per
// desktop, and an in-process service where a test must hold an answer back.
#include "held_service.h"
#include "ports/power.h"
#include "messages.h"
#include "mock_client.h"
#include "private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using offtide::Ability;
using offtide::PowerAction;
using offtide::PowerOutcome;
using offtide::PowerResult;
using offtide::qt::BusAt;
using offtide::qt::LinuxPower;

Q_DECLARE_METATYPE(PowerAction)
Q_DECLARE_METATYPE(Ability)

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// What GetSessionByPID answers: an escaped id, as logind writes them, and
// not the "self" alias, so the test sees the answer is really used.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// One entry of the a(ssss) list that the mock's AddObject takes.
struct MockMethod {
    QString name, inSignature, outSignature, code;
};

QDBusArgument& operator<<(QDBusArgument& arg, const MockMethod& m)
{
    arg.beginStructure();
    arg << m.name << m.inSignature << m.outSignature << m.code;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MockMethod& m)
{
    arg.beginStructure();
    arg >> m.name >> m.inSignature >> m.outSignature >> m.code;
    arg.endStructure();
    return arg;
}

// A desktop's session manager as the mock plays it: "service path interface
// Method:signature ...", every method the real one has that could be
// mistaken for the right one.
struct Desktop {
    const char* name;
    QStringList mocks;
    // The one call each action must make, in PowerAction's order, as
    // "service Member(args)".
    QStringList calls;
};

const QString kShutdownRow = QStringLiteral("org.kde.Shutdown");

std::vector<Desktop> Desktops()
{
    const QString kde6 = QStringLiteral("org.kde.Shutdown /Shutdown org.kde.Shutdown logout: logoutAndShutdown: "
                                        "logoutAndReboot: saveSession:");
    // Plasma 6 keeps the old name, without logout().
    const QString ksm6 = QStringLiteral("org.kde.ksmserver /KSMServer org.kde.KSMServerInterface closeSession:b "
                                        "isShuttingDown:b");
    const QString ksm5 = QStringLiteral("org.kde.ksmserver /KSMServer org.kde.KSMServerInterface logout:iii "
                                        "canShutdown:");
    const QString xfce = QStringLiteral("org.xfce.SessionManager /org/xfce/SessionManager org.xfce.Session.Manager "
                                        "Logout:bb Shutdown:b Restart:b Suspend: Hibernate:");
    const QString cinnamon = QStringLiteral("org.cinnamon.SessionManager /org/cinnamon/SessionManager "
                                            "org.cinnamon.SessionManager Shutdown: Reboot: Logout:u "
                                            "RequestShutdown: RequestReboot:");
    const QString gnome = QStringLiteral("org.gnome.SessionManager /org/gnome/SessionManager "
                                         "org.gnome.SessionManager Shutdown: Reboot: Logout:u");
    const QString mate = QStringLiteral("org.gnome.SessionManager /org/gnome/SessionManager "
                                        "org.gnome.SessionManager Shutdown: Logout:u RequestShutdown: "
                                        "RequestReboot:");
    const QString gsm = QStringLiteral("org.gnome.SessionManager ");
    return {
        {"Plasma 6", {kde6, ksm6},
         {"org.kde.Shutdown logoutAndShutdown()", "org.kde.Shutdown logoutAndReboot()",
          "org.kde.Shutdown logoutAndShutdown()", "org.kde.Shutdown logout()"}},
        {"Plasma 5", {ksm5},
         {"org.kde.ksmserver logout(int32 0, int32 2, int32 1)", "org.kde.ksmserver logout(int32 0, int32 1, int32 1)",
          "org.kde.ksmserver logout(int32 0, int32 2, int32 1)", "org.kde.ksmserver logout(int32 0, int32 0, int32 1)"}},
        {"Xfce", {xfce},
         {"org.xfce.SessionManager Shutdown(true)", "org.xfce.SessionManager Restart(true)",
          "org.xfce.SessionManager Shutdown(true)", "org.xfce.SessionManager Logout(false, true)"}},
        {"Cinnamon", {cinnamon},
         {"org.cinnamon.SessionManager RequestShutdown()", "org.cinnamon.SessionManager RequestReboot()",
          "org.cinnamon.SessionManager RequestShutdown()", "org.cinnamon.SessionManager Logout(uint32 1)"}},
        {"GNOME", {gnome},
         {gsm + "Shutdown()", gsm + "Reboot()", gsm + "Shutdown()", gsm + "Logout(uint32 1)"}},
        {"MATE", {mate},
         {gsm + "RequestShutdown()", gsm + "RequestReboot()", gsm + "RequestShutdown()", gsm + "Logout(uint32 1)"}},
    };
}

QString OwnPid()
{
    return QString::number(QCoreApplication::applicationPid());
}

}  // namespace

Q_DECLARE_METATYPE(MockMethod)

class LinuxPowerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sessionManagers_data();
    void sessionManagers();
    void logindWithoutSessionManager_data();
    void logindWithoutSessionManager();
    void sleepOnlyWhereLogindCan_data();
    void sleepOnlyWhereLogindCan();
    void failures_data();
    void failures();
    void sessionManagerRefusalIsFinal_data();
    void sessionManagerRefusalIsFinal();
    void namesNotListed_data();
    void namesNotListed();
    void desktopDialogCancelled_data();
    void desktopDialogCancelled();
    void wireSignatures_data();
    void wireSignatures();
    void answerArrivesLater_data();
    void answerArrivesLater();
    void severalPendingRequests();
    void destroyedPortDropsAnswers();
    void systemBusRestarted();
    void abilityAsLogindSays_data();
    void abilityAsLogindSays();
    void abilityWithoutAWord_data();
    void abilityWithoutAWord();
    void askedAgainAtTheEnd();

private:
    // Starts a mock per "service path interface Method:sig ..." entry.
    QString StartDesktop(const QStringList& mocks);
    // GNOME's session manager with methods ("Method:sig ..."), and one more,
    // refusing, that answers with the error errorName.
    QString StartRefusingGnome(const QString& methods, const QString& refusing, const QString& errorName,
                               const QString& text);
    QString LogindMock(const QString& path, const QString& method, const QVariantList& args)
    {
        return MockCall(*systemControl_, kLogind, path, method, args);
    }
    QStringList LogindCalls()
    {
        return MockCalls(*systemControl_, kLogind, kManagerPath) + MockCalls(*systemControl_, kLogind, kSessionPath);
    }
    QStringList DesktopCalls();
    // Asks and waits for the answer.
    std::optional<PowerResult> Ask(LinuxPower& power, PowerAction action);
    std::unique_ptr<LinuxPower> Port()
    {
        return std::make_unique<LinuxPower>(BusAt(system_.Address()), BusAt(session_.Address()));
    }

    PrivateBus system_;   // dbusmock's logind
    PrivateBus session_;  // the desktop of the test, if any
    std::optional<QDBusConnection> systemControl_;
    std::optional<QDBusConnection> sessionControl_;
    QStringList desktopObjects_;  // "service path" of the mocks started
};

void LinuxPowerTest::initTestCase()
{
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();

    for (PrivateBus* bus : {&system_, &session_}) {
        const QString error = bus->Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Should anything in this process reach for the standard buses, it
    // finds nothing rather than the machine's own.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", system_.DeadAddress().toUtf8());
    sessionControl_ = session_.Connect(QStringLiteral("session control"));
    QVERIFY(sessionControl_->isConnected());
}

void LinuxPowerTest::cleanupTestCase()
{
    system_.Stop();
    session_.Stop();
}

// Every test starts from a logind that says yes and has seen nothing, and
// from a session bus on which no desktop runs.
void LinuxPowerTest::init()
{
    if (!system_.Running()) {
        const QString error = system_.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    if (!system_.HasMocks()) {
        QString error = system_.StartLogindMock();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        systemControl_ = system_.Connect(QStringLiteral("system control %1").arg(system_.Generation()));
        QVERIFY(systemControl_->isConnected());
        // The template has neither GetSessionByPID nor session objects.
        const QVariantMap properties{{QStringLiteral("Id"), QStringLiteral("2")}, {QStringLiteral("Active"), true}};
        error = LogindMock(kManagerPath, QStringLiteral("AddObject"),
                           {QVariant::fromValue(QDBusObjectPath(kSessionPath)), kSession, properties,
                            QVariant::fromValue(QList<MockMethod>{{QStringLiteral("Terminate"), {}, {}, {}}})});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const QString ok;
    const QString session = QStringLiteral("ret = dbus.ObjectPath('%1')").arg(kSessionPath);
    const QString addMethod = QStringLiteral("AddMethod");
    const QString yes = QStringLiteral("ret = 'yes'");
    for (const QString& error : {
             LogindMock(kManagerPath, addMethod, {kManager, QStringLiteral("PowerOff"), QStringLiteral("b"), ok, ok}),
             LogindMock(kManagerPath, addMethod, {kManager, QStringLiteral("Reboot"), QStringLiteral("b"), ok, ok}),
             LogindMock(kManagerPath, addMethod,
                        {kManager, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"), session}),
             LogindMock(kSessionPath, addMethod, {kSession, QStringLiteral("Terminate"), ok, ok, ok}),
             LogindMock(kManagerPath, addMethod, {kManager, QStringLiteral("CanSuspend"), ok, QStringLiteral("s"), yes}),
             LogindMock(kManagerPath, addMethod, {kManager, QStringLiteral("CanHibernate"), ok, QStringLiteral("s"), yes}),
             LogindMock(kManagerPath, QStringLiteral("ClearCalls"), {}),
             LogindMock(kSessionPath, QStringLiteral("ClearCalls"), {}),
         })
        QVERIFY2(error.isEmpty(), qPrintable(error));
}

void LinuxPowerTest::cleanup()
{
    session_.StopMocks();
    desktopObjects_.clear();
}

QString LinuxPowerTest::StartDesktop(const QStringList& mocks)
{
    for (const QString& mock : mocks) {
        const QStringList words = mock.split(u' ');
        const QString& service = words[0];
        const QString& path = words[1];
        const QString& interface = words[2];
        if (QString error = session_.StartMock({QStringLiteral("--session"), service, path, interface}, service);
            !error.isEmpty())
            return error;
        for (qsizetype i = 3; i < words.size(); ++i) {
            const QStringList method = words[i].split(u':');
            if (QString error = MockCall(*sessionControl_, service, path, QStringLiteral("AddMethod"),
                                         {interface, method[0], method[1], QString(), QString()});
                !error.isEmpty())
                return error;
        }
        desktopObjects_ << service + u' ' + path;
    }
    return {};
}

QString LinuxPowerTest::StartRefusingGnome(const QString& methods, const QString& refusing, const QString& errorName,
                                           const QString& text)
{
    const QString gsm = QStringLiteral("org.gnome.SessionManager");
    const QString path = QStringLiteral("/org/gnome/SessionManager");
    if (QString error = StartDesktop({gsm + u' ' + path + u' ' + gsm + u' ' + methods}); !error.isEmpty())
        return error;
    return MockCall(*sessionControl_, gsm, path, "AddMethod", {gsm, refusing, "", "", RaiseCode(errorName, text)});
}

QStringList LinuxPowerTest::DesktopCalls()
{
    QStringList calls;
    for (const QString& object : std::as_const(desktopObjects_)) {
        const QStringList words = object.split(u' ');
        for (const QString& call : MockCalls(*sessionControl_, words[0], words[1]))
            calls << words[0] + u' ' + call;
    }
    return calls;
}

std::optional<PowerResult> LinuxPowerTest::Ask(LinuxPower& power, PowerAction action)
{
    auto result = std::make_shared<std::optional<PowerResult>>();
    power.PowerRequest(action, [result](PowerResult r) { *result = std::move(r); });
    // The answer never comes inside the call: it goes through the bus.
    if (result->has_value())
        return PowerResult::Failure("answered inside PowerRequest");
    (void)QTest::qWaitFor([&] { return result->has_value(); }, 10000);
    return *result;
}

void LinuxPowerTest::sessionManagers_data()
{
    QTest::addColumn<QStringList>("mocks");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("desktopCalls");
    QTest::addColumn<QStringList>("logindCalls");

    const char* actions[] = {"shut down", "restart", "power off", "log off"};
    for (const Desktop& desktop : Desktops()) {
        for (qsizetype i = 0; i < desktop.calls.size(); ++i)
            QTest::addRow("%s, %s", desktop.name, actions[i])
                << desktop.mocks << static_cast<PowerAction>(i) << QStringList{desktop.calls[i]} << QStringList{};
        // A session manager has no sleep (Xfce's Suspend is only there to
        // be mistaken for one): logind is asked, whatever desktop runs.
        QTest::addRow("%s, sleep", desktop.name)
            << desktop.mocks << PowerAction::Sleep << QStringList{} << QStringList{"CanSuspend()", "Suspend(true)"};
        QTest::addRow("%s, hibernate", desktop.name) << desktop.mocks << PowerAction::Hibernate << QStringList{}
                                                     << QStringList{"CanHibernate()", "Hibernate(true)"};
    }
}

// On each desktop each action that ends is exactly its session manager's
// method, with its arguments, and logind hears nothing; a sleep is logind's.
void LinuxPowerTest::sessionManagers()
{
    QFETCH(QStringList, mocks);
    QFETCH(PowerAction, action);
    QFETCH(QStringList, desktopCalls);
    QFETCH(QStringList, logindCalls);

    const QString error = StartDesktop(mocks);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto power = Port();
    const std::optional<PowerResult> result = Ask(*power, action);
    QVERIFY(result.has_value());
    QVERIFY2(result->outcome == PowerOutcome::Done, result->reason.c_str());
    QCOMPARE(DesktopCalls(), desktopCalls);
    QCOMPARE(LogindCalls(), logindCalls);
}

void LinuxPowerTest::logindWithoutSessionManager_data()
{
    QTest::addColumn<bool>("sessionBus");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("calls");

    const QStringList logoff{"GetSessionByPID(uint32 " + OwnPid() + ")", "Terminate()"};
    for (bool sessionBus : {true, false}) {
        const char* where = sessionBus ? "bare session bus" : "no session bus";
        QTest::addRow("%s, shut down", where) << sessionBus << PowerAction::Shutdown << QStringList{"PowerOff(true)"};
        QTest::addRow("%s, restart", where) << sessionBus << PowerAction::Reboot << QStringList{"Reboot(true)"};
        QTest::addRow("%s, power off", where) << sessionBus << PowerAction::PowerOff << QStringList{"PowerOff(true)"};
        QTest::addRow("%s, log off", where) << sessionBus << PowerAction::Logoff << logoff;
        QTest::addRow("%s, sleep", where)
            << sessionBus << PowerAction::Sleep << QStringList{"CanSuspend()", "Suspend(true)"};
        QTest::addRow("%s, hibernate", where)
            << sessionBus << PowerAction::Hibernate << QStringList{"CanHibernate()", "Hibernate(true)"};
    }
}

// A bare window manager, a kiosk or a console: logind is asked directly.
void LinuxPowerTest::logindWithoutSessionManager()
{
    QFETCH(bool, sessionBus);
    QFETCH(PowerAction, action);
    QFETCH(QStringList, calls);

    // A program that owns some other name is no session manager.
    const QString error = StartDesktop({"org.freedesktop.Notifications /org/freedesktop/Notifications "
                                        "org.freedesktop.Notifications Notify:susssasa{sv}i"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    LinuxPower power(BusAt(system_.Address()), BusAt(sessionBus ? session_.Address() : session_.DeadAddress()));
    const std::optional<PowerResult> result = Ask(power, action);
    QVERIFY(result.has_value());
    QVERIFY2(result->outcome == PowerOutcome::Done, result->reason.c_str());
    QCOMPARE(LogindCalls(), calls);
    QCOMPARE(DesktopCalls(), QStringList{});
}

void LinuxPowerTest::sleepOnlyWhereLogindCan_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("answerCode");  // the Can… method's code
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("detail");

    const QStringList askedOnly{"CanHibernate()"};
    QTest::newRow("hibernate, no") << PowerAction::Hibernate << "ret = 'no'" << false << askedOnly
                                   << "CanHibernate answered \"no\"";
    QTest::newRow("hibernate, na") << PowerAction::Hibernate << "ret = 'na'" << false << askedOnly
                                   << "CanHibernate answered \"na\"";
    QTest::newRow("hibernate, challenge: polkit will ask")
        << PowerAction::Hibernate << "ret = 'challenge'" << true << QStringList{"CanHibernate()", "Hibernate(true)"}
        << QString();
    QTest::newRow("sleep, no") << PowerAction::Sleep << "ret = 'no'" << false << QStringList{"CanSuspend()"}
                               << "CanSuspend answered \"no\"";
    QTest::newRow("sleep, the question refused")
        << PowerAction::Sleep << RaiseCode(kAccessDenied, "Access denied") << false << QStringList{"CanSuspend()"}
        << kAccessDenied;
}

// Only "yes" and "challenge" go on to the request; anything else fails in
// words before anything is requested.
void LinuxPowerTest::sleepOnlyWhereLogindCan()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, answerCode);
    QFETCH(bool, ok);
    QFETCH(QStringList, calls);
    QFETCH(QString, detail);

    const QString can = action == PowerAction::Sleep ? QStringLiteral("CanSuspend") : QStringLiteral("CanHibernate");
    const QString error = LogindMock(kManagerPath, "AddMethod", {kManager, can, "", "s", answerCode});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto power = Port();
    const std::optional<PowerResult> result = Ask(*power, action);
    QVERIFY(result.has_value());
    QCOMPARE(result->outcome == PowerOutcome::Done, ok);
    QCOMPARE(LogindCalls(), calls);
    QCOMPARE(QString::fromStdString(result->detail), detail);
    if (!ok && detail.startsWith(can))
        QCOMPARE(result->reason, std::string(offtide::UnavailableReason(action)));
}

namespace {
enum class Broken { Desktop, Logind, NoLogind, NoSystemBus };
}
Q_DECLARE_METATYPE(Broken)

void LinuxPowerTest::failures_data()
{
    QTest::addColumn<Broken>("broken");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("reason");  // empty: the bus's own words
    QTest::addColumn<QStringList>("logindCalls");

    const QString notRunning = QStringLiteral("org.gnome.SessionManager.NotInRunning");
    const QString lockedDown = QStringLiteral("org.gnome.SessionManager.LockedDown");
    QTest::newRow("desktop refuses to shut down")
        << Broken::Desktop << PowerAction::Shutdown << lockedDown << "Logout has been locked down" << QStringList{};
    QTest::newRow("desktop refuses to log off")
        << Broken::Desktop << PowerAction::Logoff << notRunning
        << "Logout interface is only available after the Running phase starts" << QStringList{};
    QTest::newRow("logind refuses to restart")
        << Broken::Logind << PowerAction::Reboot << kAccessDenied << "Access denied" << QStringList{"Reboot(true)"};
    QTest::newRow("no logind")
        << Broken::NoLogind << PowerAction::PowerOff << "org.freedesktop.DBus.Error.ServiceUnknown" << QString()
        << QStringList{};
    QTest::newRow("no system bus")
        << Broken::NoSystemBus << PowerAction::Logoff << "org.freedesktop.DBus.Error.Disconnected" << QString()
        << QStringList{};
}

// A refusal is a failure with the reason in words and the error's name
// apart; a desktop's refusal is never a reason to ask logind behind its back.
void LinuxPowerTest::failures()
{
    QFETCH(Broken, broken);
    QFETCH(PowerAction, action);
    QFETCH(QString, errorName);
    QFETCH(QString, reason);
    QFETCH(QStringList, logindCalls);

    QString address = system_.Address();
    if (broken == Broken::Desktop) {
        QString error = StartDesktop({"org.gnome.SessionManager /org/gnome/SessionManager org.gnome.SessionManager"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const char* method : {"Shutdown", "Reboot"}) {
            error = MockCall(*sessionControl_, "org.gnome.SessionManager", "/org/gnome/SessionManager", "AddMethod",
                             {"org.gnome.SessionManager", method, "", "", RaiseCode(errorName, reason)});
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        error = MockCall(*sessionControl_, "org.gnome.SessionManager", "/org/gnome/SessionManager", "AddMethod",
                         {"org.gnome.SessionManager", "Logout", "u", "", RaiseCode(errorName, reason)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else if (broken == Broken::Logind) {
        const QString error = LogindMock(kManagerPath, "AddMethod", {kManager, "Reboot", "b", "", RaiseCode(errorName, reason)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else if (broken == Broken::NoLogind) {
        address = session_.Address();  // a bus on which nobody is logind
    } else {
        address = system_.DeadAddress();
    }

    LinuxPower power(BusAt(address), BusAt(session_.Address()));
    const std::optional<PowerResult> result = Ask(power, action);
    QVERIFY(result.has_value());
    QVERIFY(result->outcome != PowerOutcome::Done);
    QCOMPARE(QString::fromStdString(result->detail), errorName);
    if (reason.isEmpty())
        QVERIFY2(!result->reason.empty(), "the bus's own words are kept");
    else
        QCOMPARE(QString::fromStdString(result->reason), reason);
    QCOMPARE(LogindCalls(), logindCalls);
}

void LinuxPowerTest::sessionManagerRefusalIsFinal_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("method");  // the first one asked, which refuses
    QTest::addColumn<QString>("errorName");

    const QString dbus = QStringLiteral("org.freedesktop.DBus.Error.");
    QTest::newRow("locked down") << PowerAction::Shutdown << "RequestShutdown"
                                 << "org.gnome.SessionManager.LockedDown";
    QTest::newRow("access denied") << PowerAction::Reboot << "RequestReboot" << dbus + "AccessDenied";
    QTest::newRow("no reply") << PowerAction::PowerOff << "RequestShutdown" << dbus + "NoReply";
    // The names next to UnknownMethod are no reason to try the other name.
    QTest::newRow("unknown interface") << PowerAction::Shutdown << "RequestShutdown" << dbus + "UnknownInterface";
    QTest::newRow("unknown object") << PowerAction::Reboot << "RequestReboot" << dbus + "UnknownObject";
    QTest::newRow("service left") << PowerAction::Reboot << "RequestReboot" << dbus + "ServiceUnknown";
    QTest::newRow("disconnected") << PowerAction::PowerOff << "RequestShutdown" << dbus + "Disconnected";
}

// A session manager that refuses with any error but UnknownMethod has
// answered: the request fails with its error, its other name for the
// method is not tried, and logind is never asked behind its back. (That
// UnknownMethod does go on to the other name is sessionManagers' GNOME
// rows.)
void LinuxPowerTest::sessionManagerRefusalIsFinal()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, method);
    QFETCH(QString, errorName);

    const QString error = StartRefusingGnome("Shutdown: Reboot: Logout:u", method, errorName, "refused");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    auto power = Port();
    const std::optional<PowerResult> result = Ask(*power, action);
    QVERIFY(result.has_value());
    QCOMPARE(result->outcome, PowerOutcome::Failed);
    QCOMPARE(QString::fromStdString(result->detail), errorName);
    QCOMPARE(DesktopCalls(), QStringList{"org.gnome.SessionManager " + method + "()"});
    QCOMPARE(LogindCalls(), QStringList{});
}

void LinuxPowerTest::namesNotListed_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::newRow("shut down") << PowerAction::Shutdown;
    QTest::newRow("log off") << PowerAction::Logoff;
}

// A session bus that is there but will not list its names may still have a
// session manager: the request fails with the bus's error, and logind is
// not asked. (Only a session bus that cannot be reached at all means there
// is none: logindWithoutSessionManager's "no session bus" rows.)
void LinuxPowerTest::namesNotListed()
{
    QFETCH(PowerAction, action);

    PrivateBus refusing;
    const QString error = refusing.Start({QStringLiteral("ListNames")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    LinuxPower power(BusAt(system_.Address()), BusAt(refusing.Address()));
    const std::optional<PowerResult> result = Ask(power, action);
    QVERIFY(result.has_value());
    QCOMPARE(result->outcome, PowerOutcome::Failed);
    QCOMPARE(QString::fromStdString(result->detail), kAccessDenied);
    QCOMPARE(LogindCalls(), QStringList{});
}

void LinuxPowerTest::desktopDialogCancelled_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<bool>("cancelled");

    // What GDBus sends for a GError it has no D-Bus name for.
    const QString gio = QStringLiteral("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code");
    QTest::newRow("Cancel in the restart dialog") << PowerAction::Reboot << "Reboot" << gio + "19" << true;
    QTest::newRow("Cancel in the shut-down dialog") << PowerAction::Shutdown << "Shutdown" << gio + "19" << true;
    QTest::newRow("another GIO error (timed out)") << PowerAction::Reboot << "Reboot" << gio + "24" << false;
    QTest::newRow("code 19 of another domain")
        << PowerAction::Reboot << "Reboot"
        << "org.gtk.GDBus.UnmappedGError.Quark._g_2dfile_2derror_2dquark.Code19" << false;
}

// GNOME's Shutdown() and Reboot() show its end-session dialog; Cancel there
// answers with GIO's cancelled error, which is the user's decision and no
// failure. Any other error is still one, and neither asks logind.
void LinuxPowerTest::desktopDialogCancelled()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, method);
    QFETCH(QString, errorName);
    QFETCH(bool, cancelled);

    const QString error = StartRefusingGnome("Logout:u", method, errorName, "Operation was cancelled");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    auto power = Port();
    const std::optional<PowerResult> result = Ask(*power, action);
    QVERIFY(result.has_value());
    QVERIFY(result->outcome != PowerOutcome::Done);
    QCOMPARE(result->outcome == PowerOutcome::Cancelled, cancelled);
    QCOMPARE(QString::fromStdString(result->detail), cancelled ? QString() : errorName);
    QCOMPARE(DesktopCalls(), QStringList{"org.gnome.SessionManager " + method + "()"});
    QCOMPARE(LogindCalls(), QStringList{});
}

void LinuxPowerTest::wireSignatures_data()
{
    QTest::addColumn<QString>("service");  // empty: logind, without a desktop
    QTest::addColumn<QString>("root");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("calls");  // member(signature), in order

    struct Row {
        const char* service;
        const char* root;
        QStringList calls;  // in PowerAction's order
    };
    const Row rows[] = {
        {"org.kde.Shutdown", "/Shutdown", {"logoutAndShutdown()", "logoutAndReboot()", "logoutAndShutdown()", "logout()"}},
        {"org.kde.ksmserver", "/KSMServer", {"logout(iii)", "logout(iii)", "logout(iii)", "logout(iii)"}},
        {"org.xfce.SessionManager", "/org/xfce", {"Shutdown(b)", "Restart(b)", "Shutdown(b)", "Logout(bb)"}},
        {"org.cinnamon.SessionManager", "/org/cinnamon",
         {"RequestShutdown()", "RequestReboot()", "RequestShutdown()", "Logout(u)"}},
        {"org.gnome.SessionManager", "/org/gnome",
         {"RequestShutdown()", "RequestReboot()", "RequestShutdown()", "Logout(u)"}},
        {"", "/org/freedesktop/login1",
         {"PowerOff(b)", "Reboot(b)", "PowerOff(b)", "GetSessionByPID(u)", "CanSuspend()", "CanHibernate()"}},
    };
    const char* actions[] = {"shut down", "restart", "power off", "log off", "sleep", "hibernate"};
    for (const Row& row : rows)
        for (qsizetype i = 0; i < row.calls.size(); ++i) {
            QStringList calls{row.calls[i]};
            if (row.calls[i] == QLatin1String("GetSessionByPID(u)"))
                calls << QStringLiteral("Terminate()");
            else if (row.calls[i].startsWith(QLatin1String("Can")))
                calls << row.calls[i].mid(3).replace(QLatin1String("()"), QLatin1String("(b)"));
            QTest::addRow("%s, %s", *row.service ? row.service : "logind", actions[i])
                << QString::fromLatin1(row.service) << QString::fromLatin1(row.root) << static_cast<PowerAction>(i)
                << calls;
        }
}

// What goes over the wire has the signature the desktops declare: a GDBus
// service refuses Logout(i) where it declares Logout(u). dbusmock cannot
// tell, as it converts what it receives.
void LinuxPowerTest::wireSignatures()
{
    QFETCH(QString, service);
    QFETCH(QString, root);
    QFETCH(PowerAction, action);
    QFETCH(QStringList, calls);

    PrivateBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const bool desktop = !service.isEmpty();
    HeldService held(bus.Connect(QStringLiteral("held")), desktop ? service : kLogind, root);
    QVERIFY(held.Ok());
    LinuxPower power(BusAt(desktop ? system_.Address() : bus.Address()),
                     BusAt(desktop ? bus.Address() : session_.DeadAddress()));
    std::optional<PowerResult> result;
    power.PowerRequest(action, [&](PowerResult r) { result = std::move(r); });

    QStringList seen;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QTRY_COMPARE(held.Calls().size(), i + 1);
        const QDBusMessage& call = held.Calls().at(i);
        seen << call.member() + u'(' + call.signature() + u')';
        if (call.member() == QLatin1String("GetSessionByPID"))
            held.ReplyPath(i, kSessionPath);
        else if (call.member().startsWith(QLatin1String("Can")))
            held.ReplyValue(i, QStringLiteral("yes"));
        else
            held.Reply(i);
    }
    QTRY_VERIFY(result.has_value());
    QVERIFY2(result->outcome == PowerOutcome::Done, result->reason.c_str());
    QCOMPARE(seen, calls);
    QCOMPARE(LogindCalls(), QStringList{});
}

void LinuxPowerTest::answerArrivesLater_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("members");

    QTest::newRow("polkit asking before a restart") << false << PowerAction::Reboot << QStringList{"Reboot"};
    QTest::newRow("polkit asking before a log-off")
        << false << PowerAction::Logoff << QStringList{"GetSessionByPID", "Terminate"};
    // gnome-session answers Shutdown() only once the session has ended.
    QTest::newRow("GNOME ending its session") << true << PowerAction::Shutdown << QStringList{"RequestShutdown", "Shutdown"};
}

// PowerRequest returns at once; the answer comes when the service gives it,
// however long that takes, and every message allows interactive
// authorization.
void LinuxPowerTest::answerArrivesLater()
{
    QFETCH(bool, desktop);
    QFETCH(PowerAction, action);
    QFETCH(QStringList, members);

    PrivateBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    HeldService service(bus.Connect(QStringLiteral("held")),
                        desktop ? QStringLiteral("org.gnome.SessionManager") : kLogind,
                        desktop ? QStringLiteral("/org/gnome") : QStringLiteral("/org/freedesktop/login1"));
    QVERIFY(service.Ok());

    LinuxPower power(BusAt(desktop ? system_.Address() : bus.Address()), BusAt(desktop ? bus.Address() : session_.DeadAddress()));
    std::optional<PowerResult> result;
    power.PowerRequest(action, [&](PowerResult r) { result = std::move(r); });
    QVERIFY(!result.has_value());

    for (qsizetype i = 0; i < members.size(); ++i) {
        QTRY_COMPARE(service.Calls().size(), i + 1);
        const QDBusMessage& call = service.Calls().at(i);
        QCOMPARE(call.member(), members[i]);
        QVERIFY2(call.isInteractiveAuthorizationAllowed(), qPrintable(call.member()));
        // Held back: nothing is answered, however many events go by.
        QCoreApplication::processEvents();
        QVERIFY(!result.has_value());
        if (call.member() == QLatin1String("GetSessionByPID"))
            service.ReplyPath(i, kSessionPath);
        else if (call.member() == QLatin1String("RequestShutdown"))
            service.Fail(i, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no such method"));
        else
            service.Reply(i);
    }
    QTRY_VERIFY(result.has_value());
    QVERIFY2(result->outcome == PowerOutcome::Done, result->reason.c_str());
    QCOMPARE(service.Calls().size(), members.size());
    if (!desktop)
        QCOMPARE(service.Calls().last().path(), members.size() == 2 ? kSessionPath : kManagerPath);
}

// A countdown re-armed while a request waits issues another; each gets its
// own answer, in whatever order they come.
void LinuxPowerTest::severalPendingRequests()
{
    PrivateBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    HeldService logind(bus.Connect(QStringLiteral("held")), kLogind, kManagerPath);
    QVERIFY(logind.Ok());

    LinuxPower power(BusAt(bus.Address()), BusAt(session_.DeadAddress()));
    std::optional<PowerResult> first, second;
    power.PowerRequest(PowerAction::Reboot, [&](PowerResult r) { first = std::move(r); });
    power.PowerRequest(PowerAction::PowerOff, [&](PowerResult r) { second = std::move(r); });
    QTRY_COMPARE(logind.Calls().size(), 2);
    QCOMPARE(logind.Calls().at(0).member(), QStringLiteral("Reboot"));
    QCOMPARE(logind.Calls().at(1).member(), QStringLiteral("PowerOff"));

    logind.Reply(1);
    QTRY_VERIFY(second.has_value());
    QVERIFY(second->outcome == PowerOutcome::Done);
    QVERIFY(!first.has_value());
    logind.Fail(0, kAccessDenied, QStringLiteral("Access denied"));
    QTRY_VERIFY(first.has_value());
    QVERIFY(first->outcome != PowerOutcome::Done);
    QCOMPARE(first->detail, kAccessDenied.toStdString());
}

// A port destroyed while a request waits never calls back.
void LinuxPowerTest::destroyedPortDropsAnswers()
{
    PrivateBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    HeldService logind(bus.Connect(QStringLiteral("held")), kLogind, kManagerPath);
    QVERIFY(logind.Ok());

    // A second port on the same bus shares the first one's connection: its
    // answer, sent after the first, comes in after it.
    const auto system = BusAt(bus.Address());
    bool called = false;
    auto power = std::make_unique<LinuxPower>(system, BusAt(session_.DeadAddress()));
    power->PowerRequest(PowerAction::Reboot, [&](PowerResult) { called = true; });
    QTRY_COMPARE(logind.Calls().size(), 1);
    power.reset();

    LinuxPower later(system, BusAt(session_.DeadAddress()));
    std::optional<PowerResult> laterResult;
    later.PowerRequest(PowerAction::PowerOff, [&](PowerResult r) { laterResult = std::move(r); });
    QTRY_COMPARE(logind.Calls().size(), 2);
    QCOMPARE(logind.Calls().at(1).service(), logind.Calls().at(0).service());

    logind.Reply(0);
    logind.Reply(1);
    QTRY_VERIFY(laterResult.has_value());
    // The first answer has been delivered by now, and found nobody to tell.
    QVERIFY(laterResult->outcome == PowerOutcome::Done);
    QVERIFY(!called);
}

// A system bus restarted during a long countdown is simply connected to
// again when the request is made.
void LinuxPowerTest::systemBusRestarted()
{
    auto power = Port();
    std::optional<PowerResult> result = Ask(*power, PowerAction::Reboot);
    QVERIFY(result.has_value() && result->outcome == PowerOutcome::Done);

    // A connection of the test's own, which, like the port's, only learns
    // from the event loop that its daemon went away.
    const QString watcherName = QStringLiteral("watcher %1").arg(system_.Generation());
    QDBusConnection watcher = QDBusConnection::connectToBus(system_.Address(), watcherName);
    QVERIFY(watcher.isConnected());
    system_.Stop();
    QTRY_VERIFY(!watcher.isConnected());
    QDBusConnection::disconnectFromBus(watcherName);
    QString error = system_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    init();  // logind again, as it comes back with the bus

    result = Ask(*power, PowerAction::Reboot);
    QVERIFY(result.has_value());
    QVERIFY2(result->outcome == PowerOutcome::Done, (result->detail + ": " + result->reason).c_str());
    QCOMPARE(LogindCalls(), QStringList{"Reboot(true)"});
}

namespace {

// Asks whether it can and waits for the answer; none if it never comes.
std::optional<Ability> AskAbility(LinuxPower& power, PowerAction action)
{
    auto answer = std::make_shared<std::optional<Ability>>();
    power.AskAbility(action, [answer](Ability a) { *answer = a; });
    (void)QTest::qWaitFor([&] { return answer->has_value(); }, 10000);
    return *answer;
}

}  // namespace

void LinuxPowerTest::abilityAsLogindSays_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("answerCode");  // the Can… method's code
    QTest::addColumn<Ability>("ability");
    QTest::addColumn<QStringList>("calls");

    const QStringList hibernate{"CanHibernate()"};
    QTest::newRow("hibernate, yes") << PowerAction::Hibernate << "ret = 'yes'" << Ability::Can << hibernate;
    QTest::newRow("hibernate, no") << PowerAction::Hibernate << "ret = 'no'" << Ability::Cannot << hibernate;
    QTest::newRow("hibernate, na") << PowerAction::Hibernate << "ret = 'na'" << Ability::Cannot << hibernate;
    QTest::newRow("hibernate, challenge") << PowerAction::Hibernate << "ret = 'challenge'" << Ability::Can
                                          << hibernate;
    QTest::newRow("sleep, yes") << PowerAction::Sleep << "ret = 'yes'" << Ability::Can << QStringList{"CanSuspend()"};
    QTest::newRow("sleep, no") << PowerAction::Sleep << "ret = 'no'" << Ability::Cannot << QStringList{"CanSuspend()"};
    // The request at the end will say what the matter is.
    QTest::newRow("sleep, the question refused") << PowerAction::Sleep << RaiseCode(kAccessDenied, "Access denied")
                                                 << Ability::Unknown << QStringList{"CanSuspend()"};
    QTest::newRow("shut down: nothing to ask")
        << PowerAction::Shutdown << "ret = 'no'" << Ability::Unknown << QStringList{};
}

// The question is only ever a question: whatever logind says, nothing is
// asked of it but CanSuspend or CanHibernate.
void LinuxPowerTest::abilityAsLogindSays()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, answerCode);
    QFETCH(Ability, ability);
    QFETCH(QStringList, calls);

    for (const char* can : {"CanSuspend", "CanHibernate"}) {
        const QString error = LogindMock(kManagerPath, "AddMethod", {kManager, can, "", "s", answerCode});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    auto power = Port();
    const std::optional<Ability> answer = AskAbility(*power, action);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, ability);
    QCOMPARE(LogindCalls(), calls);
}

void LinuxPowerTest::abilityWithoutAWord_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("logind takes the question, never answers") << true;
    QTest::newRow("no system bus") << false;
}

// No word in time is no answer: Unknown, so the arming goes on and the
// request's own check speaks at the end.
void LinuxPowerTest::abilityWithoutAWord()
{
    QFETCH(bool, held);
    PrivateBus bus;
    std::optional<HeldService> logind;
    QString address = session_.DeadAddress();
    if (held) {
        const QString error = bus.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        logind.emplace(bus.Connect(QStringLiteral("held")), kLogind, kManagerPath);
        QVERIFY(logind->Ok());
        address = bus.Address();
    }
    LinuxPower power(BusAt(address), BusAt(session_.DeadAddress()));
    const std::optional<Ability> answer = AskAbility(power, PowerAction::Hibernate);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, Ability::Unknown);
    if (!held)
        return;
    QCOMPARE(logind->Calls().size(), 1);
    QCOMPARE(logind->Calls().at(0).member(), QStringLiteral("CanHibernate"));

    // At the end the same silence fails the request in the bus's words,
    // instead of keeping it waiting unseen; nothing but the question went out.
    const std::optional<PowerResult> result = Ask(power, PowerAction::Sleep);
    QVERIFY(result.has_value());
    QVERIFY(result->outcome == PowerOutcome::Failed);
    QCOMPARE(result->detail, std::string("org.freedesktop.DBus.Error.NoReply"));
    QCOMPARE(logind->Calls().size(), 2);
    QCOMPARE(logind->Calls().at(1).member(), QStringLiteral("CanSuspend"));
}

// Yes as it was armed, no at the end (unplugged meanwhile): asked again,
// and the request fails in words without Hibernate ever being asked for.
void LinuxPowerTest::askedAgainAtTheEnd()
{
    auto power = Port();
    std::optional<Ability> answer = AskAbility(*power, PowerAction::Hibernate);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, Ability::Can);
    const QString error = LogindMock(kManagerPath, "AddMethod", {kManager, "CanHibernate", "", "s", "ret = 'no'"});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const std::optional<PowerResult> result = Ask(*power, PowerAction::Hibernate);
    QVERIFY(result.has_value());
    QVERIFY(result->outcome == PowerOutcome::Failed);
    QCOMPARE(result->reason, std::string(offtide::UnavailableReason(PowerAction::Hibernate)));
    QCOMPARE(LogindCalls(), (QStringList{"CanHibernate()", "CanHibernate()"}));
}

QTEST_GUILESS_MAIN(LinuxPowerTest)
#include "power_test.moc"
