#include "clock_time.h"

#include "read_number.h"

#include <algorithm>

namespace offtide {
namespace {

constexpr std::int32_t kMinutesPerDay = 24 * 60;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<ClockTime> ParseClockTime(std::string_view typed)
{
    // Typed with an input method in full-width mode, as numbers may be.
    const std::string ascii = AsciiForms(typed);
    const std::string_view text = ascii;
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

std::int32_t MinutesUntil(LocalClock& clock, const LocalTime& now, ClockTime at)
{
    const std::int32_t counted = MinutesUntil(now, at);
    // Where the clocks change on the way, the clock shows another minute
    // then: the count moves by the difference, when that lands on the
    // minute asked for.
    const LocalTime then = clock.At(now.instant + std::int64_t(counted) * 60);
    std::int32_t off = ((at.hour * 60 + at.minute) - (then.hour * 60 + then.minute)) % kMinutesPerDay;
    if (off >= kMinutesPerDay / 2)
        off -= kMinutesPerDay;
    else if (off < -kMinutesPerDay / 2)
        off += kMinutesPerDay;
    const std::int32_t moved = counted + off;
    if (off == 0 || moved < 1 || !(ClockAfter(clock, now, std::int64_t(moved) * 60) == at))
        return counted;
    return moved;
}

ClockTime ClockAfter(LocalClock& clock, const LocalTime& now, std::int64_t seconds)
{
    const LocalTime then = clock.At(now.instant + seconds);
    return {then.hour, then.minute};
}

int DaysAfter(LocalClock& clock, const LocalTime& now, std::int64_t seconds)
{
    constexpr std::int64_t kDay = 24 * 3600;
    const LocalTime then = clock.At(now.instant + seconds);
    const auto ofDay = [](const LocalTime& t) { return std::int64_t(t.hour) * 3600 + t.minute * 60 + t.second; };
    // From today's midnight to then's, in whole days: a change of the
    // clocks on the way (an hour or so) is rounded away.
    const std::int64_t apart = ofDay(now) + std::max<std::int64_t>(seconds, 0) - ofDay(then);
    return int((apart + kDay / 2) / kDay);
}

}  // namespace offtide
