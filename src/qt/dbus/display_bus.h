// The session bus an X display names: a window owning the selection
// _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>, with the bus's address
// in its _DBUS_SESSION_BUS_ADDRESS property. That is where libdbus's last
// resort (its "autolaunch:" address, through dbus-launch) finds a session
// bus when nothing else names one, so the bus opener looks there too before
// Qt, which would follow libdbus there, is let near it.
#pragma once

#include <QByteArray>

namespace offtide::qt {

// The address the display names, empty when it names none (no display,
// nobody owning the selection, no machine id). Blocks for a few round
// trips to the X server: for the bus opener's own thread only.
QByteArray SessionBusOnDisplay(const QByteArray& display);

}  // namespace offtide::qt
