#include "instance.h"

#include "captions.h"
#include "command_line.h"
#include "status_line.h"

namespace offtide {

AfterClaim AfterInstanceClaim(InstanceClaim claim, std::string_view answer, InstanceQuery query)
{
    switch (claim) {
    case InstanceClaim::First:
    case InstanceClaim::Alone:
        if (query != InstanceQuery::None)
            return {false, 1, kNoOfftideRunning};
        return {true, 0, {}};
    case InstanceClaim::HandedOver:
        if (!answer.empty() && answer.front() == kAnswerMark)
            return {false, 0, answer.substr(1), true};
        return {false, answer.empty() ? 0 : 1, answer};
    case InstanceClaim::NoAnswer:
        break;
    }
    return {false, 1, kInstanceNoAnswerMessage};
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

HandOverTaken TakeHandedOver(Countdown& countdown, const std::vector<std::string>& request, LocalClock* clock)
{
    // A start of before sends its arguments alone; it hears the running
    // one's language.
    std::size_t language = kLanguageCount;
    const bool named = !request.empty() && !request.front().empty() && request.front().front() == kLanguageMark;
    if (named)
        language = LanguageOfTag(std::string_view(request.front()).substr(1));
    std::vector<std::string> args = request;
    if (named)
        args.erase(args.begin());
    // Only the answer's words are in the asker's language: what the
    // countdown shows of a change (its windows, the warning, the sleep
    // block's reason) stays the running one's, so each change comes after
    // the words, out of their scope.
    const auto inTheirWords = [language](const auto& words) {
        const SpeakingIn in(language);
        return words();
    };
    switch (QueryOption(args)) {
    case InstanceQuery::Status:
        return {kAnswerMark + inTheirWords([&] { return StatusLine(countdown); }), false};
    case InstanceQuery::Cancel: {
        if (countdown.State() == CountdownState::Idle)
            return {kAnswerMark + inTheirWords([] { return std::string(kNothingToCancel); }), false};
        std::string cancelled = inTheirWords([&] { return Format(kCancelled, {StatusLine(countdown)}); });
        countdown.Cancel();
        return {kAnswerMark + std::move(cancelled), false};
    }
    case InstanceQuery::None:
        break;
    }
    ParsedArguments parsed = inTheirWords([&] { return ParseArguments(args, clock); });
    if (!parsed.diagnostic.empty())
        return {std::move(parsed.diagnostic), false};
    std::string refusal;
    if (!countdown.Apply(parsed.request, nullptr, {language, &refusal}) && !refusal.empty())
        return {std::move(refusal), false};
    return {{}, true};
}

}  // namespace offtide
