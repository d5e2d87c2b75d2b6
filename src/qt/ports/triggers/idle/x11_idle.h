// The time since the last input as the X server counts it for its screen
// saver (the MIT-SCREEN-SAVER extension), asked on Qt's own connection to
// the server. Answers only where Qt's platform is xcb and the server is a
// real one: Xwayland sees only the input that goes to X windows, so there
// it says nothing rather than a time that keeps growing while the user
// works in other windows.
#pragma once

#include "ports/triggers/idle/idle_provider.h"

#include <optional>
#include <string>

namespace offtide::qt {

class X11Idle : public IdleProvider {
public:
    // One round trip to the X server, answered before this returns.
    void Query(Done done) override;

private:
    IdleReading Read();

    // Why this server cannot tell, once it is known (empty: it can).
    std::optional<std::string> unfit_;
};

}  // namespace offtide::qt
