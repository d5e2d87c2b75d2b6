#include "spoken.h"

#include "actions.h"
#include "captions.h"

namespace offtide {
namespace {

std::string Amount(int n, Text one, Text many)
{
    return Format(n == 1 ? one : many, {std::to_string(n)});
}

std::string HoursAndMinutes(const ClockDisplay& clock)
{
    const int hours = clock.Hours(), minutes = clock.Minutes();
    if (hours == 0 && minutes == 0)
        return std::string(kSpokenUnderAMinute);
    std::string text;
    if (hours > 0)
        text = Amount(hours, kOneHour, kHours);
    if (minutes > 0) {
        if (!text.empty())
            text += ' ';
        text += Amount(minutes, kOneMinute, kMinutes);
    }
    return text;
}

// The clock time alone would read as today's: a countdown past midnight
// says which day.
std::string EndWhen(const Countdown& countdown)
{
    const int days = countdown.EndDays();
    if (days <= 0)
        return Format(kEndToday, {countdown.EndShown()});
    if (days == 1)
        return Format(kEndTomorrow, {countdown.EndShown()});
    return Format(kEndInDays, {countdown.EndShown(), std::to_string(days)});
}

}  // namespace

std::string SpokenTimeLeft(const Countdown& countdown)
{
    switch (countdown.State()) {
    case CountdownState::Idle:
        return std::string(kSpokenIdle);
    case CountdownState::Running:
        return Format(kSpokenLeft, { HoursAndMinutes(countdown.Clock())});
    case CountdownState::Paused:
        return Format(kSpokenPaused, { HoursAndMinutes(countdown.Clock())});
    case CountdownState::Requesting:
        return std::string(kSpokenWaiting);
    case CountdownState::Expired:
        break;
    }
    return std::string(kSpokenExpired);
}

std::string WindowTooltip(const Countdown& countdown)
{
    switch (countdown.State()) {
    case CountdownState::Running:
        if (countdown.EndShown().empty())
            break;
        return Format(kTooltipWithState, {Format(Facts(countdown.Choice()).endsAt, {EndWhen(countdown)})});
    case CountdownState::Paused:
        return Format(kTooltipWithState, {kTooltipPaused});
    case CountdownState::Idle:
    case CountdownState::Requesting:
    case CountdownState::Expired:
        break;
    }
    return std::string(kMainWindowTooltip);
}

std::string FieldName(std::string_view labelCaption)
{
    const std::size_t first = labelCaption.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::string_view name = labelCaption.substr(first);
    if (name.ends_with(':'))
        name.remove_suffix(1);
    // "Hours :" as well as "Hours:".
    while (name.ends_with(' '))
        name.remove_suffix(1);
    return std::string(name);
}

}  // namespace offtide
