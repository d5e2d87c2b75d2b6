#include "logind_power.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariant>

#include <unistd.h>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// polkit may show a password prompt; give the user time to type, but not
// forever, since user input is held back while we wait.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

offtide::PowerResult FailureFrom(const QString& name, const QString& message)
{
    return offtide::PowerResult::Failure((name + QStringLiteral(": ") + message).toStdString());
}

}  // namespace

LogindPower::LogindPower(QDBusConnection bus) : bus_(std::move(bus)) {}

offtide::PowerResult LogindPower::PowerRequest(offtide::PowerAction action)
{
    if (pending_)
        return offtide::PowerResult::Failure("an earlier request is still waiting for an answer");
    pending_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{pending_};

    // "interactive" is true throughout: polkit may ask the user instead of
    // refusing outright. Nothing here is forced.
    switch (action) {
    case offtide::PowerAction::Shutdown:
    case offtide::PowerAction::PowerOff:
        return Call(kManagerPath, kManager, QStringLiteral("PowerOff"), {true}, nullptr);
    case offtide::PowerAction::Reboot:
        return Call(kManagerPath, kManager, QStringLiteral("Reboot"), {true}, nullptr);
    case offtide::PowerAction::Logoff:
        return TerminateOwnSession();
    }
    return offtide::PowerResult::Failure("unknown power action");
}

offtide::PowerResult LogindPower::TerminateOwnSession()
{
    QDBusMessage reply;
    const auto pid = static_cast<quint32>(::getpid());
    auto found = Call(kManagerPath, kManager, QStringLiteral("GetSessionByPID"),
                      {QVariant::fromValue(pid)}, &reply);
    if (!found.ok)
        return found;
    const QVariantList out = reply.arguments();
    if (out.size() != 1 || out[0].metaType() != QMetaType::fromType<QDBusObjectPath>())
        return FailureFrom(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                           QStringLiteral("GetSessionByPID answered with \"%1\" instead of an object path")
                               .arg(reply.signature()));
    return Call(out[0].value<QDBusObjectPath>().path(), kSession, QStringLiteral("Terminate"), {},
                nullptr);
}

offtide::PowerResult LogindPower::Call(const QString& path, const QString& interface,
                                       const QString& method, const QVariantList& args,
                                       QDBusMessage* reply)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(args);
    call.setInteractiveAuthorizationAllowed(true);
    // BlockWithGui keeps the windows painting while polkit asks.
    const QDBusMessage answer = bus_.call(call, QDBus::BlockWithGui, kCallTimeoutMs);
    switch (answer.type()) {
    case QDBusMessage::ReplyMessage:
        if (reply)
            *reply = answer;
        return offtide::PowerResult::Success();
    case QDBusMessage::ErrorMessage:
        return FailureFrom(answer.errorName(), answer.errorMessage());
    default:
        break;
    }
    // No answer at all: say what the connection knows.
    const QDBusError error = bus_.lastError();
    if (error.isValid())
        return FailureFrom(error.name(), error.message());
    return FailureFrom(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                       QStringLiteral("no reply to %1").arg(method));
}
