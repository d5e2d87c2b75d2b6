#include "clock_time.h"

#include "read_number.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

namespace {

// The clock's offset from UTC at t, in minutes: what its time of day is
// ahead of the instant's.
std::int32_t OffsetMinutes(const LocalTime& t)
{
    constexpr std::int64_t kDay = 24 * 3600;
    const std::int64_t ofDay = std::int64_t(t.hour) * 3600 + t.minute * 60 + t.second;
    std::int64_t offset = ((ofDay - t.instant) % kDay + kDay) % kDay;
    if (offset >= kDay / 2)
        offset -= kDay;
    return std::int32_t(offset / 60);
}

}  // namespace

std::int32_t MinutesUntil(LocalClock& clock, const LocalTime& now, ClockTime at)
{
    // The clock shows at after k minutes where its time of day then, now's
    // moved on by k and by the change of its offset on the way, is at. So
    // each offset it takes in the day ahead gives one k; the first that
    // the clock does show at is the next turn, the hour a change repeats
    // included. One it skips is counted to as if the clocks did not change.
    const std::int32_t counted = MinutesUntil(now, at);
    const std::int32_t nowOffset = OffsetMinutes(now);
    const std::int32_t target = at.hour * 60 + at.minute;
    const std::int32_t shown = now.hour * 60 + now.minute;
    // Hour by hour over a day and the change's own hours: a change within
    // it is seen by the sample after it.
    constexpr int kSamples = 27;
    std::array<std::int32_t, kSamples> shifts{};
    for (int hour = 0; hour < kSamples; ++hour)
        shifts[std::size_t(hour)] = OffsetMinutes(clock.At(now.instant + std::int64_t(hour) * 3600)) - nowOffset;
    // No later than the day's turn by the clock as it stands, moved by a
    // change: a minute skipped tonight is not put off to tomorrow's.
    std::int32_t latest = counted;
    for (const std::int32_t shift : shifts)
        latest = std::max(latest, counted + std::abs(shift));
    std::int32_t best = 0;
    for (const std::int32_t shift : shifts) {
        const std::int32_t first = ((target - shown - shift) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
        // This turn of the minute, else the next day's.
        for (const std::int32_t k : {first, first + kMinutesPerDay}) {
            if (k < 1 || k > latest || (best != 0 && k >= best))
                continue;
            if (ClockAfter(clock, now, std::int64_t(k) * 60) == at) {
                best = k;
                break;
            }
        }
    }
    return best != 0 ? best : counted;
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
