// Stands in for the system's power controls: records every request and
// answers as told, so no test can reach the machine's real ones.
#pragma once

#include "power.h"

#include <optional>
#include <string>
#include <vector>

class RecordingPower : public offtide::PowerControl {
public:
    offtide::PowerResult PowerRequest(offtide::PowerAction action) override
    {
        requests.push_back(action);
        if (failWith)
            return offtide::PowerResult::Failure(*failWith);
        return offtide::PowerResult::Success();
    }

    std::vector<offtide::PowerAction> requests;
    std::optional<std::string> failWith;  // set: every request fails with it
};
