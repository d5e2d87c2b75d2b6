#include "dbus_call.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <memory>
#include <mutex>
#include <utility>

namespace offtide::linux_port {

namespace {

BusOpener Reconnecting(std::function<QDBusConnection(const QString&)> connect, QString stem)
{
    struct State {
        std::mutex mutex;
        int generation = 0;
        QString name;
    };
    auto state = std::make_shared<State>();
    return [state, connect = std::move(connect), stem = std::move(stem)] {
        // The single-instance claim opens the session bus on a thread of its
        // own; a caller on the UI thread then waits for that connection
        // instead of making a second one.
        const std::lock_guard lock(state->mutex);
        if (!state->name.isEmpty()) {
            QDBusConnection existing(state->name);
            if (existing.isConnected())
                return existing;
            QDBusConnection::disconnectFromBus(state->name);
        }
        state->name = QStringLiteral("%1 %2").arg(stem).arg(++state->generation);
        return connect(state->name);
    };
}

}  // namespace

BusOpener StandardBus(QDBusConnection::BusType type)
{
    const QString stem = type == QDBusConnection::SystemBus ? QStringLiteral("offtide system bus")
                                                            : QStringLiteral("offtide session bus");
    return Reconnecting([type](const QString& name) { return QDBusConnection::connectToBus(type, name); },
                        stem);
}

BusOpener BusAt(const QString& address)
{
    return Reconnecting(
        [address](const QString& name) { return QDBusConnection::connectToBus(address, name); },
        QStringLiteral("offtide bus at ") + address);
}

void CallAsync(const QDBusConnection& bus, QDBusMessage call, QObject* context,
               std::function<void(const QDBusMessage&)> onReply,
               std::function<void(const QDBusError&)> onError, int timeoutMs)
{
    if (!bus.isConnected()) {
        // Qt hands out a pending call that never finishes here; say why
        // the bus could not be reached, from the event loop like any answer.
        const QDBusError why = bus.lastError();
        const QDBusError error(QDBusError::Disconnected,
                               why.isValid() ? why.message() : QStringLiteral("Not connected to D-Bus server"));
        QTimer::singleShot(0, context, [onError = std::move(onError), error] { onError(error); });
        return;
    }
    // polkit may ask the user instead of refusing outright.
    call.setInteractiveAuthorizationAllowed(true);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, onReply = std::move(onReply), onError = std::move(onError)] {
                         // Dropped first, so that a descriptor in the reply is
                         // only held where the caller keeps it.
                         watcher->deleteLater();
                         if (watcher->isError())
                             onError(watcher->error());
                         else
                             onReply(watcher->reply());
                     });
}

}  // namespace offtide::linux_port
