// KDE's idle time: the screen locker's org.freedesktop.ScreenSaver on the
// session bus. Its GetSessionIdleTime answers milliseconds (KIdleTime's
// unit), although the interface's own description names its answer
// seconds; on Wayland, Plasma answers NotSupported instead.
#pragma once

#include "dbus/bus.h"
#include "ports/triggers/idle/idle_provider.h"

#include <memory>

namespace offtide::qt {

std::unique_ptr<IdleProvider> KdeIdle(BusOpener sessionBus);

}  // namespace offtide::qt
