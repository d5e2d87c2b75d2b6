// What the countdown asks of the system and of the front end around it. The
// core only names each request and decides when it is due; the front ends
// carry them out with their platform's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace offtide {

// Order and meaning follow the radio buttons of the set-time dialog. The
// first four end the session or the machine; the two sleeps come after
// them, so those four keep their values.
enum class PowerAction { Shutdown = 0, Reboot = 1, PowerOff = 2, Logoff = 3, Sleep = 4, Hibernate = 5 };

inline constexpr int kPowerActionCount = 6;
static_assert(kPowerActionCount == static_cast<int>(PowerAction::Hibernate) + 1, "the count follows the enum");

enum class PowerOutcome {
    Done,       // the system is on its way
    Failed,     // refused or not done
    Cancelled,  // the user pressed Cancel in the system's own dialog: no failure
};

// How a power request went. A failure carries the system's reason in words
// and, apart from it, what names the error for the curious (a D-Bus error
// name, a Windows error code).
struct PowerResult {
    PowerOutcome outcome = PowerOutcome::Done;
    std::string reason;
    std::string detail;

    static PowerResult Success() { return {}; }
    static PowerResult Failure(std::string reason, std::string detail = {})
    {
        return {PowerOutcome::Failed, std::move(reason), std::move(detail)};
    }
    static PowerResult Cancelled() { return {PowerOutcome::Cancelled, {}, {}}; }
};

// What the system says of a sleep it may be asked for: whether this
// machine can do it now. A sleep is asked about as it is armed and again
// just before it is asked for, since the answer changes (a laptop
// unplugged, a swap file gone).
enum class Ability {
    Can,      // yes, or yes once the user has authenticated
    Cannot,   // no, or not on this machine: refuse before anything is asked
    Unknown,  // no answer (an error, or none in time): the request itself will tell
};

// logind's CanSuspend/CanHibernate words. "challenge" is a yes: polkit asks
// for a password as the request is made, which the request allows. Any
// word logind may add later is no promise that the request can succeed.
inline Ability LogindAbility(std::string_view word)
{
    if (word == "yes" || word == "challenge")
        return Ability::Can;
    return Ability::Cannot;
}

// How long an arming waits for the system's word on a sleep. A system that
// answers at all does in milliseconds; one that is silent (a hung logind)
// must not keep the arming, nor a second start waiting on it, so past this
// the sleep is armed as if unknown and the request's own check speaks at
// the end. Below the time a second start waits for the running one's word.
inline constexpr int kAbilityAnswerMs = 1000;

class PowerControl {
public:
    using Done = std::function<void(PowerResult)>;
    using Answered = std::function<void(Ability)>;
    virtual ~PowerControl() = default;
    // Asks once, never forced, and never waits: done runs once with the
    // answer, on the UI thread, either before this returns or later from the
    // event loop. A port that is destroyed first drops its pending answers.
    // A sleep is asked about again first, as AskAbility asks, and refused
    // in UnavailableReason's words when the system cannot.
    virtual void PowerRequest(PowerAction action, Done done) = 0;
    // Whether the system can do a sleep now (an action that ends is not
    // asked about). Never waits: answered runs once, within
    // kAbilityAnswerMs, as PowerRequest's done does.
    virtual void AskAbility(PowerAction action, Answered answered) = 0;
};

// Keeps the machine from sleeping while the countdown needs it awake.
// Failing to take the block is not an error worth telling the user about.
class SleepBlock {
public:
    virtual ~SleepBlock() = default;
    // why: a short sentence for the system's list of blockers.
    virtual void Hold(std::string_view why) = 0;
    virtual void Release() = 0;
};

// The warning comes this long before the request; its sentence says so
// ("in 1 minute") from this value, or "in less than a minute" when it comes
// later than that (a resume inside the last minute).
inline constexpr int kWarningLeadSeconds = 60;

// The last minute's warning: the window in front and on top, and a desktop
// notification where the platform has one.
class Warning {
public:
    virtual ~Warning() = default;
    // secondsLeft: the time left as the warning comes (or changes action);
    // the request follows one event after it has run out.
    virtual void Show(PowerAction action, std::int64_t secondsLeft) = 0;
    virtual void Withdraw() = 0;
};

}  // namespace offtide
