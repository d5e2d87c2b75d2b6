// The windows' words: what the main window says of the countdown (to a
// screen reader, the displays' time in words; to the pointer resting on
// it, the tooltip), and a dialog field named by its label.
#pragma once

#include "countdown.h"

#include <optional>
#include <string>
#include <string_view>

namespace offtide {

// All that the window's words below are made of. Equal sources give equal
// words, so a front end compares these, a few numbers, on each tick, and
// builds the words only when they can have changed: once a minute at most
// while counting.
struct WordsSource {
    CountdownState state = CountdownState::Idle;
    int hours = 0;
    int minutes = 0;
    PowerAction choice = PowerAction::Shutdown;
    std::string endShown;
    int endDays = 0;
    // The last minute's warning is up: what is said is what comes.
    bool lastMinute = false;
    // A wait (Waiting, or Paused from it): what it waits for, and for quiet
    // and away the whole minutes still needed, rounded up.
    std::optional<TriggerKind> trigger;
    int triggerMinutes = 0;
    std::string program;
    int programCount = 0;
    bool otherUser = false;
    int toGoMinutes = 0;

    bool operator==(const WordsSource&) const = default;
};
WordsSource WordsSourceOf(const Countdown& countdown);

// "1 hour 29 minutes left", "Paused, 5 minutes left", "Waiting for the
// system", in the last minute what comes ("Restart in 1 minute") ... in
// words of hours and minutes only, so it changes at most
// once a minute while counting, and at each change of state.
std::string SpokenTimeLeft(const WordsSource& source);
std::string SpokenTimeLeft(const Countdown& countdown);

// What the countdown will do, as one sentence: "Restart at 23:40", "Shut
// down when ffmpeg has ended", "Restart after 15 quiet minutes: 11 to go".
// Empty where nothing is armed, or no end time is known.
std::string PlanSentence(const WordsSource& source);

// The main window's tooltip: while counting, the action and the clock time
// it comes at ("Restart at 23:40 — right-click for the menu"), or what it
// waits for ("Shut down when ffmpeg has ended — …"); paused, that
// it is paused (its end is not fixed then); otherwise where the commands
// are. It changes at arming, pause, resume and a new choice, never by a tick.
std::string WindowTooltip(const WordsSource& source);
std::string WindowTooltip(const Countdown& countdown);

// A caption as a screen reader says it: without the blanks before and
// after it that place it on the screen ("设定   " is "设定"), and a run of
// blanks inside it as one.
std::string AccessibleName(std::string_view caption);

// A label's caption as the name of the field it stands for: its
// accessible name without its colon ("   时:" is "时").
std::string FieldName(std::string_view labelCaption);

}  // namespace offtide
