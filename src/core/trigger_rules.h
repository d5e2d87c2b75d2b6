// The rules of the waits other than a time (triggers.h names them): the
// command line's trigger words, when a computer counts as quiet, what a
// wait that cannot begin is told, and the dialog's list of programs.
#pragma once

#include "table_check.h"
#include "triggers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

// The command line's word for each trigger: "offtide shut after ffmpeg".
struct TriggerWord {
    TriggerKind kind;
    std::string_view word;
};
inline constexpr std::array<TriggerWord, 3> kTriggerWords{{
    {TriggerKind::After, "after"},
    {TriggerKind::Quiet, "quiet"},
    {TriggerKind::Away, "away"},
}};
static_assert(CompleteTable(kTriggerWords, &TriggerWord::kind, &TriggerWord::word),
              "one word per TriggerKind, in its order");

// Matched exactly, as the action keywords are.
std::optional<TriggerKind> TriggerForWord(std::string_view word);

// What follows a trigger word, read into a request, or why it cannot be
// one: "after 0", "quiet 6000". A word of digits alone is a process id;
// anything else after "after" is a program's name.
struct ReadTrigger {
    std::optional<TriggerRequest> request;
    std::string refusal;
};
ReadTrigger ReadTriggerValue(TriggerKind kind, std::string_view value);

// When the computer counts as quiet: between two samples, less than half
// of one core busy, less than 512 KiB a second read and written on the
// disks and less than 32 KiB a second in and out on the network. What a
// machine cannot read is left out. The README gives the same figures.
inline constexpr std::uint64_t kQuietMaxBusyPermilleOfACore = 500;
inline constexpr std::uint64_t kQuietMaxDiskBytesPerSecond = 512 * 1024;
inline constexpr std::uint64_t kQuietMaxNetBytesPerSecond = 32 * 1024;
// The activity is read this often while a "quiet" wait counts, and once
// more as it runs out, so every second of it is judged.
inline constexpr int kQuietSampleSeconds = 10;
// How often a "away" wait asks the desktop for the idle time.
inline constexpr int kAwaySampleSeconds = 5;
// Samples further apart than this (the machine slept, the program was
// stopped) say nothing of the time between: the quiet time begins again.
inline constexpr std::int64_t kQuietMaxGapMs = 3 * kQuietSampleSeconds * 1000;

enum class Activity {
    Quiet,  // everything stayed low between the two samples
    Busy,   // something did not
    Gap,    // the samples are too far apart (or out of order) to say
};
Activity JudgeActivity(const ActivitySample& before, const ActivitySample& now);

// Why a watch did not begin, in a sentence for the user; empty when it did.
std::string WatchRefusal(const TriggerRequest& request, const WatchStart& start);

// The dialog's list: the running programs' names, each once, sorted, with
// the one chosen last on top where it still runs.
std::vector<std::string> ProgramChoices(std::vector<std::string> running, std::string_view chosenLast);

// The set-time dialog's field for an armed wait, opened again: the text
// that ReadTriggerValue reads back as the same request.
std::string TriggerValueText(const TriggerRequest& request);

// Whether the set-time dialog, as it opens, shows the armed wait on its
// row: one armed since the dialog last showed or armed one (a command
// line's). The wait it shows already leaves the dialog as it was left.
bool DialogShowsWait(const std::optional<TriggerRequest>& armed, const std::optional<TriggerRequest>& shownLast);

// The minutes fields' hint, with the largest number they take.
std::string WaitMinutesHintText();

}  // namespace offtide
