#include "dbus_call.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace offtide::linux_port {

namespace {

// shared, when given, is tried first: a connection someone else in the
// process also uses, kept while it is up. Named ones follow it.
BusOpener Reconnecting(std::function<QDBusConnection(const QString&)> connect, QString stem,
                       std::function<QDBusConnection()> shared = {})
{
    struct State {
        std::mutex mutex;
        int generation = 0;
        std::optional<QDBusConnection> current;
    };
    auto state = std::make_shared<State>();
    return [state, connect = std::move(connect), stem = std::move(stem), shared = std::move(shared)] {
        // The single-instance claim opens the session bus on a thread of its
        // own; a caller on the UI thread then waits for that connection
        // instead of making a second one.
        const std::lock_guard lock(state->mutex);
        if (state->current) {
            if (state->current->isConnected())
                return *state->current;
            if (state->generation > 0)
                QDBusConnection::disconnectFromBus(state->current->name());
        }
        if (!state->current && shared)
            state->current = shared();
        else
            state->current = connect(QStringLiteral("%1 %2").arg(stem).arg(++state->generation));
        return *state->current;
    };
}

}  // namespace

BusOpener StandardBus(QDBusConnection::BusType type)
{
    const QString stem = type == QDBusConnection::SystemBus ? QStringLiteral("offtide system bus")
                                                            : QStringLiteral("offtide session bus");
    // Qt's accessibility opens its default session bus as the first window
    // is shown; when ours is that one, the window does not wait for it.
    std::function<QDBusConnection()> shared;
    if (type == QDBusConnection::SessionBus)
        shared = &QDBusConnection::sessionBus;
    return Reconnecting([type](const QString& name) { return QDBusConnection::connectToBus(type, name); },
                        stem, std::move(shared));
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
