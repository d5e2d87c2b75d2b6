// What the Linux power port and sleep block share: the buses (bus.h), and
// one asynchronous call with its answer.
#pragma once

#include "dbus/bus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>

#include <functional>
#include <limits>

namespace offtide::qt {

// CallAsync's time limits. libdbus reads INT_MAX as "no timeout". The bus
// daemon has a limit of its own, reply_timeout, which is "never" unless its
// configuration sets one; a NoReply that comes all the same (that limit, or
// a service that quit without answering) is shown in the bus's words.
inline constexpr int kNoTimeout = std::numeric_limits<int>::max();
// Qt's own default, 25 s.
inline constexpr int kQtDefaultTimeout = -1;

// Sends the call and returns at once; exactly one of the two runs later,
// from the event loop, unless context is destroyed first. By default there
// is no client-side time limit: a polkit prompt or a desktop that ends its
// session only answers when it is done; a caller that cannot wait that long
// gives timeoutMs, and NoReply comes when it has passed. An error is one
// the service sent or one the bus itself reports (not connected, no such
// service, the service left without answering).
void CallAsync(const QDBusConnection& bus, QDBusMessage call, QObject* context,
               std::function<void(const QDBusMessage&)> onReply,
               std::function<void(const QDBusError&)> onError, int timeoutMs = kNoTimeout);

}  // namespace offtide::qt
