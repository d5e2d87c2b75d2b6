// GNOME's idle time: Mutter's IdleMonitor on the session bus, whose
// GetIdletime answers the milliseconds since the last input, on X11 and
// Wayland sessions alike.
#pragma once

#include "dbus/bus.h"
#include "ports/triggers/idle/idle_provider.h"

#include <memory>

namespace offtide::qt {

std::unique_ptr<IdleProvider> MutterIdle(BusOpener sessionBus);

}  // namespace offtide::qt
