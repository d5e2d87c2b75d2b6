// One way of asking how long the user has been away: the X server, or a
// desktop service on the session bus. Each is the core's IdleMonitor port
// on its own, answering Unknown(why) where it cannot tell; the Linux port
// (linux_idle_monitor.h) asks them in turn.
#pragma once

#include "core/triggers.h"

namespace offtide::qt {

using IdleProvider = offtide::IdleMonitor;

// How long a desktop service may take to answer one question, the bus
// connection included: a service that takes the call and never answers
// is then passed over rather than waited on.
inline constexpr int kIdleAnswerMs = 2000;

}  // namespace offtide::qt
