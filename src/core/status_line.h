// "offtide status": one line, for a terminal, about what the running
// Offtide will do ("Restart at 23:40, 01:29:40 left", "Shut down when
// ffmpeg has ended", "waiting: nothing armed").
#pragma once

#include "countdown.h"

#include <string>

namespace offtide {

std::string StatusLine(const Countdown& countdown);

}  // namespace offtide
