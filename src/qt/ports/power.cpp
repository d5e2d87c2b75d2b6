#include "ports/power.h"

#include "actions.h"
#include "dbus/names.h"
#include "from_utf8.h"
#include "messages.h"
#include "ports/services.h"
#include "table_check.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <array>
#include <string_view>
#include <utility>

namespace offtide::qt {

namespace {

using offtide::PowerAction;
using offtide::PowerResult;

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

QDBusMessage CanCall(const LogindCall& call)
{
    return QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, FromUtf8(call.can));
}

// One request from start to answer. It lives as a child of the port, so a
// port destroyed first takes its pending answers with it.
class Request : public QObject {
public:
    Request(QObject* parent, PowerAction action, PowerControl::Done done)
        : QObject(parent), action_(action), done_(std::move(done))
    {
    }

    void AskSessionManager(const QDBusConnection& bus, const Desktop& desktop)
    {
        TryMethod(bus, desktop, false);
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
    void TryMethod(const QDBusConnection& bus, const Desktop& desktop, bool fallback)
    {
        const EndSessionCall& calls = desktop.endSession[static_cast<std::size_t>(action_)];
        const Method& method = fallback ? calls.fallback : calls.method;
        QDBusMessage call = QDBusMessage::createMethodCall(FromUtf8(desktop.service), FromUtf8(desktop.path),
                                                           FromUtf8(desktop.interface), FromUtf8(method.name));
        call.setArguments(ArgumentsOf(method));
        const bool canFallBack = !fallback && Filled(calls.fallback);
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this, bus, &desktop, canFallBack](const QDBusError& error) {
                // Only a method the service does not have is a reason to try
                // its other name; any other refusal is the desktop's answer.
                if (error.name() == kErrorUnknownMethod && canFallBack)
                    TryMethod(bus, desktop, true);
                else
                    Finish(FailureFrom(error));
            });
    }

    void Simple(const QDBusConnection& bus, const QString& path, const QString& interface, const Method& method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, interface, FromUtf8(method.name));
        call.setArguments(ArgumentsOf(method));
        CallAsync(
            bus, call, this, [this](const QDBusMessage&) { Finish(PowerResult::Success()); },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); });
    }

    // Asked again just before the request: the answer at arming may have
    // changed since. A logind that does not answer within the bound fails
    // the request in the bus's words, rather than keep it waiting unseen.
    void IfItCan(const QDBusConnection& bus, const LogindCall& call)
    {
        CallAsync(
            bus, CanCall(call), this,
            [this, bus, &call](const QDBusMessage& reply) {
                const QString answer = reply.arguments().value(0).toString();
                if (offtide::LogindAbility(answer.toStdString()) == offtide::Ability::Can) {
                    Simple(bus, kLogindPath, kLogindManager, call.method);
                    return;
                }
                Finish(PowerResult::Failure(
                    std::string(offtide::UnavailableReason(action_)),
                    QStringLiteral("%1 answered \"%2\"").arg(FromUtf8(call.can), answer).toStdString()));
            },
            [this](const QDBusError& error) { Finish(FailureFrom(error)); }, offtide::kAbilityAnswerMs);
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

// One question whether a sleep can be done. The bound covers the bus's
// opening too: a system bus whose daemon is silent answers Unknown in time.
class AbilityQuestion : public QObject {
public:
    AbilityQuestion(QObject* parent, const LogindCall& call, PowerControl::Answered answered)
        : QObject(parent), call_(call), answered_(std::move(answered))
    {
        QTimer::singleShot(offtide::kAbilityAnswerMs, this, [this] { Finish(offtide::Ability::Unknown); });
    }

    void Ask(const QDBusConnection& bus)
    {
        CallAsync(
            bus, CanCall(call_), this,
            [this](const QDBusMessage& reply) {
                Finish(offtide::LogindAbility(reply.arguments().value(0).toString().toStdString()));
            },
            // No logind, or one that refuses the question: the request at
            // the end is the one to tell.
            [this](const QDBusError&) { Finish(offtide::Ability::Unknown); });
    }

private:
    void Finish(offtide::Ability ability)
    {
        deleteLater();
        if (answered_)
            std::exchange(answered_, nullptr)(ability);
    }

    const LogindCall& call_;
    PowerControl::Answered answered_;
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
    // A session manager ends the session or the machine; a sleep is
    // logind's on every desktop.
    if (!sessionBus_ || offtide::Facts(action).afterwards != offtide::Afterwards::Ends) {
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
                for (const Desktop& desktop : kDesktops) {
                    if (EndsSessions(desktop) && names.contains(FromUtf8(desktop.service))) {
                        request->AskSessionManager(session, desktop);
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

void LinuxPower::AskAbility(PowerAction action, Answered answered)
{
    const LogindCall& call = kLogindCalls[static_cast<std::size_t>(action)];
    if (call.can.empty()) {
        // Nothing to ask logind: the request itself is the first word.
        answered(offtide::Ability::Unknown);
        return;
    }
    auto* question = new AbilityQuestion(this, call, std::move(answered));
    systemBus_->Get(question, [question](const QDBusConnection& system) { question->Ask(system); });
}

}  // namespace offtide::qt
