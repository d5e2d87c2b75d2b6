#include "power.h"

#include <array>

namespace offtide {

std::optional<PowerAction> ActionForKeyword(std::string_view word)
{
    static constexpr std::array<std::string_view, kPowerActionCount> kKeywords{"shut", "reboot",
                                                                               "power", "log"};
    for (std::size_t i = 0; i < kKeywords.size(); ++i)
        if (kKeywords[i] == word)
            return static_cast<PowerAction>(i);
    return std::nullopt;
}

}  // namespace offtide
