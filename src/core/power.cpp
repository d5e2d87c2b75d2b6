#include "power.h"

#include "actions.h"

namespace offtide {

std::optional<PowerAction> ActionForKeyword(std::string_view word)
{
    for (const ActionFacts& facts : kActions)
        if (facts.keyword == word)
            return facts.action;
    return std::nullopt;
}

}  // namespace offtide
