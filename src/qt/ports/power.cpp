#include "ports/power.h"

#include "actions.h"
#include "dbus/names.h"
#include "messages.h"
#include "table_check.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariant>

#include <array>
#include <string_view>
#include <utility>

namespace offtide::qt {

namespace {

using offtide::PowerAction;
using offtide::PowerResult;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

// A method and its arguments as D-Bus types them: one signature letter per
// value, "i" int32, "u" uint32, "b" boolean.
struct Method {
    std::string_view name;
    std::string_view signature;
    std::array<int, 3> values;
};
constexpr bool Filled(const Method& method)
{
    return !method.name.empty() && method.signature.size() <= method.values.size();
}

QVariantList ArgumentsOf(const Method& method)
{
    QVariantList args;
    for (std::size_t i = 0; i < method.signature.size(); ++i) {
        const int value = method.values[i];
        switch (method.signature[i]) {
        case 'u':
            args.append(QVariant::fromValue(static_cast<uint>(value)));
            break;
        case 'b':
            args.append(QVariant(value != 0));
            break;
        default:
            args.append(QVariant(value));
            break;
        }
    }
    return args;
}

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What one desktop's session manager is asked for one action: a method,
// and one to try only when the service does not know the first (none when
// its name is empty). Each ends the session the way the desktop's own menu
// does, without a confirmation dialog.
struct SessionCall {
    PowerAction action;
    Method method;
    Method fallback;
};

// What a session manager does: end the session or the machine, the
// actions that come first in PowerAction. It has no sleep: the sleeps are
// logind's on every desktop.
constexpr std::size_t kSessionActions = 4;

constexpr bool SessionActionsEnd()
{
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        const bool sessions = static_cast<std::size_t>(facts.action) < kSessionActions;
        if (sessions != (facts.afterwards == offtide::Afterwards::Ends))
            return false;
    }
    return true;
}
static_assert(SessionActionsEnd(), "a session manager is asked for exactly the actions that end");

// One desktop's session manager: what it owns on the session bus, and its
// calls in PowerAction order.
struct SessionManager {
    std::string_view service, path, interface;
    std::array<SessionCall, kSessionActions> calls;
};

// KDE's logout(confirm, type, mode): confirm 0 = no dialog; type 0 = log
// out, 1 = reboot, 2 = halt; mode 1 = "try now", which never ends other
// users' sessions.
constexpr Method kKdeHalt{"logout", "iii", {0, 2, 1}};
constexpr Method kPlasmaHalt{"logoutAndShutdown", "", {}};
// Xfce: allow_save = true; Logout(show_dialog = false, allow_save = true).
constexpr Method kXfceHalt{"Shutdown", "b", {1}};
// gnome-session only knows Shutdown/Reboot; MATE's Shutdown is a dialog
// and its RequestShutdown/RequestReboot are not, so those come first.
// Logout(1): no confirmation, inhibitors still honoured.
constexpr Method kRequestHalt{"RequestShutdown", "", {}};
constexpr Method kRequestReboot{"RequestReboot", "", {}};
constexpr Method kGnomeLogout{"Logout", "u", {1}};

// Looked for in this order; the first one present on the session bus is
// asked. Plasma 6 keeps org.kde.ksmserver without logout(), so org.kde.Shutdown
// comes first. Cinnamon before the GNOME-compatible name, which it may serve too.
constexpr std::array<SessionManager, 5> kSessionManagers{{
    {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown",
     {{{PowerAction::Shutdown, kPlasmaHalt, {}},
       {PowerAction::Reboot, {"logoutAndReboot", "", {}}, {}},
       {PowerAction::PowerOff, kPlasmaHalt, {}},
       {PowerAction::Logoff, {"logout", "", {}}, {}}}}},
    {"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface",
     {{{PowerAction::Shutdown, kKdeHalt, {}},
       {PowerAction::Reboot, {"logout", "iii", {0, 1, 1}}, {}},
       {PowerAction::PowerOff, kKdeHalt, {}},
       {PowerAction::Logoff, {"logout", "iii", {0, 0, 1}}, {}}}}},
    {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager",
     {{{PowerAction::Shutdown, kXfceHalt, {}},
       {PowerAction::Reboot, {"Restart", "b", {1}}, {}},
       {PowerAction::PowerOff, kXfceHalt, {}},
       {PowerAction::Logoff, {"Logout", "bb", {0, 1}}, {}}}}},
    {"org.cinnamon.SessionManager", "/org/cinnamon/SessionManager", "org.cinnamon.SessionManager",
     {{{PowerAction::Shutdown, kRequestHalt, {}},
       {PowerAction::Reboot, kRequestReboot, {}},
       {PowerAction::PowerOff, kRequestHalt, {}},
       {PowerAction::Logoff, kGnomeLogout, {}}}}},
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
     {{{PowerAction::Shutdown, kRequestHalt, {"Shutdown", "", {}}},
       {PowerAction::Reboot, kRequestReboot, {"Reboot", "", {}}},
       {PowerAction::PowerOff, kRequestHalt, {"Shutdown", "", {}}},
       {PowerAction::Logoff, kGnomeLogout, {}}}}},
}};

constexpr bool EveryManagerComplete()
{
    for (const SessionManager& manager : kSessionManagers) {
        if (manager.service.empty() || manager.path.empty() || manager.interface.empty())
            return false;
        if (!offtide::CompleteTable(manager.calls, &SessionCall::action, &SessionCall::method))
            return false;
    }
    return true;
}
static_assert(EveryManagerComplete(), "each session manager: one complete call per PowerAction, in its order");

// No session manager, or a sleep: logind's own calls, which end the
// session's programs without asking them. Interactive (true): polkit may
// ask for a password. A sleep is asked whether the machine can do it
// first (the method named in "can"), so a machine that cannot says so in
// words rather than in logind's error.
enum class LogindObject { Manager = 1, OwnSession };
struct LogindCall {
    PowerAction action;
    LogindObject object;
    Method method;
    std::string_view can = {};
};
constexpr std::array<LogindCall, offtide::kPowerActionCount> kLogindCalls{{
    {PowerAction::Shutdown, LogindObject::Manager, {"PowerOff", "b", {1}}},
    {PowerAction::Reboot, LogindObject::Manager, {"Reboot", "b", {1}}},
    {PowerAction::PowerOff, LogindObject::Manager, {"PowerOff", "b", {1}}},
    {PowerAction::Logoff, LogindObject::OwnSession, {"Terminate", "", {}}},
    {PowerAction::Sleep, LogindObject::Manager, {"Suspend", "b", {1}}, "CanSuspend"},
    {PowerAction::Hibernate, LogindObject::Manager, {"Hibernate", "b", {1}}, "CanHibernate"},
}};
static_assert(offtide::CompleteTable(kLogindCalls, &LogindCall::action, &LogindCall::object, &LogindCall::method),
              "one complete logind call per PowerAction, in its order");

// Cancel pressed in GNOME's end-session dialog answers Shutdown()/Reboot()
// with GIO's G_IO_ERROR_CANCELLED (code 19 of g-io-error-quark). GLib
// registers no D-Bus name for it, so GDBus sends the encoded form.
bool IsCancelled(const QDBusError& error)
{
    return error.name() == QLatin1String("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19");
}

// Any error from the bus or the service; the user's own Cancel is none.
PowerResult FailureFrom(const QDBusError& error)
{
    if (IsCancelled(error))
        return PowerResult::Cancelled();
    return PowerResult::Failure(error.message().toStdString(), error.name().toStdString());
}

// One request from start to answer. It lives as a child of the port, so a
// port destroyed first takes its pending answers with it.
class Request : public QObject {
public:
    Request(QObject* parent, PowerAction action, PowerControl::Done done)
        : QObject(parent), action_(action), done_(std::move(done))
    {
    }

    void AskSessionManager(const QDBusConnection& bus, const SessionManager& manager)
    {
        TryMethod(bus, manager, false);
    }

    // No session manager: the system's own calls (kLogindCalls).
    void AskLogind(const QDBusConnection& bus)
    {
        const LogindCall& call = kLogindCalls[static_cast<std::size_t>(action_)];
        switch (call.object) {
        case LogindObject::Manager:
            if (call.can.empty())
                Simple(bus, kLogindPath, kLogindManager, call.method);
            else
                IfItCan(bus, call);
            return;
        case LogindObject::OwnSession:
            OnOwnSession(bus, call.method);
            return;
        }
        Finish(PowerResult::Failure("unknown power action"));
    }

    void Fail(PowerResult result) { Finish(std::move(result)); }

private:
    void TryMethod(const QDBusConnection& bus, const SessionManager& manager, bool fallback)
    {
        const SessionCall& calls = manager.calls[static_cast<std::size_t>(action_)];
        const Method& method = fallback ? calls.fallback : calls.method;
        QDBusMessage call = QDBusMessage::createMethodCall(Text(manager.service), Text(manager.path),
                                                           Text(manager.interface), Text(method.name));
        call.setArguments(ArgumentsOf(method));
        const bool canFallBack = !fallback && Filled(calls.fallback);
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this, bus, &manager, canFallBack](const QDBusError& error) {
                // Only a method the service does not have is a reason to try
                // its other name; any other refusal is the desktop's answer.
                if (error.name() == kErrorUnknownMethod && canFallBack)
                    TryMethod(bus, manager, true);
                else
                    Finish(FailureFrom(error));
            });
    }

    void Simple(const QDBusConnection& bus, const QString& path, const QString& interface, const Method& method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, interface, Text(method.name));
        call.setArguments(ArgumentsOf(method));
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); });
    }

    // logind's Can… answers "yes", "no", "challenge" (polkit will ask for
    // a password, which the request allows) or "na" (not on this machine).
    void IfItCan(const QDBusConnection& bus, const LogindCall& call)
    {
        QDBusMessage can = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, Text(call.can));
        CallAsync(
            bus, can, this,
            [this, bus, &call](const QDBusMessage& reply) {
                const QString answer = reply.arguments().value(0).toString();
                if (answer == QLatin1String("yes") || answer == QLatin1String("challenge")) {
                    Simple(bus, kLogindPath, kLogindManager, call.method);
                    return;
                }
                Finish(PowerResult::Failure(
                    std::string(offtide::UnavailableReason(action_)),
                    QStringLiteral("%1 answered \"%2\"").arg(Text(call.can), answer).toStdString()));
            },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); });
    }

    // The method on this process's own session object.
    void OnOwnSession(const QDBusConnection& bus, const Method& method)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSessionByPID"));
        call.setArguments({QVariant::fromValue(static_cast<quint32>(QCoreApplication::applicationPid()))});
        CallAsync(
            bus, call, this,
            [this, bus, &method](const QDBusMessage& reply) {
                const QVariantList out = reply.arguments();
                if (out.size() != 1 || out[0].metaType() != QMetaType::fromType<QDBusObjectPath>()) {
                    Finish(PowerResult::Failure(
                        QStringLiteral("GetSessionByPID answered with \"%1\" instead of an object path")
                            .arg(reply.signature())
                            .toStdString(),
                        "org.freedesktop.DBus.Error.InvalidSignature"));
                    return;
                }
                Simple(bus, out[0].value<QDBusObjectPath>().path(), kLogindSession, method);
            },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); });
    }

    void Finish(PowerResult result)
    {
        deleteLater();
        if (done_)
            std::exchange(done_, nullptr)(std::move(result));
    }

    PowerAction action_;
    PowerControl::Done done_;
};

}  // namespace

LinuxPower::LinuxPower(BusOpener systemBus, BusOpener sessionBus, QObject* parent)
    : QObject(parent), systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus))
{
}

void LinuxPower::PowerRequest(PowerAction action, Done done)
{
    auto* request = new Request(this, action, std::move(done));
    // The buses are opened off the UI thread; a daemon that does not answer
    // keeps the request waiting, as an unanswered call would.
    const auto askLogind = [this, request] {
        systemBus_->Get(request, [request](const QDBusConnection& system) { request->AskLogind(system); });
    };
    if (!sessionBus_ || static_cast<std::size_t>(action) >= kSessionActions) {
        askLogind();
        return;
    }
    sessionBus_->Get(request, [request, askLogind](const QDBusConnection& session) {
        if (!session.isConnected()) {
            askLogind();
            return;
        }
        // Which desktop runs is what owns a name on the session bus, not
        // what the environment variables claim.
        const QDBusMessage listNames = BusDaemonCall(QStringLiteral("ListNames"));
        CallAsync(
            session, listNames, request,
            [request, session, askLogind](const QDBusMessage& reply) {
                const QStringList names = reply.arguments().value(0).toStringList();
                for (const SessionManager& manager : kSessionManagers) {
                    if (names.contains(Text(manager.service))) {
                        request->AskSessionManager(session, manager);
                        return;
                    }
                }
                askLogind();
            },
            // A session bus that is gone has no session manager to ask. One
            // that is there but cannot list its names may still have one:
            // ending the session behind its back is worse than saying so.
            [request, askLogind](const QDBusError& error) {
                if (error.type() == QDBusError::Disconnected)
                    askLogind();
                else
                    request->Fail(FailureFrom(error));
            });
    });
}

}  // namespace offtide::qt
