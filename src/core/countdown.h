// The countdown and every rule around it: arming, the count on the clock,
// pause, the request at expiry and its answer, what a command line asks
// for (read in command_line.h), the set-time dialog's confirmation, the
// sleep block and the last minute's warning. Front ends forward events here
// and show the state.
#pragma once

#include "boot_clock.h"
#include "captions.h"
#include "clock_time.h"
#include "lcd.h"
#include "messages.h"
#include "power.h"
#include "triggers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

inline constexpr std::int32_t kMaxTotalMinutes = 99 * 60 + 59;

enum class CountdownState {
    Idle,        // nothing armed yet
    Running,     // counting down
    Waiting,     // for its trigger: a program's end, a quiet computer, the user away
    Paused,      // stopped by the pause command, remaining time (or the wait) kept
    Requesting,  // the request is out and its answer not yet in
    Expired,     // the request was answered; at 00:00 00
};

enum class TimeCheck {
    Valid,       // can be armed
    BothZero,    // nothing to arm; left alone without a word
    OutOfRange,  // negative, or more than the display can show
};

// Whether hours and minutes make a countdown that runs out and can be shown:
// neither negative, and 1 to 5999 minutes in all (computed without overflow).
TimeCheck CheckTime(std::int32_t hours, std::int32_t minutes);

// What a command line asks of the countdown (ParseArguments reads it): the
// dialog's choice to preselect, and the minutes to arm, each where it
// names one.
struct CountdownRequest {
    std::optional<PowerAction> choice;
    std::optional<std::int32_t> minutes;
    // A clock time's minutes were counted from this reading: the end time
    // is fixed from it too. Otherwise the clock is read as it is armed.
    std::optional<LocalTime> countedFrom;
    // A wait instead of minutes: the last minute begins when it is over.
    std::optional<TriggerRequest> trigger;
};

enum class TickOutcome { Nothing, Stepped, Fired };

enum class ConfirmOutcome {
    Armed,      // armed; hide the dialog
    Unchanged,  // both zero; hide the dialog, countdown untouched
    Rejected,   // show the refusal (kRangeMessage for a time), keep the dialog open as typed
    Checking,   // the system is asked whether it can sleep: keep the dialog open, OK greyed, until the answer
};

// How an arming went, told once: at once, or, for a sleep, once the system
// has said whether it can do it. A later arming (or a cancel) that comes
// while the system is asked overtakes it: not armed, nothing to say.
struct ArmAnswer {
    bool armed = false;
    std::string refusal;      // why not; empty when there is nothing to say
    std::string refusalAlso;  // the same in the language the arming named
};
using ArmDone = std::function<void(const ArmAnswer&)>;

// What the front end hears about outside its own calls into the core.
class CountdownObserver {
public:
    virtual ~CountdownObserver() = default;
    // The state changed by itself (an answer came in): follow it.
    virtual void CountdownChanged() = 0;
    // A request failed: show it (without blocking the countdown window).
    virtual void ShowFailure(const Message& message) = 0;
    // The dialog's choice changed: what the window says of it follows.
    virtual void ChoiceChanged() {}
};

class Countdown : private ProgramWatchListener {
public:
    // sleep and warning may be null where a front end has none.
    explicit Countdown(PowerControl& power, SleepBlock* sleep = nullptr, Warning* warning = nullptr);
    ~Countdown() override;
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void SetObserver(CountdownObserver* observer) { observer_ = observer; }
    // Read for the end time. Without one no end time is known.
    void SetClock(LocalClock* clock) { clock_ = clock; }
    // What the time left is measured on, through a suspend or a stopped
    // process. Without one each timer event counts as a second. Counted
    // from its reading now, so it may come after the arming.
    void SetBootClock(BootClock* clock)
    {
        bootClock_ = clock;
        countFrom_ = clock ? clock->Milliseconds() : 0;
        counted_ = 0;
    }
    // What the waits other than a time are seen with; they outlive the
    // countdown. A wait whose port is missing is refused.
    void SetTriggerPorts(const TriggerPorts& ports) { ports_ = ports; }

    // Start-up: resets the state, then applies the request. Returns how it
    // went when that is known at once; otherwise nothing, and later hears
    // it once the system has said whether it can do the sleep armed.
    // A wait that cannot begin, or a sleep the system cannot do, says why;
    // in refusalAlso's language too where one is named.
    std::optional<ArmAnswer> Begin(const CountdownRequest& request, ArmDone later,
                                   std::size_t refusalAlso = kLanguageCount);

    // A command line for the running program (its own, or one handed over
    // by a second start): its choice preselects the dialog's, its minutes
    // or its wait re-arm; answered as Begin. A wait that cannot begin (no
    // such program), or a sleep or hibernation the system says it cannot
    // do, changes nothing, the choice included, and says why. Until the
    // system has answered, the countdown goes on as it was.
    std::optional<ArmAnswer> Apply(const CountdownRequest& request, ArmDone later,
                                   std::size_t refusalAlso = kLanguageCount);

    // The same for a caller that takes only an answer given at once (a
    // power port that answers before it returns): returns whether it armed.
    // A sleep whose answer is still out counts as not armed yet.
    bool Begin(const CountdownRequest& request, std::string* refusal = nullptr, WordsIn refusalAlso = {});
    bool Apply(const CountdownRequest& request, std::string* refusal = nullptr, WordsIn refusalAlso = {});

    // An arming waits for the system's word on its sleep.
    bool Checking() const { return pendingArm_ != nullptr; }
    // That arming is withdrawn (its dialog closed): it hears that it did
    // not arm, with nothing to say, and the answer is dropped.
    void DropPendingArm();

    // Arms a wait: Waiting until it is over, then the last minute. Refused
    // (false, nothing changes, refusal says why) when it cannot begin: no
    // such program, or no port to see it with. Asks nothing of the system:
    // Apply and the dialog's confirmations ask first.
    bool StartTrigger(const TriggerRequest& request, std::string* refusal = nullptr, WordsIn refusalAlso = {});

    // Arms with a time that CheckTime accepts; anything else is refused
    // (returns false) and changes nothing. Stored normalised: 0 h 90 min
    // becomes 1 h 30 min. Asks nothing of the system, as StartTrigger.
    bool StartCountdown(std::int32_t hours, std::int32_t minutes);

    // One timer event; ignored unless the countdown is running. The time
    // left follows the boot clock: it takes off the seconds passed since
    // the last event, however many, and never grows by itself. An event
    // that finds the moment to act long gone (the machine slept or the
    // program was stopped across it) gives the last minute instead.
    TickOutcome Tick();

    // The pause menu command. Does nothing while the command is greyed.
    void PauseToggle();
    // Pauses a running countdown and nothing else (the notification's
    // button, which may be pressed after the countdown already stopped).
    void Pause();

    // "15 more minutes", from the menu or the notification: kSnoozeMinutes
    // more, the seconds kept, clamped to 99:59 00 (the most that can be
    // armed). A paused countdown stays paused with the longer time. Refused
    // (false, nothing changes) unless counting or paused: idle there is
    // nothing to postpone, and once the request is out or answered it is
    // too late. A warning that is up goes with the last minute it spoke of
    // and comes again at the new one.
    bool Snooze();

    // The set-time dialog's OK button with the texts of its two fields.
    // Rejected says why in refusal. A sleep is armed only once the system
    // says it can: Checking, and later hears how it went (and only then;
    // it never runs when another outcome is returned).
    ConfirmOutcome ConfirmTime(std::string_view hoursText, std::string_view minutesText,
                               std::string* refusal = nullptr, ArmDone later = {});
    // The same for a wait, with the text of its field: the program's name,
    // or the minutes.
    ConfirmOutcome ConfirmTrigger(TriggerKind kind, std::string_view text, std::string* refusal,
                                  ArmDone later = {});

    // Back to waiting for a command, the window as it is ("offtide
    // cancel"): no countdown, no wait, no warning, no block.
    void Cancel();

    // The wait armed (Waiting, or Paused from it); empty for a time.
    const std::optional<TriggerRequest>& Trigger() const { return trigger_; }
    // For "after": what the watch found as it began.
    const WatchStart& Watched() const { return watched_; }
    // The program named last for "after".
    const std::string& LastProgram() const { return lastProgram_; }
    // The dialog's list for "after": this user's running programs by name,
    // the one named last on top (ProgramChoices). Empty without the port.
    std::vector<std::string> ProgramChoicesNow() const;

    // The dialog's radio buttons. The choice checked at expiry is the one
    // request issued.
    PowerAction Choice() const { return choice_; }
    // A new choice while the warning is up replaces what it says.
    void SetChoice(PowerAction action);

    CountdownState State() const { return state_; }
    // The menu's and the timer's view of the state. A wait for a program
    // has nothing to count; the quiet and away waits count the time still
    // needed.
    bool TimerEnabled() const
    {
        return state_ == CountdownState::Running ||
               (state_ == CountdownState::Waiting && trigger_ && trigger_->kind != TriggerKind::After);
    }
    bool PauseEnabled() const
    {
        return state_ == CountdownState::Running || state_ == CountdownState::Waiting ||
               state_ == CountdownState::Paused || state_ == CountdownState::Expired;
    }
    bool PauseChecked() const { return state_ == CountdownState::Paused; }
    // A wait has no time to postpone until its last minute.
    bool SnoozeEnabled() const
    {
        return state_ == CountdownState::Running || (state_ == CountdownState::Paused && !trigger_);
    }
    // Changes whenever the timer must start a fresh second: at every arming
    // and at every resume; the boot clock is counted from there too. A running timer whose phase is unchanged keeps
    // its rhythm.
    std::uint32_t TimerPhase() const { return timerPhase_; }
    // Whether the window stays on top of others: the last minute's warning.
    bool WarningShown() const { return warningShown_; }

    // The time left, in seconds, and as the displays split it; while a
    // quiet or away wait counts, the time it still needs.
    std::int32_t SecondsLeft() const { return secondsLeft_; }
    std::int32_t LeftHours() const { return secondsLeft_ / 3600; }
    std::int32_t LeftMinutes() const { return secondsLeft_ / 60 % 60; }
    std::int32_t LeftSeconds() const { return secondsLeft_ % 60; }

    // While running, the clock time the time left runs out at, in the
    // clock's format: fixed at arming and at resume from the clock read
    // then, so ticks never move it. Empty otherwise, or without a clock.
    const std::string& EndShown() const { return endShown_; }
    // The midnights before that clock time: 0 today, 1 tomorrow.
    int EndDays() const { return endDays_; }

    // The displays, made from the time left whenever they are drawn: the
    // countdown's one counter is the one place that time is held.
    // A wait for a program shows dashes: nobody knows how long it takes.
    ClockDisplay Clock() const
    {
        ClockDisplay clock;
        clock.SetHours(LeftHours());
        clock.SetMinutes(LeftMinutes());
        clock.SetDashes(WaitsForProgram());
        return clock;
    }
    SecondsDisplay Seconds() const
    {
        SecondsDisplay seconds;
        seconds.SetValue(LeftSeconds());
        seconds.SetDashes(WaitsForProgram());
        return seconds;
    }

private:
    bool WaitsForProgram() const { return trigger_ && trigger_->kind == TriggerKind::After; }
    void ProgramsEnded() override;
    void ProgramWatchFailed(std::string reason) override;
    // Quiet and away: a look at the computer or the desktop, every few
    // ticks and as the time still needed runs out.
    void Probe();
    void IdleAnswered(std::uint32_t serial, const IdleReading& reading);
    // The wait goes on after an arming or a resume: its time from the start.
    void BeginWait();
    void StopWait();
    void StartLastMinute();
    // Arms as the request asks, the system's word on it in.
    ArmAnswer ArmNow(const CountdownRequest& request, std::size_t refusalAlso);
    void AbilityAnswered(std::uint32_t serial, PowerAction action, Ability ability);
    static bool ArmedAtOnce(const std::optional<ArmAnswer>& answer, std::string* refusal, std::string* refusalAlso);
    ConfirmOutcome Confirm(const CountdownRequest& request, std::string* refusal, ArmDone later);
    // A fresh second for the timer, and the count measured from now.
    void FreshSecond();
    // Whole seconds on the boot clock since the last event, rounded.
    std::int64_t SecondsPassed();
    void WaitFailed(const Message& message);
    bool Arm(std::int32_t hours, std::int32_t minutes, const std::optional<LocalTime>& now);
    void FixEnd(const std::optional<LocalTime>& now);
    std::optional<LocalTime> ReadClock() const;
    void FireAction();
    void RequestFinished(std::uint32_t serial, PowerAction action, const PowerResult& result);
    void SetState(CountdownState state);
    // The sleep block held while the state wants it, naming the choice.
    void FollowSleepBlock();
    void UpdateWarning();

    PowerControl& power_;
    SleepBlock* sleep_;
    Warning* warning_;
    CountdownObserver* observer_ = nullptr;
    LocalClock* clock_ = nullptr;
    BootClock* bootClock_ = nullptr;
    // The boot clock's reading the count is measured from, and the whole
    // seconds taken off since.
    std::int64_t countFrom_ = 0;
    std::int64_t counted_ = 0;
    TriggerPorts ports_;
    std::optional<TriggerRequest> trigger_;
    WatchStart watched_;
    // The programs ended while paused: the last minute begins at resume.
    bool programsEnded_ = false;
    std::string lastProgram_;
    std::optional<ActivitySample> lastSample_;
    int secondsToProbe_ = 0;
    // An idle query is out; answers to an earlier one are dropped.
    bool idleAsked_ = false;
    std::uint32_t waitSerial_ = 0;
    CountdownState state_ = CountdownState::Idle;
    // At most kMaxTotalMinutes * 60.
    std::int32_t secondsLeft_ = 0;
    std::string endShown_;
    int endDays_ = 0;
    PowerAction choice_ = PowerAction::Shutdown;
    // What the request out (or the last one) asked for.
    PowerAction requested_ = PowerAction::Shutdown;
    std::uint32_t timerPhase_ = 0;
    std::uint32_t requestSerial_ = 0;
    struct PendingArm {
        CountdownRequest request;
        ArmDone later;
        std::size_t refusalAlso;
    };
    // The arming out for the system's word; answers to an earlier one are dropped.
    std::unique_ptr<PendingArm> pendingArm_;
    std::uint32_t abilitySerial_ = 0;
    // The system is being asked now: an answer given before it returns is
    // kept here for the caller rather than sent to later.
    bool asking_ = false;
    std::optional<ArmAnswer> answeredAtOnce_;
    bool sleepHeld_ = false;
    // The action the held block names.
    PowerAction heldFor_ = PowerAction::Shutdown;
    bool warningShown_ = false;
    // Answers that come in after this object is gone find it expired.
    std::shared_ptr<Countdown*> self_;
};

}  // namespace offtide
