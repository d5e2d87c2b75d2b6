#include "ports/sleep_block.h"

#include "captions.h"
#include "dbus/names.h"

#include <QDebug>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace offtide::qt {

namespace {

struct DesktopInhibitor {
    const char* service;
    const char* path;
    const char* interface;
    const char* uninhibit;
    bool gnome;  // Inhibit(app_id, toplevel_xid, reason, flags), else Inhibit(application, reason)
};

// GNOME's flag 4 holds off suspending the session or computer; nothing else.
constexpr uint kGnomeSuspend = 4;

constexpr std::array<DesktopInhibitor, 2> kDesktopInhibitors{{
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Uninhibit", true},
    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit", "UnInhibit", false},
}};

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

void LinuxSleepBlock::Postpone()
{
    postponed_ = true;
}

void LinuxSleepBlock::Begin()
{
    if (!std::exchange(postponed_, false) || !wanted_)
        return;
    wanted_ = false;
    Hold(std::exchange(reason_, {}));
}

void LinuxSleepBlock::Hold(std::string_view why)
{
    if (wanted_)
        return;
    wanted_ = true;
    if (postponed_) {
        reason_ = why;
        return;
    }
    const QString reason = QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()));
    if (sessionBus_)
        HoldDesktops(reason);
    if (asking_ || held_.isValid())
        return;
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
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
                    qWarning().noquote() << "offtide:" << QString::fromUtf8(std::string_view(offtide::kSleepBlockFailed).data(),
                                                                            qsizetype(std::string_view(offtide::kSleepBlockFailed).size()))
                                         << error.name() << error.message();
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
            for (std::size_t i = 0; i < kDesktopInhibitors.size(); ++i) {
                const DesktopInhibitor& desktop = kDesktopInhibitors[i];
                DesktopLock& lock = desktop_[i];
                if (!names.contains(QLatin1String(desktop.service)) || lock.asking || lock.cookie)
                    continue;
                QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(desktop.service),
                                                                   QLatin1String(desktop.path),
                                                                   QLatin1String(desktop.interface),
                                                                   QStringLiteral("Inhibit"));
                if (desktop.gnome)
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
    const DesktopInhibitor& desktop = kDesktopInhibitors[index];
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(desktop.service), QLatin1String(desktop.path),
                                                       QLatin1String(desktop.interface),
                                                       QLatin1String(desktop.uninhibit));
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
