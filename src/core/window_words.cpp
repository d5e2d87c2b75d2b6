/*
 * Builds the sentences about a countdown from a WordsSource, a snapshot that WordsSourceOf takes
 * of it. WindowFollower compares such snapshots to decide whether the words must be built again,
 * so anything a sentence depends on has to be in the snapshot, or the window would keep showing
 * old words. The overloads that take a Countdown go through the same snapshot. PlanSentence serves
 * both the tooltip and the status line, and the last two functions tidy captions into names.
 */
#include "window_words.h"

#include "actions.h"
#include "captions.h"
#include "command_line.h"
#include "messages.h"

namespace offtide {
namespace {

// The singular is for exactly 1; callers leave out a part that is zero.
std::string Amount(int n, Text one, Text many)
{
    return Format(n == 1 ? one : many, {std::to_string(n)});
}

std::string HoursAndMinutes(const WordsSource& source)
{
    const int hours = source.hours, minutes = source.minutes;
    // At 0:00 neither part below would be added and the phrase would be empty.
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

// When a wait is over, in the action's sentence.
std::string WaitWhen(const WordsSource& source)
{
    // Reads the trigger unchecked, so it must be set before this is called.
    switch (*source.trigger) {
    case TriggerKind::After:
        // Asked before the count, so another user's process gets its own wording whatever
        // programCount says.
        if (source.otherUser)
            return Format(kWhenOthersEnded, {source.program});
        return Format(source.programCount > 1 ? kWhenAllEnded : kWhenEnded, {source.program});
    case TriggerKind::Quiet:
        if (source.triggerMinutes == 1)
            return std::string(kAfterQuietOne);
        return Format(kAfterQuiet, {std::to_string(source.triggerMinutes)});
    case TriggerKind::Away:
        break;
    }
    if (source.triggerMinutes == 1)
        return std::string(kAfterAwayOne);
    return Format(kAfterAway, {std::to_string(source.triggerMinutes)});
}

std::string WaitSentence(const WordsSource& source)
{
    std::string sentence = Format(Facts(source.choice).endsAt, {WaitWhen(source)});
    // Nobody can tell when a program will end, so only the quiet and away waits add the minutes to
    // go.
    if (*source.trigger == TriggerKind::After)
        return sentence;
    return Format(kToGo, {sentence, std::to_string(source.toGoMinutes)});
}

}  // namespace

// Seconds are left out on purpose: two snapshots a tick apart compare equal until a minute, the
// state or another field changes.
WordsSource WordsSourceOf(const Countdown& countdown)
{
    WordsSource source;
    source.state = countdown.State();
    source.hours = countdown.Clock().Hours();
    source.minutes = countdown.Clock().Minutes();
    source.choice = countdown.Choice();
    source.endShown = countdown.EndShown();
    source.endDays = countdown.EndDays();
    source.lastMinute = countdown.WarningShown();
    // Without a trigger the wait's fields keep their defaults, and source.trigger stays empty to
    // say so.
    if (const auto& trigger = countdown.Trigger()) {
        source.trigger = trigger->kind;
        source.triggerMinutes = trigger->minutes;
        const WatchStart& watched = countdown.Watched();
        // A name from the system is outside text: kept to one safe line.
        source.program = TerminalSafe(watched.name.empty() ? trigger->name : watched.name, kEchoMaxChars);
        source.programCount = watched.count;
        source.otherUser = watched.otherUser;
        // Rounded up, so a wait still counting never reads as 0 minutes: 61 seconds give 2, 60 and
        // 1 both give 1, and only 0 gives 0.
        source.toGoMinutes = (countdown.SecondsLeft() + 59) / 60;
    }
    return source;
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
        // In the last minute the action itself is announced rather than the time left. minutes is
        // 1 only while the clock still shows a full minute, then 0.
        if (source.lastMinute)
            return Format(Facts(source.choice).endsAt,
                          {source.minutes == 1 ? kSpokenInOneMinute : kSpokenInUnderAMinute});
        return Format(kSpokenLeft, {HoursAndMinutes(source)});
    case CountdownState::Waiting:
        return WaitSentence(source);
    case CountdownState::Paused:
        if (source.trigger)
            return Format(kSpokenPausedWait, {WaitSentence(source)});
        return Format(kSpokenPaused, {HoursAndMinutes(source)});
    case CountdownState::Requesting:
        return std::string(kSpokenWaiting);
    case CountdownState::Expired:
        break;
    }
    return std::string(kSpokenExpired);
}

std::string PlanSentence(const WordsSource& source)
{
    // Tested before the end time, so a paused wait still has a plan. A paused countdown to a time
    // has none, and callers must be ready for the empty string.
    if (source.trigger && (source.state == CountdownState::Waiting || source.state == CountdownState::Paused))
        return WaitSentence(source);
    if (source.state == CountdownState::Running && !source.endShown.empty())
        return Format(Facts(source.choice).endsAt, {EndWhen(source)});
    return {};
}

std::string WindowTooltip(const WordsSource& source)
{
    switch (source.state) {
    case CountdownState::Running:
    case CountdownState::Waiting:
        if (const std::string plan = PlanSentence(source); !plan.empty())
            return Format(kTooltipWithState, {plan});
        // Reached when the plan is empty; the general tooltip is used then.
        break;
    case CountdownState::Paused:
        return Format(kTooltipWithState, {kTooltipPaused});
    case CountdownState::Idle:
    case CountdownState::Requesting:
    case CountdownState::Expired:
        break;
    }
    return std::string(kMainWindowTooltip);
}

// Drops blanks at the start and end and makes each run of them one: "  Set   time " becomes "Set
// time". Only the space character counts as a blank.
std::string AccessibleName(std::string_view caption)
{
    std::string name;
    for (const char c : caption) {
        if (c != ' ')
            name += c;
        else if (!name.empty() && name.back() != ' ')
            name += ' ';
    }
    // Runs are already down to one blank, so a single pop is enough.
    if (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string FieldName(std::string_view labelCaption)
{
    // With the blanks tidied first, the colon is the last character even if blanks followed it,
    // and at most one blank is left before it: "  Hours  : " goes to "Hours :", "Hours " and
    // "Hours".
    std::string name = AccessibleName(labelCaption);
    if (name.ends_with(':'))
        name.pop_back();
    // "Hours :" as well as "Hours:".
    if (name.ends_with(' '))
        name.pop_back();
    return name;
}

}  // namespace offtide
