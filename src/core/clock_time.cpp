#include "clock_time.h"

namespace offtide {
namespace {

constexpr std::int32_t kMinutesPerDay = 24 * 60;
constexpr std::int64_t kSecondsPerDay = std::int64_t(kMinutesPerDay) * 60;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<ClockTime> ParseClockTime(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon != 1 && colon != 2)
        return std::nullopt;
    if (text.size() != colon + 3)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != colon && !IsDigit(text[i]))
            return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t to) {
        int value = 0;
        for (std::size_t i = from; i < to; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const ClockTime time{number(0, colon), number(colon + 1, text.size())};
    if (time.hour > 23 || time.minute > 59)
        return std::nullopt;
    return time;
}

std::int32_t MinutesUntil(const LocalTime& now, ClockTime at)
{
    const std::int32_t ahead =
        ((at.hour * 60 + at.minute) - (now.hour * 60 + now.minute)) % kMinutesPerDay;
    // The minute showing now has begun already: its next turn is tomorrow's.
    return ahead > 0 ? ahead : ahead + kMinutesPerDay;
}

ClockTime ClockAfter(const LocalTime& now, std::int64_t seconds)
{
    std::int64_t of = (std::int64_t(now.hour) * 3600 + now.minute * 60 + now.second + seconds) % kSecondsPerDay;
    if (of < 0)
        of += kSecondsPerDay;
    return {int(of / 3600), int(of / 60 % 60)};
}

}  // namespace offtide
