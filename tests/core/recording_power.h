// Stands in for the system's power controls in the tests of every layer:
// records each request and answers it at once, as ExitWindowsEx does, or
// holds the answers back until the test gives them, as a D-Bus call waits
// for its reply. No test can reach the machine's real controls through it.
#pragma once

#include "power.h"

#include <utility>
#include <vector>

namespace offtide::testing_support {

class RecordingPower : public PowerControl {
public:
    void PowerRequest(PowerAction action, Done done) override
    {
        requests.push_back(action);
        if (hold)
            held.push_back(std::move(done));
        else
            done(answer);
    }
    // Gives the oldest held request its answer.
    void Answer(const PowerResult& result)
    {
        Done done = std::move(held.front());
        held.erase(held.begin());
        done(result);
    }

    // Whether it can: answered at once with ability, or held until the
    // test gives the answer.
    void AskAbility(PowerAction action, Answered answered) override
    {
        asked.push_back(action);
        if (holdAbility)
            heldAbility.push_back(std::move(answered));
        else
            answered(ability);
    }
    // Gives the oldest held question its answer.
    void AnswerAbility(Ability given)
    {
        Answered answered = std::move(heldAbility.front());
        heldAbility.erase(heldAbility.begin());
        answered(given);
    }

    std::vector<PowerAction> requests;
    PowerResult answer = PowerResult::Success();  // for every request not held
    bool hold = false;
    std::vector<Done> held;
    std::vector<PowerAction> asked;
    Ability ability = Ability::Can;  // for every question not held
    bool holdAbility = false;
    std::vector<Answered> heldAbility;
};

}  // namespace offtide::testing_support
