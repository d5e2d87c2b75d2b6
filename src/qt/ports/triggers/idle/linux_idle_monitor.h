// How long the user has been away on Linux: the first of several ways of
// asking that answers. The one that answered is kept and asked alone;
// the others are asked, in their order, only when it stops answering.
// Where none answers, the reading is Unknown with each one's reason.
#pragma once

#include "dbus/bus.h"
#include "ports/triggers/idle/idle_provider.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace offtide::qt {

class LinuxIdleMonitor : public offtide::IdleMonitor {
public:
    // The desktop's own: the X server's screen saver where Qt's platform
    // is xcb, then GNOME's Mutter, then KDE's screen saver on sessionBus
    // (which Plasma serves on X11 only), then the Wayland compositor.
    explicit LinuxIdleMonitor(BusOpener sessionBus);
    // These, in this order.
    explicit LinuxIdleMonitor(std::vector<std::unique_ptr<IdleProvider>> providers);
    ~LinuxIdleMonitor() override;

    void Query(Done done) override;

private:
    struct Round;
    void AskNext(const std::shared_ptr<Round>& round);

    std::vector<std::unique_ptr<IdleProvider>> providers_;
    std::optional<std::size_t> kept_;
};

}  // namespace offtide::qt
