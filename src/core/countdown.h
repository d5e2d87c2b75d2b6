// The countdown and every rule around it: arming, the one-second step,
// pause, what happens at expiry, the start-up arguments and the set-time
// dialog's confirmation. Front ends forward events here and show the state.
#pragma once

#include "lcd.h"
#include "power.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

inline constexpr std::string_view kProgramTitle = "Offtide";
inline constexpr std::string_view kVersionText = "Offtide 1.04";
inline constexpr std::string_view kRangeMessage = "The time should be between 0:01 and 99:59.";
inline constexpr std::int32_t kMaxTotalMinutes = 99 * 60 + 59;

enum class CountdownState { Idle, Running, Paused, Expired };

enum class TimeCheck {
    Valid,       // can be armed
    BothZero,    // nothing to arm; left alone without a word
    OutOfRange,  // negative, or more than the display can show
};

// Whether hours and minutes make a countdown that runs out and can be shown:
// neither negative, and 1 to 5999 minutes in all (computed without overflow).
TimeCheck CheckTime(std::int32_t hours, std::int32_t minutes);

struct StartupOutcome {
    enum class Kind { Idle, Armed, ShowHelp, ShowVersion } kind = Kind::Idle;
    // Why a command line was not used; empty when there is nothing to say.
    std::string diagnostic;
};

struct TickOutcome {
    enum class Kind { Nothing, Stepped, Fired } kind = Kind::Nothing;
    PowerAction action = PowerAction::Shutdown;  // when Fired
    PowerResult result;                          // when Fired
    // Non-empty when a fired request failed: what to tell the user.
    std::string failureMessage;
};

enum class ConfirmOutcome {
    Armed,      // armed; hide the dialog
    Unchanged,  // both zero; hide the dialog, countdown untouched
    Rejected,   // show kRangeMessage, keep the dialog open as typed
};

class Countdown {
public:
    explicit Countdown(PowerControl& power) : power_(power) {}

    // Start-up with the arguments after the program's own path. With
    // infoOptions, a lone "--help" or "--version" is answered instead.
    StartupOutcome FormCreate(const std::vector<std::string>& args, bool infoOptions);

    // Arms with a time that CheckTime accepts; anything else is refused
    // (returns false) and changes nothing. Stored normalised: 0 h 90 min
    // becomes 1 h 30 min.
    bool StartCountdown(std::int32_t hours, std::int32_t minutes);

    // One timer event; ignored unless the countdown is running.
    TickOutcome Tick();

    // The pause menu command. Does nothing while the command is greyed.
    void PauseToggle();

    // The set-time dialog's OK button with the texts of its two fields.
    ConfirmOutcome ConfirmTime(std::string_view hoursText, std::string_view minutesText);

    // The dialog's radio buttons. The choice checked at expiry is the one
    // request issued.
    PowerAction Choice() const { return choice_; }
    void SetChoice(PowerAction action) { choice_ = action; }

    // Copies the counters onto the two displays.
    void ShowRemaining();

    CountdownState State() const;
    bool TimerEnabled() const { return timerEnabled_; }
    bool PauseEnabled() const { return pauseEnabled_; }
    bool PauseChecked() const { return pauseChecked_; }

    std::int32_t LeftHours() const { return leftHours_; }
    std::int32_t LeftMinutes() const { return leftMinutes_; }
    std::int32_t LeftSeconds() const { return leftSeconds_; }
    const std::string& ActionWord() const { return actionWord_; }
    std::int32_t ArgHours() const { return argHours_; }
    std::int32_t ArgMinutes() const { return argMinutes_; }

    const VrClock& Clock() const { return clock_; }
    const VrNum& Num() const { return num_; }

private:
    TickOutcome FireAction();

    PowerControl& power_;
    std::int32_t leftHours_ = 0;
    std::int32_t leftMinutes_ = 0;
    std::int32_t leftSeconds_ = 0;
    std::string actionWord_;
    std::int32_t argHours_ = 0;
    std::int32_t argMinutes_ = 0;
    bool timerEnabled_ = false;
    bool pauseEnabled_ = false;
    bool pauseChecked_ = false;
    PowerAction choice_ = PowerAction::Shutdown;
    VrClock clock_;
    VrNum num_;
};

// A lone "--help" or "--version" asks for an answer instead of a start:
// ShowHelp or ShowVersion, else Idle. Needs no window, so a front end can
// answer before it looks for a display.
StartupOutcome::Kind InfoOption(const std::vector<std::string>& args);

// Usage text for --help, ending in a newline.
std::string UsageText();

}  // namespace offtide
