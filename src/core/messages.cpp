#include "messages.h"

#include "actions.h"
#include "captions.h"
#include "utf8.h"

#include <cstdint>

namespace offtide {
namespace {

constexpr std::string_view kEllipsis = "…";

// The classes below are the one list of what outside text may not bring
// into a sentence, for the message box and the terminal alike.

// Reorders the text around it: embeddings, overrides, isolates and the
// directional marks. A reason must not turn the box's own words around.
bool IsBidiControl(std::int32_t cp)
{
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
           cp == 0x200F || cp == 0x061C;
}

// C0, DEL and C1.
bool IsControl(std::int32_t cp)
{
    return (cp >= 0 && cp < 0x20) || (cp >= 0x7F && cp <= 0x9F);
}

// Every character some text renderer starts a new line at; CR LF is one
// break, which the callers see to.
bool IsLineBreak(std::int32_t cp)
{
    return (cp >= 0x0A && cp <= 0x0D) || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

// Shown as "?". A malformed sequence (-1) is unsafe too.
bool Unsafe(std::int32_t cp)
{
    return cp < 0 || IsControl(cp) || IsBidiControl(cp);
}

// Outside text as the message box may show it: each line break, of any
// kind, as "\n" so that the line limit sees them all and both front ends
// draw them alike; anything else unsafe as "?".
std::string BoxSafe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::int32_t cp = NextCodePoint(text, i);
        if (IsLineBreak(cp)) {
            if (cp == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            out += '\n';
        } else if (Unsafe(cp)) {
            out += '?';
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

// Cuts text to maxChars characters and maxLines lines; true when it did.
bool Shorten(std::string& text, std::size_t maxChars, std::size_t maxLines)
{
    std::size_t i = 0;
    std::size_t chars = 0;
    std::size_t lines = 1;
    while (i < text.size()) {
        if (chars == maxChars || (text[i] == '\n' && lines == maxLines)) {
            // Trailing blanks before the cut would leave "… " looks.
            std::size_t end = i;
            while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n'))
                --end;
            text.erase(end);
            text += kEllipsis;
            return true;
        }
        if (text[i] == '\n')
            ++lines;
        NextCodePoint(text, i);
        ++chars;
    }
    return false;
}

// A run of this many characters without a blank gets a zero-width space,
// where the box may break the line: one long token must not make the box
// wider than the screen.
constexpr std::size_t kLongestUnbroken = 40;
constexpr std::string_view kZeroWidthSpace = "\u200B";

std::string BreakLongWords(std::string_view text)
{
    std::string out;
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::int32_t cp = NextCodePoint(text, i);
        if (cp == ' ' || cp == '\n') {
            run = 0;
        } else if (++run > kLongestUnbroken) {
            out += kZeroWidthSpace;
            run = 1;
        }
        out.append(text.substr(start, i - start));
    }
    return out;
}

// Without the blanks and line breaks around it.
std::string_view Trimmed(std::string_view text)
{
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::int32_t cp = NextCodePoint(text, i);
        if (cp == ' ' || cp == '\t' || IsLineBreak(cp))
            continue;
        if (begin == std::string_view::npos)
            begin = start;
        end = i;
    }
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, end - begin);
}

}  // namespace

Message FailureMessage(PowerAction action, const PowerResult& result)
{
    Message message;
    const std::string_view verb = Facts(action).failureVerb;
    const std::string_view reason = Trimmed(result.reason);
    if (reason.empty()) {
        message.text = Format(kFailureMessage, {verb});
    } else {
        const std::string safeReason = BoxSafe(reason);
        std::string shortReason = safeReason;
        const bool cut = Shorten(shortReason, kReasonMaxChars, kReasonMaxLines);
        // The system's words go in as they are: a "{1}" in them stays.
        message.text = Format(kFailureWithReason, {verb, BreakLongWords(shortReason)});
        if (cut)
            message.details = safeReason;
    }
    if (!result.detail.empty()) {
        const std::string name = BoxSafe(result.detail);
        message.details = message.details.empty() ? name : name + "\n\n" + message.details;
    }
    return message;
}

std::string WarningText(PowerAction action, bool hasPauseButton, std::int64_t secondsLeft)
{
    // Shown later than its minute (resumed inside it, or retried at 00:00
    // 00), "in 1 minute" would promise time that is not there.
    const std::string_view deed = Facts(action).warningDeed;
    std::string text = secondsLeft >= kWarningLeadSeconds
                           ? Format(kWarningMessage, {deed, DurationText(kWarningLeadSeconds)})
                           : Format(kWarningMessageSoon, {deed});
    if (!hasPauseButton)
        text += " " + Format(kWarningHowToStop, {kPauseItemCaption});
    return text;
}

std::string SnoozeCaption()
{
    return Format(kSnoozeCaption, {std::to_string(kSnoozeMinutes)});
}

std::string_view SleepBlockReason(PowerAction action)
{
    return Facts(action).sleepBlockReason;
}

std::string_view UnavailableReason(PowerAction action)
{
    return Facts(action).unavailable;
}

std::string DurationText(int seconds)
{
    // Whole minutes in minutes, anything else in seconds.
    const bool inMinutes = seconds != 0 && seconds % 60 == 0;
    const int count = inMinutes ? seconds / 60 : seconds;
    const Text one = inMinutes ? kOneMinute : kOneSecond, many = inMinutes ? kMinutes : kSeconds;
    return Format(count == 1 ? one : many, {std::to_string(count)});
}

std::string TerminalSafe(std::string_view utf8, std::size_t maxChars)
{
    std::string out;
    std::size_t i = 0;
    std::size_t chars = 0;
    while (i < utf8.size()) {
        if (chars == maxChars) {
            out += kEllipsis;
            break;
        }
        const std::size_t start = i;
        const std::int32_t cp = NextCodePoint(utf8, i);
        // A line separator breaks the line on some terminals, and is no
        // less a break in a log read line by line.
        if (Unsafe(cp) || IsLineBreak(cp))
            out += '?';
        else
            out.append(utf8.substr(start, i - start));
        ++chars;
    }
    return out;
}

std::string SleepBlockFailure(std::string_view errorName, std::string_view reason)
{
    return std::string(kSleepBlockFailed) + ' ' + TerminalSafe(errorName, kReasonMaxChars) + ' ' +
           TerminalSafe(reason, kReasonMaxChars);
}

}  // namespace offtide
