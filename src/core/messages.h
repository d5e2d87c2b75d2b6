// The sentences the program puts in front of the user, built from the
// captions' texts, and the rules that keep outside text in them harmless.
#pragma once

#include "power.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace offtide {

// A message box: one sentence, and what a "details" part may add.
struct Message {
    std::string text;
    std::string details;
};

// The reason is kept to this many characters and lines in the sentence;
// the whole of it goes to the details. Every kind of line break counts:
// LF, CR LF (once), CR, VT, FF, NEL, U+2028 and U+2029.
inline constexpr std::size_t kReasonMaxChars = 300;
inline constexpr std::size_t kReasonMaxLines = 4;

// "Could not restart: Interactive authentication required." The reason is
// shortened with "…" when long, and a run of more than 40 characters
// without a blank gets a zero-width space so the line can break there. The
// error's name, and a shortened reason in full, go to the details. An empty
// reason ends the sentence after the verb. In both parts each line break is
// written "\n", and control characters, bidirectional controls and marks,
// and malformed UTF-8 are shown as "?", as by TerminalSafe.
Message FailureMessage(PowerAction action, const PowerResult& result);

// The last minute's notification. With a pause button the text only says
// what will happen; without one it also says how to stop it.
// It speaks of the time kWarningLeadSeconds ahead.
std::string WarningText(PowerAction action, bool hasPauseButton, std::int64_t secondsLeft = kWarningLeadSeconds);

// What "15 more minutes" adds to the time left.
inline constexpr std::int32_t kSnoozeMinutes = 15;

// "15 more minutes": the menu item and the notification's button, with
// the minutes the countdown adds.
std::string SnoozeCaption();

// A span of time as the warning says it: "1 minute", "5 minutes",
// "30 seconds".
std::string DurationText(int seconds);

std::string_view SleepBlockReason(PowerAction action);

// The reason a sleep fails with when the system says it cannot do it (the
// request is then not made): "This computer cannot sleep." Empty for the
// actions that end the session or the machine.
std::string_view UnavailableReason(PowerAction action);

// Outside text made fit for a terminal line: no control characters (C0,
// DEL, C1), no line breaks of any kind (U+2028 and U+2029 too), no
// bidirectional embeddings, overrides or isolates and no directional marks
// (U+200E, U+200F, U+061C), each shown as "?";
// at most maxChars characters, the rest cut with "…". Malformed UTF-8
// counts as a control character.
std::string TerminalSafe(std::string_view utf8, std::size_t maxChars);

// The line saying no sleep block could be had, with the system's error
// (its name and text) made terminal-safe: "the machine may still go to
// sleep: org.freedesktop.DBus.Error.AccessDenied Permission denied".
std::string SleepBlockFailure(std::string_view errorName, std::string_view reason);

}  // namespace offtide
