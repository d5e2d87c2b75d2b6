#include "linux_sleep_block.h"

#include <QDebug>
#include <QVariant>

#include <utility>

namespace offtide::linux_port {

LinuxSleepBlock::LinuxSleepBlock(BusOpener systemBus, QObject* parent)
    : QObject(parent), systemBus_(std::move(systemBus))
{
}

void LinuxSleepBlock::Hold(std::string_view why)
{
    wanted_ = true;
    if (asking_ || held_.isValid())
        return;
    asking_ = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // Only sleep: the screen may still blank and lock.
    call.setArguments({QStringLiteral("sleep"), QStringLiteral("Offtide"),
                       QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size())),
                       QStringLiteral("block")});
    CallAsync(
        systemBus_(), call, this,
        [this](const QDBusMessage& reply) {
            asking_ = false;
            const QDBusUnixFileDescriptor fd = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
            // Released meanwhile: the copy goes out of scope here and closes.
            if (wanted_)
                held_ = fd;
        },
        [this](const QDBusError& error) {
            asking_ = false;
            if (!std::exchange(warned_, true))
                qWarning().noquote() << "offtide: the machine may still go to sleep:" << error.name()
                                     << error.message();
        });
}

void LinuxSleepBlock::Release()
{
    wanted_ = false;
    held_ = QDBusUnixFileDescriptor();
}

}  // namespace offtide::linux_port
