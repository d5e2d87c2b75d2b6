#include "countdown.h"

#include "actions.h"
#include "read_number.h"
#include "trigger_rules.h"

#include <algorithm>
#include <utility>

namespace offtide {

namespace {

// An event later than this after the moment to act is no busy machine's
// late one: the countdown was stopped across its end, and the user saw
// nothing of what is coming.
constexpr std::int64_t kLateEventSeconds = 5;

}  // namespace

TimeCheck CheckTime(std::int32_t hours, std::int32_t minutes)
{
    if (hours < 0 || minutes < 0)
        return TimeCheck::OutOfRange;
    if (hours == 0 && minutes == 0)
        return TimeCheck::BothZero;
    const std::int64_t total = std::int64_t(hours) * 60 + minutes;
    return total <= kMaxTotalMinutes ? TimeCheck::Valid : TimeCheck::OutOfRange;
}

Countdown::Countdown(PowerControl& power, SleepBlock* sleep, Warning* warning)
    : power_(power),
      sleep_(sleep),
      warning_(warning),
      // Not make_shared: built without RTTI (the Windows program), its
      // control block finds its deleter through libstdc++'s shared_ptr.o,
      // which brings a pool of mutexes with it.
      self_(new Countdown*(this))
{
}

Countdown::~Countdown()
{
    StopWait();
    // Ending the program ends the block and the warning with it.
    if (sleepHeld_ && sleep_)
        sleep_->Release();
    if (warningShown_ && warning_)
        warning_->Withdraw();
}

std::optional<ArmAnswer> Countdown::Begin(const CountdownRequest& request, ArmDone later, std::size_t refusalAlso)
{
    DropPendingArm();
    StopWait();
    secondsLeft_ = 0;
    SetState(CountdownState::Idle);
    return Apply(request, std::move(later), refusalAlso);
}

std::optional<ArmAnswer> Countdown::Apply(const CountdownRequest& request, ArmDone later, std::size_t refusalAlso)
{
    if (!request.trigger && !request.minutes) {
        // A keyword alone is a new choice: a warning that is up names it.
        if (request.choice)
            SetChoice(*request.choice);
        return ArmAnswer{};
    }
    // The newest arming is the one wanted.
    DropPendingArm();
    const PowerAction action = request.choice.value_or(choice_);
    // Shutting down, restarting and logging off are not asked about: the
    // system's own answer at the end is the first word on them.
    if (Facts(action).afterwards != Afterwards::Wakes)
        return ArmNow(request, refusalAlso);
    pendingArm_.reset(new PendingArm{request, std::move(later), refusalAlso});
    const std::uint32_t serial = ++abilitySerial_;
    std::weak_ptr<Countdown*> self = self_;
    asking_ = true;
    power_.AskAbility(action, [self, serial, action](Ability ability) {
        if (const auto alive = self.lock())
            (*alive)->AbilityAnswered(serial, action, ability);
    });
    asking_ = false;
    return std::exchange(answeredAtOnce_, std::nullopt);
}

bool Countdown::Begin(const CountdownRequest& request, std::string* refusal, WordsIn refusalAlso)
{
    return ArmedAtOnce(Begin(request, ArmDone(), refusalAlso.words ? refusalAlso.language : kLanguageCount), refusal,
                       refusalAlso.words);
}

bool Countdown::Apply(const CountdownRequest& request, std::string* refusal, WordsIn refusalAlso)
{
    return ArmedAtOnce(Apply(request, ArmDone(), refusalAlso.words ? refusalAlso.language : kLanguageCount), refusal,
                       refusalAlso.words);
}

bool Countdown::ArmedAtOnce(const std::optional<ArmAnswer>& answer, std::string* refusal, std::string* refusalAlso)
{
    if (answer && refusal && !answer->refusal.empty())
        *refusal = answer->refusal;
    if (answer && refusalAlso && !answer->refusalAlso.empty())
        *refusalAlso = answer->refusalAlso;
    return answer && answer->armed;
}

ArmAnswer Countdown::ArmNow(const CountdownRequest& request, std::size_t refusalAlso)
{
    // The arming names its choice, if it has one; a wait that cannot begin
    // leaves everything as it was, the choice included.
    const PowerAction before = choice_;
    if (request.choice)
        choice_ = *request.choice;
    ArmAnswer answer;
    if (request.trigger)
        answer.armed = StartTrigger(*request.trigger, &answer.refusal,
                                    {refusalAlso, refusalAlso < kLanguageCount ? &answer.refusalAlso : nullptr});
    else
        answer.armed = Arm(0, *request.minutes, request.countedFrom ? request.countedFrom : ReadClock());
    if (!answer.armed)
        choice_ = before;
    return answer;
}

void Countdown::AbilityAnswered(std::uint32_t serial, PowerAction action, Ability ability)
{
    if (serial != abilitySerial_ || !pendingArm_)
        return;
    const std::unique_ptr<PendingArm> pending = std::move(pendingArm_);
    // Unknown arms: a system that did not answer now may at the end, and
    // the request's own check then says what became of it.
    const auto cannot = [&] {
        ArmAnswer answer{false, std::string(UnavailableReason(action)), {}};
        if (pending->refusalAlso < kLanguageCount) {
            const SpeakingIn in(pending->refusalAlso);
            answer.refusalAlso = UnavailableReason(action);
        }
        return answer;
    };
    const ArmAnswer armed = ability == Ability::Cannot ? cannot() : ArmNow(pending->request, pending->refusalAlso);
    if (asking_) {
        answeredAtOnce_ = armed;
        return;
    }
    if (armed.armed && observer_)
        observer_->CountdownChanged();
    if (pending->later)
        pending->later(armed);
}

void Countdown::DropPendingArm()
{
    ++abilitySerial_;
    if (const std::unique_ptr<PendingArm> pending = std::move(pendingArm_); pending && pending->later)
        pending->later({});
}

ConfirmOutcome Countdown::Confirm(const CountdownRequest& request, std::string* refusal, ArmDone later)
{
    const std::optional<ArmAnswer> answer = Apply(request, std::move(later));
    if (!answer)
        return ConfirmOutcome::Checking;
    return ArmedAtOnce(answer, refusal, nullptr) ? ConfirmOutcome::Armed : ConfirmOutcome::Rejected;
}

bool Countdown::StartCountdown(std::int32_t hours, std::int32_t minutes)
{
    return Arm(hours, minutes, ReadClock());
}

std::optional<LocalTime> Countdown::ReadClock() const
{
    if (!clock_)
        return std::nullopt;
    return clock_->Now();
}

void Countdown::FixEnd(const std::optional<LocalTime>& now)
{
    // The time left runs out then; the request follows at the next event.
    endShown_ = now && clock_ ? clock_->Show(ClockAfter(*clock_, *now, SecondsLeft())) : std::string();
    endDays_ = now && clock_ ? DaysAfter(*clock_, *now, SecondsLeft()) : 0;
}

bool Countdown::Arm(std::int32_t hours, std::int32_t minutes, const std::optional<LocalTime>& now)
{
    if (CheckTime(hours, minutes) != TimeCheck::Valid)
        return false;
    StopWait();
    const std::int32_t total = hours * 60 + minutes;  // checked: fits
    secondsLeft_ = total * 60;
    FreshSecond();
    // A new arming has a last minute of its own.
    if (warningShown_ && warning_)
        warning_->Withdraw();
    warningShown_ = false;
    SetState(CountdownState::Running);
    FixEnd(now);
    return true;
}

void Countdown::FreshSecond()
{
    ++timerPhase_;
    countFrom_ = bootClock_ ? bootClock_->Milliseconds() : 0;
    counted_ = 0;
}

std::int64_t Countdown::SecondsPassed()
{
    if (!bootClock_)
        return 1;
    const std::int64_t now = bootClock_->Milliseconds();
    const std::int64_t since = now - countFrom_;
    // To the nearest second: an event a little early or late is still its
    // own second, and the next one does not make up for it twice.
    const std::int64_t counted = since < 0 ? -1 : since / 1000 + (since % 1000 >= 500 ? 1 : 0);
    if (counted < counted_) {
        // A clock that went back tells nothing of the time passed: the
        // event is its second, and the count goes on from this reading.
        countFrom_ = now;
        counted_ = 0;
        return 1;
    }
    const std::int64_t passed = counted - counted_;
    counted_ = counted;
    return passed;
}

TickOutcome Countdown::Tick()
{
    // Only a running countdown counts; a timer event that was already queued
    // when the countdown paused must not take a second off.
    if (state_ == CountdownState::Waiting && TimerEnabled()) {
        const std::int64_t passed = SecondsPassed();
        if (passed == 0)
            return TickOutcome::Nothing;
        secondsLeft_ -= static_cast<std::int32_t>(std::min<std::int64_t>(passed, secondsLeft_));
        // A stopped program's seconds are judged at once.
        secondsToProbe_ = static_cast<int>(std::max<std::int64_t>(secondsToProbe_ - passed, 0));
        if (secondsToProbe_ == 0 || secondsLeft_ == 0)
            Probe();
        return TickOutcome::Stepped;
    }
    if (state_ != CountdownState::Running)
        return TickOutcome::Nothing;
    const std::int64_t passed = SecondsPassed();
    // The moment to act is the event after the one that reached zero.
    if (passed - secondsLeft_ - 1 > kLateEventSeconds) {
        // Woken past the end: acting at once would come without a warning.
        if (warningShown_ && warning_)
            warning_->Withdraw();
        warningShown_ = false;
        StartLastMinute();
        return TickOutcome::Stepped;
    }
    if (passed == 0)
        return TickOutcome::Nothing;
    if (secondsLeft_ != 0) {
        secondsLeft_ -= static_cast<std::int32_t>(std::min<std::int64_t>(passed, secondsLeft_));
        UpdateWarning();
        // Reaching zero is not expiry yet: that is the next event.
        return TickOutcome::Stepped;
    }
    FireAction();
    return TickOutcome::Fired;
}

void Countdown::FireAction()
{
    const PowerAction action = choice_;
    requested_ = action;
    SetState(CountdownState::Requesting);
    const std::uint32_t serial = ++requestSerial_;
    std::weak_ptr<Countdown*> self = self_;
    power_.PowerRequest(action, [self, serial, action](PowerResult result) {
        if (const auto alive = self.lock())
            (*alive)->RequestFinished(serial, action, result);
    });
}

void Countdown::RequestFinished(std::uint32_t serial, PowerAction action, const PowerResult& result)
{
    // Only the latest request's answer ends the waiting; an earlier one that
    // comes in after a re-arming leaves the new countdown alone. A success
    // changes nothing else: the system is on its way. Nor does a cancel: it
    // was the user's own decision, made in the system's dialog, and is no
    // failure to tell them about.
    if (serial == requestSerial_ && state_ == CountdownState::Requesting) {
        SetState(CountdownState::Expired);
        if (observer_)
            observer_->CountdownChanged();
    }
    if (result.outcome == PowerOutcome::Failed && observer_)
        observer_->ShowFailure(FailureMessage(action, result));
}

void Countdown::PauseToggle()
{
    switch (state_) {
    case CountdownState::Paused:
        // Resuming starts a fresh second; the time the pause took is not
        // counted, and the end is now plus the time left.
        FreshSecond();
        if (trigger_) {
            if (programsEnded_)
                StartLastMinute();
            else
                BeginWait();
            break;
        }
        SetState(CountdownState::Running);
        FixEnd(ReadClock());
        break;
    case CountdownState::Running:
    case CountdownState::Waiting:
    case CountdownState::Expired:
        SetState(CountdownState::Paused);
        break;
    case CountdownState::Idle:
    case CountdownState::Requesting:
        break;  // greyed
    }
}

void Countdown::SetChoice(PowerAction action)
{
    const bool changed = action != choice_;
    choice_ = action;
    if (changed && warningShown_ && warning_)
        warning_->Show(action, SecondsLeft());
    FollowSleepBlock();
    if (changed && observer_)
        observer_->ChoiceChanged();
}

void Countdown::Pause()
{
    if (state_ == CountdownState::Running || state_ == CountdownState::Waiting)
        SetState(CountdownState::Paused);
}

bool Countdown::Snooze()
{
    if (!SnoozeEnabled())
        return false;
    // Both at most 99:59 00: the sum fits.
    secondsLeft_ = std::min(secondsLeft_ + kSnoozeMinutes * 60, kMaxTotalMinutes * 60);
    // The timer keeps its rhythm: the seconds go on as they were. The end
    // moves with the time left; a paused one has none to show until resumed.
    UpdateWarning();
    if (state_ == CountdownState::Running)
        FixEnd(ReadClock());
    return true;
}

ConfirmOutcome Countdown::ConfirmTime(std::string_view hoursText, std::string_view minutesText,
                                     std::string* refusal, ArmDone later)
{
    const std::int32_t hours = ReadNumber(hoursText);
    const std::int32_t minutes = ReadNumber(minutesText);
    switch (CheckTime(hours, minutes)) {
    case TimeCheck::OutOfRange:
        if (refusal)
            *refusal = std::string(kRangeMessage);
        return ConfirmOutcome::Rejected;
    case TimeCheck::BothZero:
        return ConfirmOutcome::Unchanged;
    case TimeCheck::Valid:
        break;
    }
    CountdownRequest request;
    request.minutes = hours * 60 + minutes;  // checked: fits
    return Confirm(request, refusal, std::move(later));
}

void Countdown::SetState(CountdownState state)
{
    state_ = state;
    // Only a running countdown has a fixed end; its callers set it.
    endShown_.clear();
    endDays_ = 0;
    // Awake while counting and while the request waits for its answer,
    // except for a sleep: the block is given back before it is asked for,
    // or it would hold off the very sleep it asks for.
    FollowSleepBlock();
    UpdateWarning();
}

void Countdown::FollowSleepBlock()
{
    const bool wanted =
        state_ == CountdownState::Running || state_ == CountdownState::Waiting ||
        (state_ == CountdownState::Requesting && Facts(requested_).afterwards == Afterwards::Ends);
    // What comes: the request out, else the choice.
    const PowerAction comes = state_ == CountdownState::Requesting ? requested_ : choice_;
    // Held for another action (re-armed, or another choice): the system's
    // list of blockers says what comes now.
    if (sleep_ && sleepHeld_ && wanted && heldFor_ != comes) {
        sleep_->Release();
        sleepHeld_ = false;
    }
    if (sleep_ && wanted != sleepHeld_) {
        if (wanted)
            sleep_->Hold(SleepBlockReason(comes));
        else
            sleep_->Release();
    }
    sleepHeld_ = wanted;
    heldFor_ = comes;
}

void Countdown::UpdateWarning()
{
    // Up while the countdown runs with a minute or less left, and only then.
    // Every stop withdraws it, so going on again inside the last minute (a
    // resume is a fresh decision to let it happen) warns again.
    const bool wanted = state_ == CountdownState::Running && SecondsLeft() <= kWarningLeadSeconds;
    if (wanted == warningShown_)
        return;
    warningShown_ = wanted;
    if (!warning_)
        return;
    if (wanted)
        warning_->Show(choice_, SecondsLeft());
    else
        warning_->Withdraw();
}

}  // namespace offtide

namespace offtide {

bool Countdown::StartTrigger(const TriggerRequest& request, std::string* refusal, WordsIn refusalAlso)
{
    const auto refuse = [refusal, refusalAlso](const auto& why) {
        if (refusal)
            *refusal = why();
        if (refusalAlso.words) {
            const SpeakingIn in(refusalAlso.language);
            *refusalAlso.words = why();
        }
        return false;
    };
    switch (request.kind) {
    case TriggerKind::After: {
        if (!ports_.programs)
            return refuse([&] { return WatchRefusal(request, {WatchStart::Found::CannotWatch, {}, 0, false, {}}); });
        // A watch that finds nothing leaves the one that is on as it was.
        WatchStart start = request.pid > 0 ? ports_.programs->WatchPid(request.pid, *this)
                                           : ports_.programs->WatchName(request.name, *this);
        if (start.found != WatchStart::Found::Watching)
            return refuse([&] { return WatchRefusal(request, start); });
        watched_ = std::move(start);
        if (!request.name.empty())
            lastProgram_ = request.name;
        break;
    }
    case TriggerKind::Quiet:
    case TriggerKind::Away:
        if (request.minutes < 1 || request.minutes > kMaxTriggerMinutes)
            return refuse([] { return std::string(kRangeMessage); });
        if (request.kind == TriggerKind::Quiet ? !ports_.activity : !ports_.idle)
            return refuse([] { return std::string(kNoIdleService); });
        // Whatever was watched before is over.
        if (ports_.programs && WaitsForProgram())
            ports_.programs->Stop();
        watched_ = {};
        break;
    }
    trigger_ = request;
    // A new arming has a last minute of its own.
    if (warningShown_ && warning_)
        warning_->Withdraw();
    warningShown_ = false;
    FreshSecond();
    BeginWait();
    return true;
}

void Countdown::BeginWait()
{
    programsEnded_ = false;
    ++waitSerial_;
    idleAsked_ = false;
    lastSample_.reset();
    secondsLeft_ = trigger_->kind == TriggerKind::After ? 0 : trigger_->minutes * 60;
    SetState(CountdownState::Waiting);
    // The quiet time is judged from here; the idle time is the desktop's
    // and asked at once.
    if (trigger_->kind == TriggerKind::Quiet)
        lastSample_ = ports_.activity->Read();
    secondsToProbe_ = trigger_->kind == TriggerKind::Quiet ? kQuietSampleSeconds : kAwaySampleSeconds;
    if (trigger_->kind == TriggerKind::Away)
        Probe();
}

void Countdown::StopWait()
{
    if (WaitsForProgram() && ports_.programs)
        ports_.programs->Stop();
    ++waitSerial_;
    idleAsked_ = false;
    trigger_.reset();
    watched_ = {};
    programsEnded_ = false;
}

void Countdown::Probe()
{
    if (!trigger_)
        return;
    if (trigger_->kind == TriggerKind::Quiet) {
        secondsToProbe_ = kQuietSampleSeconds;
        const ActivitySample now = ports_.activity->Read();
        const Activity activity = lastSample_ ? JudgeActivity(*lastSample_, now) : Activity::Gap;
        lastSample_ = now;
        if (activity != Activity::Quiet)
            secondsLeft_ = trigger_->minutes * 60;  // from the start again
        else if (secondsLeft_ == 0)
            StartLastMinute();
        return;
    }
    secondsToProbe_ = kAwaySampleSeconds;
    if (idleAsked_)
        return;
    idleAsked_ = true;
    const std::uint32_t serial = waitSerial_;
    std::weak_ptr<Countdown*> self = self_;
    ports_.idle->Query([self, serial](IdleReading reading) {
        if (const auto alive = self.lock())
            (*alive)->IdleAnswered(serial, reading);
    });
}

void Countdown::IdleAnswered(std::uint32_t serial, const IdleReading& reading)
{
    if (serial != waitSerial_ || state_ != CountdownState::Waiting)
        return;
    idleAsked_ = false;
    if (!reading.known) {
        WaitFailed({Format(kWaitFailed, {kNoIdleService}), reading.reason});
        return;
    }
    const std::int64_t neededMs = std::int64_t(trigger_->minutes) * 60 * 1000;
    const std::int64_t idleMs = std::max<std::int64_t>(reading.idleMs, 0);
    if (idleMs >= neededMs) {
        StartLastMinute();
    } else {
        // Whole seconds still needed, rounded up: never over before it is.
        secondsLeft_ = static_cast<std::int32_t>((neededMs - idleMs + 999) / 1000);
    }
    if (observer_)
        observer_->CountdownChanged();
}

void Countdown::ProgramsEnded()
{
    if (!WaitsForProgram())
        return;
    if (state_ == CountdownState::Paused) {
        programsEnded_ = true;
        return;
    }
    if (state_ != CountdownState::Waiting)
        return;
    StartLastMinute();
    if (observer_)
        observer_->CountdownChanged();
}

void Countdown::ProgramWatchFailed(std::string reason)
{
    if (!WaitsForProgram())
        return;
    WaitFailed({Format(kWaitFailed, {TerminalSafe(reason, kReasonMaxChars)}), {}});
}

void Countdown::WaitFailed(const Message& message)
{
    // Never left counting towards something nobody watches.
    StopWait();
    secondsLeft_ = 0;
    SetState(CountdownState::Idle);
    if (observer_) {
        observer_->CountdownChanged();
        observer_->ShowFailure(message);
    }
}

void Countdown::StartLastMinute()
{
    StopWait();
    secondsLeft_ = kWarningLeadSeconds;
    FreshSecond();
    SetState(CountdownState::Running);
    FixEnd(ReadClock());
}

void Countdown::Cancel()
{
    DropPendingArm();
    StopWait();
    secondsLeft_ = 0;
    SetState(CountdownState::Idle);
}

std::vector<std::string> Countdown::ProgramChoicesNow() const
{
    if (!ports_.programs)
        return {};
    return ProgramChoices(ports_.programs->RunningNames(), lastProgram_);
}

ConfirmOutcome Countdown::ConfirmTrigger(TriggerKind kind, std::string_view text, std::string* refusal,
                                        ArmDone later)
{
    ReadTrigger read = ReadTriggerValue(kind, text);
    if (!read.request) {
        if (refusal)
            *refusal = std::move(read.refusal);
        return ConfirmOutcome::Rejected;
    }
    CountdownRequest request;
    request.trigger = std::move(read.request);
    return Confirm(request, refusal, std::move(later));
}

}  // namespace offtide
