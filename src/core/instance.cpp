#include "instance.h"

#include "captions.h"
#include "command_line.h"
#include "messages.h"
#include "status_line.h"

#include <optional>

namespace offtide {

AfterClaim AfterInstanceClaim(InstanceClaim claim, std::string_view answer, InstanceQuery query)
{
    switch (claim) {
    case InstanceClaim::First:
    case InstanceClaim::Alone:
        if (query != InstanceQuery::None)
            return {false, 1, std::string(kNoOfftideRunning)};
        return {true, 0, {}};
    case InstanceClaim::OtherUser:
        if (query != InstanceQuery::None)
            return {false, 1, std::string(kNoOfftideRunning)};
        return {true, 0, std::string(kInstanceOtherUserMessage)};
    case InstanceClaim::HandedOver:
        if (!answer.empty() && answer.front() == kAnswerMark)
            return {false, 0, TerminalSafe(answer.substr(1), kReasonMaxChars), true};
        return {false, answer.empty() ? 0 : 1, TerminalSafe(answer, kReasonMaxChars)};
    case InstanceClaim::NoAnswer:
        break;
    }
    return {false, 1, std::string(kInstanceNoAnswerMessage)};
}

void BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                          std::function<void(std::string why, std::string onTerminal)> said,
                          std::size_t terminalLanguage)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (!parsed.diagnostic.empty()) {
        std::string onTerminal = parsed.diagnostic;
        if (terminalLanguage < kLanguageCount) {
            // Reading changes nothing, and without the clock says the same.
            const SpeakingIn in(terminalLanguage);
            onTerminal = ParseArguments(args, nullptr).diagnostic;
        }
        // Begun all the same: a time out of range still preselects its keyword.
        countdown.Begin(parsed.request);
        said(std::move(parsed.diagnostic), std::move(onTerminal));
        return;
    }
    const auto tell = [said, terminalLanguage](const ArmAnswer& answer) {
        said(answer.refusal, terminalLanguage < kLanguageCount ? answer.refusalAlso : answer.refusal);
    };
    if (const auto answer = countdown.Begin(parsed.request, tell, terminalLanguage))
        tell(*answer);
}

std::string BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                                 WordsIn onTerminal)
{
    ParsedArguments parsed = ParseArguments(args, clock);
    if (onTerminal.words && !parsed.diagnostic.empty()) {
        // Reading changes nothing, and without the clock says the same.
        const SpeakingIn in(onTerminal.language);
        *onTerminal.words = ParseArguments(args, nullptr).diagnostic;
    }
    std::string refusal;
    countdown.Begin(parsed.request, &refusal, parsed.diagnostic.empty() ? onTerminal : WordsIn{});
    return parsed.diagnostic.empty() ? refusal : std::move(parsed.diagnostic);
}

std::vector<std::string> HandOverRequest(const std::vector<std::string>& args, std::size_t language)
{
    std::vector<std::string> request;
    request.reserve(args.size() + 1);
    request.push_back(kLanguageMark + std::string(language < kLanguageCount ? kLanguageTags[language] : ""));
    for (const std::string& arg : args)
        request.push_back(arg);
    return request;
}

namespace {

// A hand-over's arguments, and the language its answer is wanted in: a
// start of before sends its arguments alone, and hears the running one's.
struct Asked {
    std::vector<std::string> args;
    std::size_t language = kLanguageCount;
};

Asked ReadRequest(const std::vector<std::string>& request)
{
    Asked asked{request};
    if (!request.empty() && !request.front().empty() && request.front().front() == kLanguageMark) {
        asked.language = LanguageOfTag(std::string_view(request.front()).substr(1));
        asked.args.erase(asked.args.begin());
    }
    return asked;
}

HandOverTaken Taken(const ArmAnswer& answer, std::size_t language)
{
    const std::string& refusal = language < kLanguageCount ? answer.refusalAlso : answer.refusal;
    if (!answer.armed && !refusal.empty())
        return {refusal, false};
    return {{}, true};
}

// A question, or a line with a diagnostic: answered without arming. Only
// the answer's words are in the asker's language: what the countdown shows
// of a change (its windows, the warning, the sleep block's reason) stays
// the running one's, so each change comes after the words, out of their
// scope.
std::optional<HandOverTaken> AnsweredAtOnce(Countdown& countdown, const Asked& asked, LocalClock* clock,
                                            ParsedArguments& parsed)
{
    const auto inTheirWords = [language = asked.language](const auto& words) {
        const SpeakingIn in(language);
        return words();
    };
    switch (QueryOption(asked.args)) {
    case InstanceQuery::Status:
        return HandOverTaken{kAnswerMark + inTheirWords([&] { return StatusLine(countdown); }), false};
    case InstanceQuery::Cancel: {
        if (countdown.State() == CountdownState::Idle)
            return HandOverTaken{kAnswerMark + inTheirWords([] { return std::string(kNothingToCancel); }), false};
        std::string cancelled = inTheirWords([&] { return Format(kCancelled, {StatusLine(countdown)}); });
        countdown.Cancel();
        return HandOverTaken{kAnswerMark + std::move(cancelled), false};
    }
    case InstanceQuery::None:
        break;
    }
    parsed = inTheirWords([&] { return ParseArguments(asked.args, clock); });
    if (!parsed.diagnostic.empty())
        return HandOverTaken{std::move(parsed.diagnostic), false};
    return std::nullopt;
}

}  // namespace

void TakeHandedOver(Countdown& countdown, const std::vector<std::string>& request, LocalClock* clock,
                    std::function<void(HandOverTaken)> taken)
{
    const Asked asked = ReadRequest(request);
    ParsedArguments parsed;
    if (std::optional<HandOverTaken> answer = AnsweredAtOnce(countdown, asked, clock, parsed)) {
        taken(std::move(*answer));
        return;
    }
    const std::size_t language = asked.language;
    const auto answer = countdown.Apply(
        parsed.request, [taken, language](const ArmAnswer& later) { taken(Taken(later, language)); }, language);
    if (answer)
        taken(Taken(*answer, language));
}

HandOverTaken TakeHandedOver(Countdown& countdown, const std::vector<std::string>& request, LocalClock* clock)
{
    const Asked asked = ReadRequest(request);
    ParsedArguments parsed;
    if (std::optional<HandOverTaken> answer = AnsweredAtOnce(countdown, asked, clock, parsed))
        return std::move(*answer);
    const auto answer = countdown.Apply(parsed.request, ArmDone(), asked.language);
    return answer ? Taken(*answer, asked.language) : HandOverTaken{};
}

}  // namespace offtide
