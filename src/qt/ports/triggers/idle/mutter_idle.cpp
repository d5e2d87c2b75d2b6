/*
 * Builds a BusIdle with a single call to Mutter's core monitor and turns its unsigned 64-bit reply
 * into a signed count of milliseconds.
 */
#include "ports/triggers/idle/mutter_idle.h"

#include "ports/triggers/idle/bus_idle.h"

#include <limits>

namespace offtide::qt {

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");

IdleReading Read(const QDBusMessage& reply)
{
    // value(0) gives an invalid QVariant where the reply has no arguments, so it can be taken
    // ahead of the signature check.
    const QVariant value = reply.arguments().value(0);
    if (reply.signature() != QLatin1String("t"))
        return IdleReading::Unknown(BusIdleReason(kMutter, QStringLiteral("answered (%1), not (t)").arg(reply.signature())));
    const qulonglong ms = value.toULongLong();
    // A count above 9223372036854775807 would turn negative in the cast below, so it is reported
    // as a reason instead.
    if (ms > qulonglong(std::numeric_limits<std::int64_t>::max()))
        return IdleReading::Unknown(BusIdleReason(kMutter, QStringLiteral("answered %1 ms").arg(ms)));
    return IdleReading::Idle(std::int64_t(ms));
}

}  // namespace

std::unique_ptr<IdleProvider> MutterIdle(BusOpener sessionBus)
{
    // The core monitor: the one for the input of every device together.
    QDBusMessage call = QDBusMessage::createMethodCall(kMutter, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                                       kMutter, QStringLiteral("GetIdletime"));
    return std::make_unique<BusIdle>(std::move(sessionBus), kMutter, std::vector<QDBusMessage>{call}, Read);
}

}  // namespace offtide::qt
