#include "dbus/call.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <utility>

namespace offtide::qt {

void CallAsync(const QDBusConnection& bus, QDBusMessage call, QObject* context,
               std::function<void(const QDBusMessage&)> onReply,
               std::function<void(const QDBusError&)> onError, int timeoutMs)
{
    if (!bus.isConnected()) {
        // Works around QDBusConnection::asyncCall on a connection that is
        // not connected: it hands out a pending call that never finishes, and
        // the caller would wait for ever. Here the error says why the bus
        // could not be reached, from the event loop like any answer. Can go
        // once Qt finishes such a call with an error of its own.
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

}  // namespace offtide::qt
