// LogindPower against a real dbus-daemon of its own: python3-dbusmock's
// logind template for what is called and how errors come back, and a small
// in-process fake where the test needs to see message flags or hold a reply.
#include "countdown.h"
#include "logind_power.h"
#include "private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

using offtide::CountdownState;
using offtide::PowerAction;
using offtide::TickOutcome;

// QFETCH and addColumn carry the enum inside a QVariant. The macro specialises a Qt template, so
// it has to stand at global scope and ahead of the first such use.
Q_DECLARE_METATYPE(PowerAction)

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// The mock's own control interface, on the same objects as the logind ones: AddObject, AddMethod,
// GetCalls and ClearCalls go through it.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
// What GetSessionByPID answers: an escaped id, as logind writes them, and
// not the "self" alias, so the test sees the answer is really used.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// One entry of the a(ssss) list that the mock's AddObject takes.
struct MockMethod {
    // The order matters: both stream operators below write and read the fields in it, and it has
    // to match the (ssss) that the mock unpacks.
    QString name, inSignature, outSignature, code;
};

// Without beginStructure and endStructure the four strings would be marshalled as separate values,
// and a QList of these would not come out as a(ssss).
QDBusArgument& operator<<(QDBusArgument& arg, const MockMethod& m)
{
    arg.beginStructure();
    arg << m.name << m.inSignature << m.outSignature << m.code;
    arg.endStructure();
    return arg;
}

// qDBusRegisterMetaType needs both directions, so this operator must exist although the tests only
// send the type.
const QDBusArgument& operator>>(const QDBusArgument& arg, MockMethod& m)
{
    arg.beginStructure();
    arg >> m.name >> m.inSignature >> m.outSignature >> m.code;
    arg.endStructure();
    return arg;
}

// In decimal, because Calls() turns the mock's logged uint into text the same way: process 1234 is
// expected as "GetSessionByPID(1234)".
QString OwnPid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Builds one line of Python for the mock to run as a method body. The text lands inside a
// single-quoted literal, so it must hold no quote or backslash. The two-argument arg() fills both
// places in one pass, so a "%2" within the text would stay as it is.
QString RaiseCode(const QString& errorName, const QString& text)
{
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')").arg(text, errorName);
}

// Sixty events bring 0 h 1 min to zero; returns how many of them stepped.
int StepToZero(offtide::Countdown& countdown, PowerAction action)
{
    // The choice is made before the start. A start that is refused gives -1, which can't be
    // mistaken for the 60 that callers compare with. The sixtieth event only reaches zero; the
    // request goes out on the one after it, which callers send themselves.
    countdown.SetChoice(action);
    if (!countdown.StartCountdown(0, 1))
        return -1;
    int stepped = 0;
    for (int i = 0; i < 60; ++i)
        stepped += countdown.Tick().kind == TickOutcome::Kind::Stepped;
    return stepped;
}

// Stands in for logind where dbusmock cannot help: it records each call
// with its interactive-authorization flag, and can hold back one reply. It
// answers from a thread of its own, so a caller that blocks without running
// events still gets an answer (and the test a failure, not a hang).
class FakeLogind : public QDBusVirtualObject {
public:
    struct Seen {
        QString path, member;
        bool interactive;
    };

    explicit FakeLogind(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The reply to the first call of this member waits for Release();
    // onHeld then runs in context's thread, unless context is gone by then.
    // Should that thread never get to it, the reply goes out after a while.
    void HoldReplyTo(const QString& member, QObject* context, std::function<void()> onHeld)
    {
        // To be called before the request under test is made. It arms a single hold: the first
        // matching call uses it up, and later calls of the same member are answered at once.
        QMutexLocker lock(&mutex_);
        holdMember_ = member;
        context_ = context;
        onHeld_ = std::move(onHeld);
    }

    void Release()
    {
        // Both the test's callback and the fallback timer end up here, from different threads.
        // Whichever comes first sends the reply and empties held_, so the other finds nothing to
        // send.
        QMutexLocker lock(&mutex_);
        if (held_)
            bus_.send(*held_);
        held_.reset();
    }

    // Returns a copy made under the lock, since the fake's thread may be adding to the list while
    // the test reads.
    QList<Seen> SeenCalls() const
    {
        QMutexLocker lock(&mutex_);
        return seen_;
    }

    QString introspect(const QString&) const override { return {}; }

    // Runs in the fake's own thread. Returning true tells Qt that the message was dealt with, also
    // when the reply is still being held; false would make Qt answer with an error of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Only the session lookup needs a value in its answer. Other members get an empty success,
        // whatever their name or arguments.
        const QDBusMessage reply =
            message.member() == QLatin1String("GetSessionByPID")
                ? message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath)))
                : message.createReply();
        QMutexLocker lock(&mutex_);
        // Recorded before any reply leaves, so a test that has its answer also finds the call in
        // SeenCalls().
        seen_.push_back({message.path(), message.member(), message.isInteractiveAuthorizationAllowed()});
        if (!holdMember_.isEmpty() && message.member() == holdMember_) {
            holdMember_.clear();
            held_ = reply;
            // Queued, so that onHeld runs in the test's thread once that runs events, which here
            // means while PowerRequest waits. A direct call would run it under mutex_, and the
            // Release() inside it would then lock the same non-recursive mutex again and hang.
            QMetaObject::invokeMethod(context_, onHeld_, Qt::QueuedConnection);
            // The way out if the test's thread never runs events: after 5 s the reply goes out
            // from this thread, and the waiting caller can return.
            QTimer::singleShot(5000, this, [this] { Release(); });
            return true;
        }
        connection.send(reply);
        return true;
    }

private:
    QDBusConnection bus_;
    // Guards the members below it, which the test's thread and the fake's thread both touch.
    // Mutable so that the const SeenCalls() can lock it.
    mutable QMutex mutex_;
    QList<Seen> seen_;
    QString holdMember_;
    QObject* context_ = nullptr;
    std::function<void()> onHeld_;
    // Has a value only from the arrival of the held call until Release().
    std::optional<QDBusMessage> held_;
};

// A private bus on which FakeLogind owns org.freedesktop.login1.
class FakeLogindBus {
public:
    // Returns an empty string on success, else the reason. The thread is started last, when the
    // object is registered and has been moved.
    QString Start()
    {
        if (QString error = bus_.Start(); !error.isEmpty())
            return error;
        QDBusConnection service = bus_.Connect(QStringLiteral("fake logind"));
        fake_ = new FakeLogind(service);
        // SubPath makes the one object answer for paths below the manager's too, and kSessionPath
        // is such a path; without it Terminate would find no object. The name is claimed after the
        // object is in place, so a client that can see the service can also reach it.
        if (!service.registerVirtualObject(kManagerPath, fake_, QDBusConnection::SubPath) ||
            !service.registerService(kLogind)) {
            // Nothing else would free the object at this point, because the deleteLater connection
            // is not made until further down.
            delete fake_;
            fake_ = nullptr;
            return QStringLiteral("cannot set up the fake logind: ") + service.lastError().message();
        }
        fake_->moveToThread(&thread_);
        // The object lives in thread_, so it is deleted there: Qt carries out the deferred
        // deletion as that thread finishes.
        QObject::connect(&thread_, &QThread::finished, fake_, &QObject::deleteLater);
        thread_.start();
        return {};
    }

    // Runs before the members are destroyed, so the fake is gone before its bus, and the QThread
    // is not destroyed while running, which Qt treats as fatal. If Start() failed early the thread
    // never ran, and both calls return at once.
    ~FakeLogindBus()
    {
        thread_.quit();
        thread_.wait();
    }

    // Valid only after Start() has returned an empty string; before that fake_ is null.
    FakeLogind& Fake() { return *fake_; }
    QDBusConnection Client() { return bus_.Connect(QStringLiteral("fake client")); }

private:
    PrivateBus bus_;
    QThread thread_;
    FakeLogind* fake_ = nullptr;
};

}  // namespace

// Needed before initTestCase puts a MockMethod list into a QVariant, and at global scope, hence
// outside the namespace above.
Q_DECLARE_METATYPE(MockMethod)

class LogindPowerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each row of a data-driven test as well, so a method broken for one
    // row is whole again for the next.
    void init();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void failures_data();
    void failures();
    void retryAfterRefusal();
    void interactiveAuthorization_data();
    void interactiveAuthorization();
    void secondRequestWhileWaiting_data();
    void secondRequestWhileWaiting();

private:
    // Returns an empty string on success, else a line naming the path, the method and the D-Bus
    // error. The reply is written only on success.
    QString MockCall(const QString& path, const QString& method, const QVariantList& args,
                     QDBusMessage* reply = nullptr);
    // Makes the mock's method answer with the given D-Bus error until AddMethod replaces it. The
    // mock still logs the call, so tests can check that a refused request did arrive.
    QString BreakMethod(const QString& path, const QString& method, const QString& in,
                        const QString& out, const QString& errorName, const QString& text);
    QStringList Calls(const QString& path);

    PrivateBus logindBus_;  // runs dbusmock's logind
    PrivateBus emptyBus_;   // nobody owns org.freedesktop.login1 here
    // The connections are optional because QDBusConnection has no default constructor and the
    // buses don't exist until initTestCase.
    std::optional<QDBusConnection> control_;  // drives the mock
    std::optional<QDBusConnection> client_;   // what LogindPower talks through
    std::optional<QDBusConnection> emptyClient_;
    std::optional<QDBusConnection> deadClient_;  // never connected
};

// A failed check here makes Qt Test skip all the test functions, so they may rely on the buses,
// the connections and the session object being there.
void LogindPowerTest::initTestCase()
{
    // Both the struct and its list must be registered before the AddObject call below, or QtDBus
    // cannot marshal the argument.
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();

    QString error = logindBus_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = logindBus_.StartLogindMock();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = emptyBus_.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Should anything in this process reach for the standard buses, it
    // finds nothing rather than the machine's own.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", logindBus_.DeadAddress().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", logindBus_.DeadAddress().toUtf8());

    control_ = logindBus_.Connect(QStringLiteral("control"));
    client_ = logindBus_.Connect(QStringLiteral("client"));
    emptyClient_ = emptyBus_.Connect(QStringLiteral("empty"));
    deadClient_ = QDBusConnection::connectToBus(logindBus_.DeadAddress(), QStringLiteral("dead"));
    QVERIFY(control_->isConnected());
    QVERIFY(client_->isConnected());
    QVERIFY(emptyClient_->isConnected());
    // The "no bus" row of failures() would prove nothing if this address did answer.
    QVERIFY(!deadClient_->isConnected());

    // The template has neither GetSessionByPID nor session objects.
    const QVariantMap properties{{QStringLiteral("Id"), QStringLiteral("2")},
                                 {QStringLiteral("Active"), true}};
    // Must come before the first init(), which addresses AddMethod and ClearCalls to this object.
    error = MockCall(kManagerPath, QStringLiteral("AddObject"),
                     {QVariant::fromValue(QDBusObjectPath(kSessionPath)), kSession, properties,
                      QVariant::fromValue(QList<MockMethod>{{QStringLiteral("Terminate"), {}, {}, {}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void LogindPowerTest::cleanupTestCase()
{
    logindBus_.Stop();
    emptyBus_.Stop();
}

// Every test starts from a logind that says yes and has seen nothing.
void LogindPowerTest::init()
{
    const QString ok;
    const QString session = QStringLiteral("ret = dbus.ObjectPath('%1')").arg(kSessionPath);
    const QString addMethod = QStringLiteral("AddMethod");
    // The whole list is evaluated, left to right, before the loop looks at the first result, so
    // all the calls are made even if an early one fails. AddMethod on an existing method replaces
    // it, which undoes what BreakMethod did.
    for (const QString& error : {
             MockCall(kManagerPath, addMethod, {kManager, QStringLiteral("PowerOff"), QStringLiteral("b"), ok, ok}),
             MockCall(kManagerPath, addMethod, {kManager, QStringLiteral("Reboot"), QStringLiteral("b"), ok, ok}),
             MockCall(kManagerPath, addMethod,
                      {kManager, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"), session}),
             MockCall(kSessionPath, addMethod, {kSession, QStringLiteral("Terminate"), ok, ok, ok}),
             MockCall(kManagerPath, QStringLiteral("ClearCalls"), {}),
             MockCall(kSessionPath, QStringLiteral("ClearCalls"), {}),
         })
        QVERIFY2(error.isEmpty(), qPrintable(error));
}

QString LogindPowerTest::MockCall(const QString& path, const QString& method, const QVariantList& args,
                                  QDBusMessage* reply)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, kMock, method);
    call.setArguments(args);
    // Blocks without running events. The mock answers from a process of its own, so it does not
    // depend on this thread.
    const QDBusMessage answer = control_->call(call);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("mock %1 %2: %3: %4").arg(path, method, answer.errorName(), answer.errorMessage());
    if (reply)
        *reply = answer;
    return {};
}

QString LogindPowerTest::BreakMethod(const QString& path, const QString& method, const QString& in,
                                     const QString& out, const QString& errorName, const QString& text)
{
    // The two mock objects carry one logind interface each, so the path is enough to tell which is
    // meant.
    const QString interface = path == kSessionPath ? kSession : kManager;
    return MockCall(path, QStringLiteral("AddMethod"), {interface, method, in, out, RaiseCode(errorName, text)});
}

// The calls the mock object at path has seen, as "Member(arg, ...)".
QStringList LogindPowerTest::Calls(const QString& path)
{
    // If the log can't be fetched, the error becomes the only entry: the caller's comparison then
    // fails and shows why, and does not take it for an empty log.
    QDBusMessage reply;
    const QString error = MockCall(path, QStringLiteral("GetCalls"), {}, &reply);
    if (!error.isEmpty())
        return {error};
    QStringList calls;
    const QDBusArgument log = reply.arguments().value(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        // Not used, but the argument is read in sequence, so the timestamp has to be taken out to
        // get at the member name behind it.
        quint64 timestamp = 0;
        QString member;
        QStringList args;
        log.beginStructure();
        log >> timestamp >> member;
        log.beginArray();
        while (!log.atEnd()) {
            // The arguments arrive as variants. As text, a boolean becomes "true" and a uint its
            // decimal digits, which gives entries such as "PowerOff(true)", or "Terminate()" when
            // there are none.
            QDBusVariant value;
            log >> value;
            args << value.variant().toString();
        }
        log.endArray();
        log.endStructure();
        calls << member + u'(' + args.join(QStringLiteral(", ")) + u')';
    }
    log.endArray();
    return calls;
}

void LogindPowerTest::requests_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("managerCalls");
    QTest::addColumn<QStringList>("sessionCalls");

    // Shut down and power off are different choices in the program but the same call to logind.
    // Only log off takes two calls: the manager finds the session, and the session object is then
    // told to end.
    QTest::newRow("shut down") << PowerAction::Shutdown << QStringList{"PowerOff(true)"} << QStringList{};
    QTest::newRow("restart") << PowerAction::Reboot << QStringList{"Reboot(true)"} << QStringList{};
    QTest::newRow("power off") << PowerAction::PowerOff << QStringList{"PowerOff(true)"} << QStringList{};
    QTest::newRow("log off") << PowerAction::Logoff << QStringList{"GetSessionByPID(" + OwnPid() + ")"}
                             << QStringList{"Terminate()"};
}

// The countdown's expiry reaches logind as exactly the call of the table.
void LogindPowerTest::requests()
{
    QFETCH(PowerAction, action);
    QFETCH(QStringList, managerCalls);
    QFETCH(QStringList, sessionCalls);

    // The countdown works through this object, so it is declared first and destroyed last.
    LogindPower power(*client_);
    offtide::Countdown countdown(power);
    QCOMPARE(StepToZero(countdown, action), 60);
    // At zero nothing has been asked yet; the request belongs to the next event, number 61.
    QCOMPARE(Calls(kManagerPath), QStringList{});

    const TickOutcome fired = countdown.Tick();
    QVERIFY(fired.kind == TickOutcome::Kind::Fired);
    QVERIFY2(fired.result.ok, fired.result.reason.c_str());
    QCOMPARE(fired.failureMessage, std::string());
    QVERIFY(countdown.State() == CountdownState::Expired);
    QCOMPARE(Calls(kManagerPath), managerCalls);
    QCOMPARE(Calls(kSessionPath), sessionCalls);
}

namespace {
// Picks the connection LogindPower gets: the mock's bus, a bus without the service, or a
// connection that never opened.
enum class Bus { Logind, NoLogind, NoBus };
}
Q_DECLARE_METATYPE(Bus)

void LogindPowerTest::failures_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<Bus>("bus");
    // The fields are in the order of BreakMethod's parameters. An empty list leaves the mock as
    // init() set it up.
    QTest::addColumn<QStringList>("broken");  // path, method, in, out, error name, text
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("whole");  // else the rest is the bus's own words
    QTest::addColumn<QStringList>("managerCalls");
    QTest::addColumn<QStringList>("sessionCalls");

    const QString pid = OwnPid();
    const QString inhibited = QStringLiteral("org.freedesktop.login1.BlockedByInhibitorLock");
    const QString noSession = QStringLiteral("org.freedesktop.login1.NoSessionForPID");
    const QString noSessionText = "PID " + pid + " does not belong to any known session";

    QTest::newRow("restart refused")
        << PowerAction::Reboot << Bus::Logind
        << QStringList{kManagerPath, "Reboot", "b", "", kAccessDenied, "Access denied"}
        << "Could not restart: " + kAccessDenied + ": Access denied" << true
        << QStringList{"Reboot(true)"} << QStringList{};
    QTest::newRow("shutdown inhibited")
        << PowerAction::Shutdown << Bus::Logind
        << QStringList{kManagerPath, "PowerOff", "b", "", inhibited,
                       "Operation denied due to active block inhibitor"}
        << "Could not shut down: " + inhibited + ": Operation denied due to active block inhibitor" << true
        << QStringList{"PowerOff(true)"} << QStringList{};
    QTest::newRow("log off outside a session")
        << PowerAction::Logoff << Bus::Logind
        << QStringList{kManagerPath, "GetSessionByPID", "u", "o", noSession, noSessionText}
        << "Could not log off: " + noSession + ": " + noSessionText << true
        << QStringList{"GetSessionByPID(" + pid + ")"} << QStringList{};
    // The lookup succeeds and only the second step is refused, so both objects have seen a call,
    // unlike in the row before, where a failed lookup must keep Terminate from being sent.
    QTest::newRow("log off refused")
        << PowerAction::Logoff << Bus::Logind
        << QStringList{kSessionPath, "Terminate", "", "", kAccessDenied, "Access denied"}
        << "Could not log off: " + kAccessDenied + ": Access denied" << true
        << QStringList{"GetSessionByPID(" + pid + ")"} << QStringList{"Terminate()"};
    // The error name is fixed, but the words after it come from the bus or from Qt, so only the
    // beginning is compared. The expected call lists are empty because the mock, on its other bus,
    // must not have heard anything.
    QTest::newRow("no logind on the bus")
        << PowerAction::PowerOff << Bus::NoLogind << QStringList{}
        << QStringLiteral("Could not power off: org.freedesktop.DBus.Error.ServiceUnknown: ") << false
        << QStringList{} << QStringList{};
    QTest::newRow("no bus")
        << PowerAction::Reboot << Bus::NoBus << QStringList{}
        << QStringLiteral("Could not restart: org.freedesktop.DBus.Error.Disconnected: ") << false
        << QStringList{} << QStringList{};
}

// A refusal or a missing service is shown with the system's own reason, and
// the countdown stays Expired.
void LogindPowerTest::failures()
{
    QFETCH(PowerAction, action);
    QFETCH(Bus, bus);
    QFETCH(QStringList, broken);
    QFETCH(QString, message);
    QFETCH(bool, whole);
    QFETCH(QStringList, managerCalls);
    QFETCH(QStringList, sessionCalls);

    if (!broken.isEmpty()) {
        const QString error = BreakMethod(broken[0], broken[1], broken[2], broken[3], broken[4], broken[5]);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    LogindPower power(bus == Bus::Logind ? *client_ : bus == Bus::NoLogind ? *emptyClient_ : *deadClient_);
    offtide::Countdown countdown(power);
    QCOMPARE(StepToZero(countdown, action), 60);

    const TickOutcome fired = countdown.Tick();
    QVERIFY(fired.kind == TickOutcome::Kind::Fired);
    QVERIFY(!fired.result.ok);
    const QString shown = QString::fromStdString(fired.failureMessage);
    if (whole)
        QCOMPARE(shown, message);
    else
        QVERIFY2(shown.startsWith(message) && shown.size() > message.size(), qPrintable(shown));
    QVERIFY(countdown.State() == CountdownState::Expired);
    QCOMPARE(Calls(kManagerPath), managerCalls);
    QCOMPARE(Calls(kSessionPath), sessionCalls);
}

// After a refusal the next expiry (pause and resume) asks logind again.
void LogindPowerTest::retryAfterRefusal()
{
    QString error = BreakMethod(kManagerPath, "Reboot", "b", "", kAccessDenied, "Access denied");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    LogindPower power(*client_);
    offtide::Countdown countdown(power);
    QCOMPARE(StepToZero(countdown, PowerAction::Reboot), 60);
    // This is the first of the two Reboot calls counted at the end.
    QVERIFY(!countdown.Tick().result.ok);

    // Mends the method without ClearCalls, so the refused call stays in the log beside the new
    // one.
    error = MockCall(kManagerPath, "AddMethod", {kManager, "Reboot", "b", "", ""});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The first toggle pauses and the second resumes. The time left is still zero, so the very
    // next event fires, with no new minute to count down.
    countdown.PauseToggle();
    countdown.PauseToggle();
    const TickOutcome again = countdown.Tick();
    QVERIFY(again.kind == TickOutcome::Kind::Fired);
    QVERIFY2(again.result.ok, again.result.reason.c_str());
    QCOMPARE(Calls(kManagerPath), (QStringList{"Reboot(true)", "Reboot(true)"}));
}

void LogindPowerTest::interactiveAuthorization_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QStringList>("calls");  // path member

    QTest::newRow("shut down") << PowerAction::Shutdown << QStringList{kManagerPath + " PowerOff"};
    QTest::newRow("restart") << PowerAction::Reboot << QStringList{kManagerPath + " Reboot"};
    QTest::newRow("power off") << PowerAction::PowerOff << QStringList{kManagerPath + " PowerOff"};
    QTest::newRow("log off") << PowerAction::Logoff
                             << QStringList{kManagerPath + " GetSessionByPID", kSessionPath + " Terminate"};
}

// Every message lets polkit ask the user instead of refusing outright.
void LogindPowerTest::interactiveAuthorization()
{
    QFETCH(PowerAction, action);
    QFETCH(QStringList, calls);

    FakeLogindBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FakeLogind& fake = bus.Fake();

    // Declared after the bus, so it is destroyed while the bus is still running.
    LogindPower power(bus.Client());
    // Asked directly, without a countdown, as only the messages matter here.
    const offtide::PowerResult result = power.PowerRequest(action);
    QVERIFY2(result.ok, result.reason.c_str());

    QStringList seen;
    for (const FakeLogind::Seen& call : fake.SeenCalls()) {
        seen << call.path + u' ' + call.member;
        QVERIFY2(call.interactive, qPrintable(call.member));
    }
    // Compares the order as well: for log off the lookup has to come before Terminate.
    QCOMPARE(seen, calls);
}

void LogindPowerTest::secondRequestWhileWaiting_data()
{
    QTest::addColumn<PowerAction>("action");
    QTest::addColumn<QString>("heldMember");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("restart") << PowerAction::Reboot << "Reboot" << QStringList{"Reboot"};
    // Holding either of log off's two replies shows that the guard covers the whole request, not
    // just one step. Here Terminate must still follow once the lookup is answered.
    QTest::newRow("log off, looking up the session")
        << PowerAction::Logoff << "GetSessionByPID" << QStringList{"GetSessionByPID", "Terminate"};
    QTest::newRow("log off, terminating")
        << PowerAction::Logoff << "Terminate" << QStringList{"GetSessionByPID", "Terminate"};
}

// While polkit may be asking, the event loop runs; a request made from it
// is refused without reaching logind, and the first one still completes.
void LogindPowerTest::secondRequestWhileWaiting()
{
    QFETCH(PowerAction, action);
    QFETCH(QString, heldMember);
    QFETCH(QStringList, calls);

    FakeLogindBus bus;
    const QString error = bus.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FakeLogind& fake = bus.Fake();

    LogindPower power(bus.Client());
    // Stays empty unless the callback ran, which tells "refused" apart from "never asked".
    std::optional<offtide::PowerResult> nested;
    QObject context;  // drops the nested request if this test ends first
    // The path through the threads: the fake holds the reply and queues this callback, the event
    // loop inside the first PowerRequest runs it, the nested request returns its refusal, and
    // Release() then lets the first one finish.
    fake.HoldReplyTo(heldMember, &context, [&] {
        nested = power.PowerRequest(PowerAction::PowerOff);
        fake.Release();
    });
    const offtide::PowerResult first = power.PowerRequest(action);
    QVERIFY2(first.ok, first.reason.c_str());
    // Fails if PowerRequest waited without running events: the fallback timer would then have sent
    // the reply and the callback would not have run.
    QVERIFY(nested.has_value());
    QVERIFY(!nested->ok);
    QVERIFY(!nested->reason.empty());

    QStringList seen;
    for (const FakeLogind::Seen& call : fake.SeenCalls())
        seen << call.member;
    // The nested PowerOff must be missing here: for the restart row the list is just "Reboot".
    QCOMPARE(seen, calls);

    // Once answered, the next request goes through again.
    const offtide::PowerResult later = power.PowerRequest(PowerAction::PowerOff);
    QVERIFY2(later.ok, later.reason.c_str());
    // One more call than before, the PowerOff just made: 2 for the restart row, 3 for the log off
    // rows.
    QCOMPARE(fake.SeenCalls().size(), calls.size() + 1);
    QCOMPARE(fake.SeenCalls().last().member, QStringLiteral("PowerOff"));
}

QTEST_GUILESS_MAIN(LogindPowerTest)
#include "logind_power_test.moc"
