#include "countdown.h"

#include "read_number.h"

namespace offtide {
namespace {

// Arguments end up on a terminal; keep control characters out of it.
std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text)
        out.push_back((static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c);
    return out;
}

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

StartupOutcome Countdown::FormCreate(const std::vector<std::string>& args, bool infoOptions)
{
    leftHours_ = leftMinutes_ = leftSeconds_ = 0;
    actionWord_.clear();
    argHours_ = argMinutes_ = 0;
    timerEnabled_ = false;
    pauseEnabled_ = false;
    pauseChecked_ = false;

    StartupOutcome outcome;
    if (infoOptions) {
        if (const auto info = InfoOption(args); info != StartupOutcome::Kind::Idle)
            return {info, {}};
    }
    if (args.size() != 3) {
        if (!args.empty())
            outcome.diagnostic = "expected an action, hours and minutes, got " +
                                 std::to_string(args.size()) + " argument" +
                                 (args.size() == 1 ? "" : "s") + " (see --help)";
        return outcome;
    }

    actionWord_ = args[0];
    argHours_ = ReadNumber(args[1]);
    argMinutes_ = ReadNumber(args[2]);

    if (const auto action = ActionForKeyword(actionWord_)) {
        // The keyword preselects the dialog's choice, so at expiry there is
        // one request, for whatever is checked then.
        choice_ = *action;
        switch (CheckTime(argHours_, argMinutes_)) {
        case TimeCheck::Valid:
            StartCountdown(argHours_, argMinutes_);
            outcome.kind = StartupOutcome::Kind::Armed;
            break;
        case TimeCheck::BothZero:
            break;
        case TimeCheck::OutOfRange:
            outcome.diagnostic = std::string(kRangeMessage);
            break;
        }
    } else {
        outcome.diagnostic = "unknown action \"" + Printable(actionWord_) +
                             "\": use shut, reboot, power or log";
    }
    ShowRemaining();
    return outcome;
}

bool Countdown::StartCountdown(std::int32_t hours, std::int32_t minutes)
{
    if (CheckTime(hours, minutes) != TimeCheck::Valid)
        return false;
    const std::int32_t total = hours * 60 + minutes;  // checked: fits
    leftHours_ = total / 60;
    leftMinutes_ = total % 60;
    timerEnabled_ = true;
    pauseEnabled_ = true;
    pauseChecked_ = false;
    leftSeconds_ = 0;
    return true;
}

TickOutcome Countdown::Tick()
{
    // Only a running countdown counts; a timer event that was already queued
    // when the countdown paused must not take a second off.
    if (!timerEnabled_)
        return {};
    if (leftHours_ != 0 || leftMinutes_ != 0 || leftSeconds_ != 0) {
        if (--leftSeconds_ == -1) {
            leftSeconds_ = 59;
            --leftMinutes_;
        }
        if (leftMinutes_ == -1) {
            --leftHours_;
            leftMinutes_ = 59;
        }
        ShowRemaining();
        // Reaching zero is not expiry yet: that is the next event.
        return {TickOutcome::Kind::Stepped, {}, {}, {}};
    }
    return FireAction();
}

TickOutcome Countdown::FireAction()
{
    timerEnabled_ = false;
    TickOutcome outcome;
    outcome.kind = TickOutcome::Kind::Fired;
    outcome.action = choice_;
    outcome.result = power_.PowerRequest(choice_);
    if (!outcome.result.ok)
        outcome.failureMessage = FailureMessage(choice_, outcome.result.reason);
    return outcome;
}

void Countdown::PauseToggle()
{
    if (!pauseEnabled_)
        return;
    if (pauseChecked_) {
        pauseChecked_ = false;
        timerEnabled_ = true;
    } else {
        pauseChecked_ = true;
        timerEnabled_ = false;
    }
}

ConfirmOutcome Countdown::ConfirmTime(std::string_view hoursText, std::string_view minutesText)
{
    const std::int32_t hours = ReadNumber(hoursText);
    const std::int32_t minutes = ReadNumber(minutesText);
    switch (CheckTime(hours, minutes)) {
    case TimeCheck::OutOfRange:
        return ConfirmOutcome::Rejected;
    case TimeCheck::BothZero:
        ShowRemaining();
        return ConfirmOutcome::Unchanged;
    case TimeCheck::Valid:
        break;
    }
    StartCountdown(hours, minutes);
    ShowRemaining();
    return ConfirmOutcome::Armed;
}

void Countdown::ShowRemaining()
{
    clock_.SetHours(leftHours_);
    clock_.SetMinutes(leftMinutes_);
    num_.SetValue(leftSeconds_);
}

CountdownState Countdown::State() const
{
    if (timerEnabled_)
        return CountdownState::Running;
    if (pauseChecked_)
        return CountdownState::Paused;
    return pauseEnabled_ ? CountdownState::Expired : CountdownState::Idle;
}

StartupOutcome::Kind InfoOption(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args[0] == "--help")
        return StartupOutcome::Kind::ShowHelp;
    if (args.size() == 1 && args[0] == "--version")
        return StartupOutcome::Kind::ShowVersion;
    return StartupOutcome::Kind::Idle;
}

std::string UsageText()
{
    return "Usage: offtide [ACTION HOURS MINUTES]\n"
           "Counts down HOURS:MINUTES (0:01 to 99:59), then asks the system to act once.\n"
           "ACTION is one of:\n"
           "  shut     shut down\n"
           "  reboot   restart\n"
           "  power    shut down and power off\n"
           "  log      log off\n"
           "Without arguments the countdown is set from the window's menu.\n"
           "  --help     show this text\n"
           "  --version  show the version\n";
}

}  // namespace offtide
