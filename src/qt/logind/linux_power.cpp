#include "linux_power.h"

#include "dbus_names.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariant>

#include <array>
#include <utility>
#include <vector>

namespace offtide::linux_port {

namespace {

using offtide::PowerAction;
using offtide::PowerResult;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

struct Method {
    QString name;
    QVariantList args;
};

// One desktop's session manager: what it owns on the session bus, and for
// each action (in PowerAction's order) the methods to try, the next one
// only when the service does not know the one before. Each ends the session
// the way the desktop's own menu does, without a confirmation dialog.
struct SessionManager {
    QString service, path, interface;
    std::array<std::vector<Method>, offtide::kPowerActionCount> methods;
};

QVariant Uint(uint value)
{
    return QVariant::fromValue(value);
}

// Looked for in this order; the first one present on the session bus is
// asked. Plasma 6 keeps org.kde.ksmserver without logout(), so org.kde.Shutdown
// comes first. Cinnamon before the GNOME-compatible name, which it may serve too.
const std::vector<SessionManager>& SessionManagers()
{
    static const std::vector<SessionManager> managers = [] {
        // KDE's logout(confirm, type, mode): confirm 0 = no dialog; type 0 =
        // log out, 1 = reboot, 2 = halt; mode 1 = "try now", which never ends
        // other users' sessions.
        const Method kdeHalt{QStringLiteral("logout"), {0, 2, 1}};
        const Method kdeReboot{QStringLiteral("logout"), {0, 1, 1}};
        const Method kdeLogout{QStringLiteral("logout"), {0, 0, 1}};
        const Method plasmaHalt{QStringLiteral("logoutAndShutdown"), {}};
        // Xfce: allow_save = true; Logout(show_dialog = false, allow_save = true).
        const Method xfceHalt{QStringLiteral("Shutdown"), {true}};
        // gnome-session only knows Shutdown/Reboot; MATE's Shutdown is a
        // dialog and its RequestShutdown/RequestReboot are not, so those come
        // first. Logout(1): no confirmation, inhibitors still honoured.
        const Method requestHalt{QStringLiteral("RequestShutdown"), {}};
        const Method requestReboot{QStringLiteral("RequestReboot"), {}};
        const Method gnomeLogout{QStringLiteral("Logout"), {Uint(1)}};
        return std::vector<SessionManager>{
            {QStringLiteral("org.kde.Shutdown"), QStringLiteral("/Shutdown"), QStringLiteral("org.kde.Shutdown"),
             {{{plasmaHalt},
               {{QStringLiteral("logoutAndReboot"), {}}},
               {plasmaHalt},
               {{QStringLiteral("logout"), {}}}}}},
            {QStringLiteral("org.kde.ksmserver"), QStringLiteral("/KSMServer"),
             QStringLiteral("org.kde.KSMServerInterface"),
             {{{kdeHalt}, {kdeReboot}, {kdeHalt}, {kdeLogout}}}},
            {QStringLiteral("org.xfce.SessionManager"), QStringLiteral("/org/xfce/SessionManager"),
             QStringLiteral("org.xfce.Session.Manager"),
             {{{xfceHalt},
               {{QStringLiteral("Restart"), {true}}},
               {xfceHalt},
               {{QStringLiteral("Logout"), {false, true}}}}}},
            {QStringLiteral("org.cinnamon.SessionManager"), QStringLiteral("/org/cinnamon/SessionManager"),
             QStringLiteral("org.cinnamon.SessionManager"),
             {{{requestHalt}, {requestReboot}, {requestHalt}, {gnomeLogout}}}},
            {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
             QStringLiteral("org.gnome.SessionManager"),
             {{{requestHalt, {QStringLiteral("Shutdown"), {}}},
               {requestReboot, {QStringLiteral("Reboot"), {}}},
               {requestHalt, {QStringLiteral("Shutdown"), {}}},
               {gnomeLogout}}}},
        };
    }();
    return managers;
}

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
        TryMethod(bus, manager, 0);
    }

    // No session manager: the system's own calls, which end the session's
    // programs without asking them.
    void AskLogind(const QDBusConnection& bus)
    {
        switch (action_) {
        case PowerAction::Shutdown:
        case PowerAction::PowerOff:
            Simple(bus, kLogindPath, kLogindManager, QStringLiteral("PowerOff"), {true});
            return;
        case PowerAction::Reboot:
            Simple(bus, kLogindPath, kLogindManager, QStringLiteral("Reboot"), {true});
            return;
        case PowerAction::Logoff:
            TerminateOwnSession(bus);
            return;
        }
        Finish(PowerResult::Failure("unknown power action"));
    }

    void Fail(PowerResult result) { Finish(std::move(result)); }

private:
    void TryMethod(const QDBusConnection& bus, const SessionManager& manager, std::size_t index)
    {
        const std::vector<Method>& methods = manager.methods[static_cast<std::size_t>(action_)];
        const Method& method = methods[index];
        QDBusMessage call =
            QDBusMessage::createMethodCall(manager.service, manager.path, manager.interface, method.name);
        call.setArguments(method.args);
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this, bus, &manager, index, count = methods.size()](const QDBusError& error) {
                // Only a method the service does not have is a reason to try
                // its other name; any other refusal is the desktop's answer.
                if (error.name() == kErrorUnknownMethod && index + 1 < count)
                    TryMethod(bus, manager, index + 1);
                else
                    Finish(FailureFrom(error));
            });
    }

    void Simple(const QDBusConnection& bus, const QString& path, const QString& interface,
                const QString& method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, interface, method);
        call.setArguments(args);
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); });
    }

    void TerminateOwnSession(const QDBusConnection& bus)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSessionByPID"));
        call.setArguments({QVariant::fromValue(static_cast<quint32>(QCoreApplication::applicationPid()))});
        CallAsync(
            bus, call, this,
            [this, bus](const QDBusMessage& reply) {
                const QVariantList out = reply.arguments();
                if (out.size() != 1 || out[0].metaType() != QMetaType::fromType<QDBusObjectPath>()) {
                    Finish(PowerResult::Failure(
                        QStringLiteral("GetSessionByPID answered with \"%1\" instead of an object path")
                            .arg(reply.signature())
                            .toStdString(),
                        "org.freedesktop.DBus.Error.InvalidSignature"));
                    return;
                }
                Simple(bus, out[0].value<QDBusObjectPath>().path(), kLogindSession,
                       QStringLiteral("Terminate"), {});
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
    if (!sessionBus_) {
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
                for (const SessionManager& manager : SessionManagers()) {
                    if (names.contains(manager.service)) {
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

}  // namespace offtide::linux_port
