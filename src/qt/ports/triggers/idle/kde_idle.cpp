/*
 * Builds a BusIdle that asks for the session idle time at two object paths in turn, and reads the
 * reply as milliseconds.
 */
#include "ports/triggers/idle/kde_idle.h"

#include "ports/triggers/idle/bus_idle.h"

namespace offtide::qt {

namespace {

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");

IdleReading Read(const QDBusMessage& reply)
{
    // Checked before the value is read: toUInt gives 0 for an empty or unconvertible reply, which
    // would pass for a user active just now. A 32-bit count tops out at 4294967295 ms, about 49.7
    // days.
    if (reply.signature() != QLatin1String("u"))
        return IdleReading::Unknown(
            BusIdleReason(kScreenSaver, QStringLiteral("answered (%1), not (u)").arg(reply.signature())));
    return IdleReading::Idle(std::int64_t(reply.arguments().value(0).toUInt()));
}

QDBusMessage At(const QString& path)
{
    return QDBusMessage::createMethodCall(kScreenSaver, path, kScreenSaver, QStringLiteral("GetSessionIdleTime"));
}

}  // namespace

std::unique_ptr<IdleProvider> KdeIdle(BusOpener sessionBus)
{
    // The freedesktop path first; KDE serves the same object at /ScreenSaver too.
    return std::make_unique<BusIdle>(std::move(sessionBus), kScreenSaver,
                                     std::vector<QDBusMessage>{At(QStringLiteral("/org/freedesktop/ScreenSaver")),
                                                               At(QStringLiteral("/ScreenSaver"))},
                                     Read);
}

}  // namespace offtide::qt
