#include "ports/sleep_block.h"

#include "captions.h"
#include "dbus/names.h"
#include "from_utf8.h"
#include "messages.h"
#include "ports/services.h"

#include <QDebug>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace offtide::qt {

namespace {

// GNOME's flag 4 holds off suspending the session or computer; nothing else.
constexpr uint kGnomeSuspend = 4;

const QString kProgram = QStringLiteral("Offtide");

}  // namespace

LinuxSleepBlock::LinuxSleepBlock(BusOpener systemBus, BusOpener sessionBus, QObject* parent)
    : QObject(parent), systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus))
{
}

LinuxSleepBlock::~LinuxSleepBlock()
{
    Release();
}

bool LinuxSleepBlock::Waiting() const
{
    bool waiting = asking_ || listing_;
    for (const DesktopLock& lock : desktop_)
        waiting = waiting || lock.asking;
    return waiting;
}

void LinuxSleepBlock::Hold(std::string_view why)
{
    if (wanted_)
        return;
    wanted_ = true;
    const QString reason = FromUtf8(why);
    if (sessionBus_)
        HoldDesktops(reason);
    if (asking_ || held_.isValid())
        return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // Only sleep: the screen may still blank and lock.
    call.setArguments({QStringLiteral("sleep"), kProgram, reason, QStringLiteral("block")});
    systemBus_->Get(this, [this, call](const QDBusConnection& system) {
        if (!wanted_) {
            asking_ = false;
            return;
        }
        CallAsync(
            system, call, this,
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
                    qWarning().noquote() << "offtide:"
                                         << FromUtf8(offtide::SleepBlockFailure(error.name().toStdString(),
                                                                                error.message().toStdString()));
            });
    });
}

void LinuxSleepBlock::HoldDesktops(const QString& why)
{
    if (listing_)
        return;
    listing_ = true;
    sessionBus_->Get(this, [this, why](const QDBusConnection& bus) {
        if (!bus.isConnected() || !wanted_) {
            listing_ = false;
            return;
        }
        ListDesktops(bus, why);
    });
}

void LinuxSleepBlock::ListDesktops(const QDBusConnection& bus, const QString& why)
{
    const QDBusMessage listNames = BusDaemonCall(QStringLiteral("ListNames"));
    CallAsync(
        bus, listNames, this,
        [this, bus, why](const QDBusMessage& reply) {
            listing_ = false;
            if (!wanted_)
                return;
            const QStringList names = reply.arguments().value(0).toStringList();
            for (std::size_t i = 0; i < kDesktops.size(); ++i) {
                const Desktop& desktop = kDesktops[i];
                DesktopLock& lock = desktop_[i];
                if (desktop.inhibit == InhibitCall::None || !names.contains(FromUtf8(desktop.service)) ||
                    lock.asking || lock.cookie)
                    continue;
                QDBusMessage call = QDBusMessage::createMethodCall(
                    FromUtf8(desktop.service), FromUtf8(desktop.path), FromUtf8(desktop.interface), QStringLiteral("Inhibit"));
                if (desktop.inhibit == InhibitCall::Session)
                    call.setArguments({kProgram, QVariant::fromValue(0u), why, QVariant::fromValue(kGnomeSuspend)});
                else
                    call.setArguments({kProgram, why});
                lock.asking = true;
                CallAsync(
                    bus, call, this,
                    [this, i, bus](const QDBusMessage& answer) {
                        DesktopLock& lock = desktop_[i];
                        lock.asking = false;
                        const uint cookie = answer.arguments().value(0).toUInt();
                        if (wanted_) {
                            lock.cookie = cookie;
                            lock.bus = bus;
                        } else {
                            GiveBack(i, bus, cookie);
                        }
                    },
                    [this, i](const QDBusError&) { desktop_[i].asking = false; });
            }
        },
        [this](const QDBusError&) { listing_ = false; });
}

void LinuxSleepBlock::GiveBack(std::size_t index, const QDBusConnection& bus, uint cookie)
{
    const Desktop& desktop = kDesktops[index];
    QDBusMessage call = QDBusMessage::createMethodCall(FromUtf8(desktop.service), FromUtf8(desktop.path),
                                                       FromUtf8(desktop.interface), FromUtf8(desktop.uninhibit));
    call.setArguments({QVariant::fromValue(cookie)});
    // Nothing to do with the answer: the inhibitor also ends with our
    // connection.
    bus.send(call);
}

void LinuxSleepBlock::Release()
{
    wanted_ = false;
    held_ = QDBusUnixFileDescriptor();
    for (std::size_t i = 0; i < desktop_.size(); ++i) {
        DesktopLock& lock = desktop_[i];
        if (lock.cookie)
            GiveBack(i, lock.bus, *std::exchange(lock.cookie, std::nullopt));
    }
}

}  // namespace offtide::qt
