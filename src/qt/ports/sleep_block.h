// Keeps the machine from sleeping on Linux. logind's "sleep" block is the
// lock every desktop's suspend goes through, held as the file descriptor
// logind hands out and released by closing it. GNOME's power daemon decides
// idle suspend from the session manager's own inhibitors, and Xfce's power
// manager from org.freedesktop.PowerManagement's, so where those run they
// are asked too.
#pragma once

#include "core/power.h"
#include "dbus/call.h"
#include "ports/services.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <array>
#include <optional>

namespace offtide::qt {

class LinuxSleepBlock : public QObject, public offtide::SleepBlock {
public:
    // The program passes StandardBus(SystemBus) and StandardBus(SessionBus).
    LinuxSleepBlock(BusOpener systemBus, BusOpener sessionBus, QObject* parent = nullptr);
    // Gives back what is held: the descriptor closes, the desktops hear
    // Uninhibit.
    ~LinuxSleepBlock() override;

    // Asks once and returns at once; a block that cannot be had is only
    // noted in the log. While held, or while asked for, it does nothing.
    void Hold(std::string_view why) override;
    // Gives back what is held; what is still on its way is given back as
    // soon as it arrives.
    void Release() override;

    bool Held() const { return held_.isValid(); }
    // Whether an answer is still on its way.
    bool Waiting() const;

private:
    // A desktop's own inhibitor, taken by cookie and given back by it.
    struct DesktopLock {
        bool asking = false;
        std::optional<uint> cookie;
        QDBusConnection bus{QString()};
    };

    void HoldDesktops(const QString& why);
    void ListDesktops(const QDBusConnection& bus, const QString& why);
    void GiveBack(std::size_t index, const QDBusConnection& bus, uint cookie);

    BusOpener systemBus_;
    BusOpener sessionBus_;
    bool wanted_ = false;
    bool asking_ = false;
    bool listing_ = false;
    bool warned_ = false;
    QDBusUnixFileDescriptor held_;
    // One per row of kDesktops (services.h); only those that inhibit are used.
    std::array<DesktopLock, kDesktops.size()> desktop_;
};

}  // namespace offtide::qt
