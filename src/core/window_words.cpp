#include "window_words.h"

#include "actions.h"
#include "captions.h"

namespace offtide {
namespace {

std::string Amount(int n, Text one, Text many)
{
    return Format(n == 1 ? one : many, {std::to_string(n)});
}

std::string HoursAndMinutes(const WordsSource& source)
{
    const int hours = source.hours, minutes = source.minutes;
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
std::string EndWhen(const WordsSource& source)
{
    const int days = source.endDays;
    if (days <= 0)
        return Format(kEndToday, {source.endShown});
    if (days == 1)
        return Format(kEndTomorrow, {source.endShown});
    return Format(kEndInDays, {source.endShown, std::to_string(days)});
}

}  // namespace

WordsSource WordsSourceOf(const Countdown& countdown)
{
    return {countdown.State(), countdown.Clock().Hours(), countdown.Clock().Minutes(),
            countdown.Choice(), countdown.EndShown(), countdown.EndDays()};
}

std::string SpokenTimeLeft(const Countdown& countdown)
{
    return SpokenTimeLeft(WordsSourceOf(countdown));
}

std::string WindowTooltip(const Countdown& countdown)
{
    return WindowTooltip(WordsSourceOf(countdown));
}

std::string SpokenTimeLeft(const WordsSource& source)
{
    switch (source.state) {
    case CountdownState::Idle:
        return std::string(kSpokenIdle);
    case CountdownState::Running:
        return Format(kSpokenLeft, {HoursAndMinutes(source)});
    case CountdownState::Paused:
        return Format(kSpokenPaused, {HoursAndMinutes(source)});
    case CountdownState::Requesting:
        return std::string(kSpokenWaiting);
    case CountdownState::Expired:
        break;
    }
    return std::string(kSpokenExpired);
}

std::string WindowTooltip(const WordsSource& source)
{
    switch (source.state) {
    case CountdownState::Running:
        if (source.endShown.empty())
            break;
        return Format(kTooltipWithState, {Format(Facts(source.choice).endsAt, {EndWhen(source)})});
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
