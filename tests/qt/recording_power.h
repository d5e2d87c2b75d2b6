// Stands in for the system's power controls: records every request and
// answers as told, at once or when the test says, so no test can reach the
// machine's real ones.
#pragma once

#include "power.h"

#include <optional>
#include <string>
#include <vector>

class RecordingPower : public offtide::PowerControl {
public:
    void PowerRequest(offtide::PowerAction action, Done done) override
    {
        requests.push_back(action);
        if (hold) {
            held.push_back(std::move(done));
            return;
        }
        done(failWith ? offtide::PowerResult::Failure(*failWith, failName)
                      : offtide::PowerResult::Success());
    }

    std::vector<offtide::PowerAction> requests;
    std::optional<std::string> failWith;  // set: every request fails with it
    std::string failName;
    bool hold = false;  // set: answers wait in held until a test sends them
    std::vector<Done> held;
};
