// One Offtide per desktop session: what a start makes of its claim on the
// session's one instance. The front ends only find out what happened (the
// session bus's name, the session's mutex); what it means is decided here,
// the same for both.
#pragma once

#include <string_view>

namespace offtide {

enum class InstanceClaim {
    First,       // this start holds the name or mutex: run, and take later starts' lines
    Alone,       // no session bus, or no mutex could be made: nobody to ask, run
    HandedOver,  // the running Offtide took this start's command line
    NoAnswer,    // held, but its owner did not take the command line (refused, hung, timed out)
};

struct AfterClaim {
    bool run = false;          // go on to the countdown
    int exitStatus = 0;        // otherwise end the start with this status,
    std::string_view message;  // after saying this (nothing when empty)
};

// Never two countdowns: a start that could not hand over to a running
// Offtide ends rather than count down beside it.
AfterClaim AfterInstanceClaim(InstanceClaim claim);

}  // namespace offtide
