#include "trigger_rules.h"

#include "captions.h"
#include "command_line.h"
#include "countdown.h"
#include "messages.h"
#include "read_number.h"

#include <algorithm>

namespace offtide {
namespace {

// A process number as typed: digits, or a sign and digits (which no
// process has). Zero and negatives are refused, not taken for names.
std::optional<std::int64_t> ReadPid(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    if (digits.starts_with('-') || digits.starts_with('+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // Past any real process number: kept from overflowing, still refused.
    constexpr std::int64_t kPastAny = 0x80000000;
    std::int64_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = std::min(pid * 10 + (c - '0'), kPastAny);
    }
    if (pid == kPastAny)
        return -1;
    return negative ? -pid : pid;
}

std::string_view WordOf(TriggerKind kind)
{
    return kTriggerWords[static_cast<std::size_t>(kind)].word;
}

}  // namespace

std::optional<TriggerKind> TriggerForWord(std::string_view word)
{
    for (const TriggerWord& entry : kTriggerWords)
        if (entry.word == word)
            return entry.kind;
    return std::nullopt;
}

ReadTrigger ReadTriggerValue(TriggerKind kind, std::string_view value)
{
    ReadTrigger read;
    TriggerRequest request;
    request.kind = kind;
    if (kind == TriggerKind::After) {
        if (const auto pid = ReadPid(value)) {
            if (*pid <= 0) {
                read.refusal = Format(kBadProcessNumber, {TerminalSafe(value, kEchoMaxChars)});
                return read;
            }
            request.pid = *pid;
        } else if (value.empty()) {
            read.refusal = std::string(kNoProgramGiven);
            return read;
        } else {
            request.name = std::string(value);
        }
        read.request = std::move(request);
        return read;
    }
    // Minutes are read as the dialog's fields are; "0", "6000" and "x" are
    // out of range alike.
    const std::int32_t minutes = ReadNumber(value);
    if (minutes < 1 || minutes > kMaxTriggerMinutes) {
        read.refusal = Format(kTriggerMinutesRange, {WordOf(kind), TerminalSafe(value, kEchoMaxChars)});
        return read;
    }
    request.minutes = minutes;
    read.request = std::move(request);
    return read;
}

namespace {

// Units a second from a count's growth over elapsedMs, compared with a
// limit without dividing (and without overflow for any real count).
bool Below(const std::optional<std::uint64_t>& before, const std::optional<std::uint64_t>& now,
           std::uint64_t elapsedMs, std::uint64_t limitPerSecond)
{
    if (!before || !now)
        return true;  // not read on this machine: left out
    // A count that went backwards (a disk removed, a counter reset) says
    // nothing of activity: not held against the quiet.
    if (*now < *before)
        return true;
    const std::uint64_t grown = *now - *before;
    return grown * 1000 < limitPerSecond * elapsedMs;
}

}  // namespace

Activity JudgeActivity(const ActivitySample& before, const ActivitySample& now)
{
    const std::int64_t elapsed = now.atMs - before.atMs;
    if (elapsed <= 0 || elapsed > kQuietMaxGapMs)
        return Activity::Gap;
    const auto ms = static_cast<std::uint64_t>(elapsed);
    // Busy milliseconds a second, in thousandths of one core: busy ms per
    // elapsed ms, times 1000.
    const bool cpuQuiet = Below(before.cpuBusyMs, now.cpuBusyMs, ms, kQuietMaxBusyPermilleOfACore);
    const bool diskQuiet = Below(before.diskBytes, now.diskBytes, ms, kQuietMaxDiskBytesPerSecond);
    const bool netQuiet = Below(before.netBytes, now.netBytes, ms, kQuietMaxNetBytesPerSecond);
    return cpuQuiet && diskQuiet && netQuiet ? Activity::Quiet : Activity::Busy;
}

std::string WatchRefusal(const TriggerRequest& request, const WatchStart& start)
{
    const std::string shown =
        request.pid > 0 ? std::to_string(request.pid) : TerminalSafe(request.name, kEchoMaxChars);
    switch (start.found) {
    case WatchStart::Found::Watching:
        return {};
    case WatchStart::Found::NoSuchProcess:
        return request.pid > 0 ? Format(kNoSuchProcess, {shown}) : Format(kNoSuchProgram, {shown});
    case WatchStart::Found::CannotWatch:
        break;
    }
    return Format(kCannotWatch, {shown, TerminalSafe(start.reason, kReasonMaxChars)});
}

std::vector<std::string> ProgramChoices(std::vector<std::string> running, std::string_view chosenLast)
{
    // Each name put in its place as it comes, once: a list of a few hundred
    // names at most, for which a general sort is much more code.
    std::vector<std::string> choices;
    for (std::string& name : running) {
        const auto at = std::lower_bound(choices.begin(), choices.end(), name);
        if (at == choices.end() || *at != name)
            choices.insert(at, std::move(name));
    }
    const auto last = std::find(choices.begin(), choices.end(), chosenLast);
    if (last != choices.end()) {
        std::string chosen = std::move(*last);
        choices.erase(last);
        choices.insert(choices.begin(), std::move(chosen));
    }
    return choices;
}

std::string TriggerValueText(const TriggerRequest& request)
{
    if (request.kind != TriggerKind::After)
        return std::to_string(request.minutes);
    return request.pid > 0 ? std::to_string(request.pid) : request.name;
}

bool DialogShowsWait(const std::optional<TriggerRequest>& armed, const std::optional<TriggerRequest>& shownLast)
{
    return armed && armed != shownLast;
}

std::string WaitMinutesHintText()
{
    return Format(kWaitMinutesHint, {std::to_string(kMaxTriggerMinutes)});
}

}  // namespace offtide
