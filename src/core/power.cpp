#include "power.h"

#include <array>

namespace offtide {
namespace {

struct ActionInfo {
    std::string_view keyword;
    std::uint32_t exitWindowsFlag;
    std::string_view verb;
};

constexpr std::array<ActionInfo, kPowerActionCount> kActions{{
    {"shut", 1, "shut down"},
    {"reboot", 2, "restart"},
    {"power", 8, "power off"},
    {"log", 0, "log off"},
}};

const ActionInfo& InfoOf(PowerAction action)
{
    return kActions[static_cast<std::size_t>(action)];
}

}  // namespace

std::string_view KeywordOf(PowerAction action) { return InfoOf(action).keyword; }
std::uint32_t ExitWindowsFlag(PowerAction action) { return InfoOf(action).exitWindowsFlag; }
std::string_view VerbOf(PowerAction action) { return InfoOf(action).verb; }

std::optional<PowerAction> ActionForKeyword(std::string_view word)
{
    for (std::size_t i = 0; i < kActions.size(); ++i)
        if (kActions[i].keyword == word)
            return static_cast<PowerAction>(i);
    return std::nullopt;
}

std::string FailureMessage(PowerAction action, std::string_view reason)
{
    std::string text = "Could not ";
    text += VerbOf(action);
    text += ": ";
    text += reason.empty() ? std::string_view("no reason was given") : reason;
    return text;
}

}  // namespace offtide
