// The time of day: a clock time on the command line ("shut 23:30") is
// counted down to, and the window's tooltip names the clock time the
// countdown ends at. The core never reads the clock; the front end reads it
// through LocalClock, so these rules can be given any time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace offtide {

// A reading of the local wall clock, 24-hour, and the moment it was taken.
struct LocalTime {
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 59
    // Seconds since 1970-01-01 00:00 UTC: the clock's own offset from UTC
    // may differ at another moment (a change of the clocks).
    std::int64_t instant = 0;
};

// A time of day to the minute.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// "H:MM" or "HH:MM", 24-hour, 0:00 to 23:59, digits only: "7:05" and
// "07:05" are 7:05; "24:00", "7:5", "7:60", "-1:00", "1:000", " 7:05" are
// none. Full-width digits and colon ("７：３０", an input method's) read as
// the ASCII they stand for.
std::optional<ClockTime> ParseClockTime(std::string_view text);

// Whole minutes from now until the clock next shows at, as it stands now:
// later today, or tomorrow when that minute is now or has passed. 1 to 1440.
std::int32_t MinutesUntil(const LocalTime& now, ClockTime at);

// The local clock as the front end reads and shows it.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalTime Now() = 0;
    // What the clock shows at instant, with the offset from UTC it has then.
    virtual LocalTime At(std::int64_t instant) = 0;
    // In the user's clock format, without seconds ("23:40", "11:40 PM"),
    // as UTF-8.
    virtual std::string Show(ClockTime time) = 0;
};

// The whole minutes until the clock next shows at, through a change of the
// clocks on the way (the hour they skip or repeat counted as it passes):
// 1 to 1440, that hour more or less. Inside the hour they repeat, a
// minute of it that has passed comes at its second turn, within the hour.
// A minute that the clocks skip is counted to as if they did not.
std::int32_t MinutesUntil(LocalClock& clock, const LocalTime& now, ClockTime at);

// The minute the clock shows seconds after now.
ClockTime ClockAfter(LocalClock& clock, const LocalTime& now, std::int64_t seconds);

// How many midnights the clock passes in the seconds after now: 0 when it
// is still today then, 1 tomorrow. A change of the clocks on the way
// counts for nothing.
int DaysAfter(LocalClock& clock, const LocalTime& now, std::int64_t seconds);

}  // namespace offtide
