// Keeps the machine from sleeping on Linux: a "sleep" block inhibitor from
// systemd-logind, held as the file descriptor logind hands out and released
// by closing it.
#pragma once

#include "dbus_call.h"
#include "power.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace offtide::linux_port {

class LinuxSleepBlock : public QObject, public offtide::SleepBlock {
public:
    // The program passes StandardBus(QDBusConnection::SystemBus).
    explicit LinuxSleepBlock(BusOpener systemBus, QObject* parent = nullptr);
    // Closing the descriptor (with this object) ends the block.
    ~LinuxSleepBlock() override = default;

    // Asks logind once and returns at once; a block that cannot be had is
    // only noted in the log. While held, or while asked for, it does nothing.
    void Hold(std::string_view why) override;
    // Closes the descriptor; one that is still on its way is closed as soon
    // as it arrives.
    void Release() override;

    bool Held() const { return held_.isValid(); }
    // Whether logind's answer is still on its way.
    bool Waiting() const { return asking_; }

private:
    BusOpener systemBus_;
    bool wanted_ = false;
    bool asking_ = false;
    bool warned_ = false;
    QDBusUnixFileDescriptor held_;
};

}  // namespace offtide::linux_port
