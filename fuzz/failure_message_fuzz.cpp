// Whatever a service sends back as the reason and the error's name, the
// message box gets valid UTF-8, no bidirectional control that could turn
// its own sentence around, no control character but "\n", and a reason of
// at most kReasonMaxLines lines, however its lines are broken.
//
// Input: the first byte picks the action and the language, the second is
// the length of the error's name that follows; the rest is the reason.
#include "actions.h"
#include "captions.h"
#include "messages.h"
#include "strict_utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kZeroWidthSpace = 0x200B;

bool IsAnyLineBreak(std::int32_t cp)
{
    return (cp >= 0x0A && cp <= 0x0D) || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

// Aborts unless every character is one the box may show; "\n" is the one
// line break allowed. Returns the code points.
std::vector<std::int32_t> CheckedShown(const std::string& s)
{
    auto cps = fuzz::StrictDecode(s);
    for (const std::int32_t cp : cps) {
        if (cp == '\n')
            continue;
        if (fuzz::IsControl(cp) || fuzz::IsBidiControl(cp) || IsAnyLineBreak(cp))
            std::abort();
    }
    return cps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto action = offtide::PowerAction(data[0] % offtide::kPowerActionCount);
    offtide::SetLanguage(std::size_t(data[0] / offtide::kPowerActionCount) % offtide::kLanguageCount);
    const std::size_t nameLength = std::min<std::size_t>(data[1], size - 2);
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    const std::string name(bytes, nameLength);
    const std::string reason(bytes + nameLength, size - 2 - nameLength);

    const offtide::Message m = offtide::FailureMessage(action, offtide::PowerResult::Failure(reason, name));
    const auto text = CheckedShown(m.text);
    CheckedShown(m.details);

    // The sentence is the language's pattern: either the bare one, or the
    // one with the reason, which comes last. The patterns' own words have
    // no line break.
    const std::string_view verb = offtide::Facts(action).failureVerb;
    const std::string bare = offtide::Format(offtide::kFailureMessage, {verb});
    const std::string stem = offtide::Format(offtide::kFailureWithReason, {verb, ""});
    if (m.text == bare)
        return 0;
    if (m.text.compare(0, stem.size(), stem) != 0)
        std::abort();

    std::size_t breaks = 0;
    std::size_t chars = 0;  // of the reason, without the added zero-width spaces
    for (std::size_t k = fuzz::StrictDecode(stem).size(); k < text.size(); ++k) {
        breaks += IsAnyLineBreak(text[k]);
        chars += text[k] != kZeroWidthSpace;
    }
    if (breaks > offtide::kReasonMaxLines - 1 || chars > offtide::kReasonMaxChars + 1)
        std::abort();
    return 0;
}
