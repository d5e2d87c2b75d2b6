// Splitting never crashes, and never yields an argument holding a blank that
// was not inside quotes: joining the pieces back with quotes round-trips.
// The pieces then go through the countdown's command-line rule: a clock
// time it takes is one it reads exactly, and it arms the minutes to it.
#include "clock_time.h"
#include "command_line.h"
#include "countdown.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class NoPower final : public offtide::PowerControl {
public:
    void PowerRequest(offtide::PowerAction, Done) override {}
    // Every sleep can: the line's reading, not the system's word, is fuzzed.
    void AskAbility(offtide::PowerAction, Answered answered) override { answered(offtide::Ability::Can); }
};

// A time of day made from the input's length, so the corpus covers the
// day, with a change of the clocks an hour on in half the cases.
class SomeClock final : public offtide::LocalClock {
public:
    explicit SomeClock(std::size_t seed)
        : instant_(std::int64_t(seed % 86400)), changeBy_(seed % 2 ? 3600 : -3600)
    {
    }
    offtide::LocalTime Now() override { return At(instant_); }
    offtide::LocalTime At(std::int64_t when) override
    {
        const std::int64_t local = (when + (when >= instant_ + 3600 ? changeBy_ : 0)) % 86400;
        return {int(local / 3600), int(local / 60 % 60), int(local % 60), when};
    }
    std::string Show(offtide::ClockTime time) override { return Text("%02d:%02d", time); }
    static std::string Text(const char* format, offtide::ClockTime time)
    {
        char text[16];
        std::snprintf(text, sizeof text, format, time.hour, time.minute);
        return text;
    }

private:
    std::int64_t instant_;
    std::int64_t changeBy_;
};

// The minute asked for, or the hour on where the clocks skip it.
bool EndsAtOrAnHourOn(offtide::ClockTime end, offtide::ClockTime asked)
{
    const int late = ((end.hour * 60 + end.minute) - (asked.hour * 60 + asked.minute) + 1440) % 1440;
    return late == 0 || late == 60;
}

void CheckClockTime(const std::string& text, SomeClock& clock)
{
    const auto time = offtide::ParseClockTime(text);
    if (!time)
        return;
    if (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59)
        std::abort();
    if (SomeClock::Text(text.size() == 4 ? "%d:%02d" : "%02d:%02d", *time) != text)
        std::abort();  // read as anything but what it says
    const offtide::LocalTime now = clock.Now();
    const std::int32_t minutes = offtide::MinutesUntil(clock, now, *time);
    if (minutes < 1 || minutes > 1440 + 60)
        std::abort();
    if (!EndsAtOrAnHourOn(offtide::ClockAfter(clock, now, std::int64_t(minutes) * 60), *time))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto args = offtide::SplitCommandLine(std::string_view(line));
    std::string joined;
    for (const auto& a : args) {
        if (a.find('"') != std::string::npos)
            std::abort();  // quotes are never kept
        joined += '"' + a + "\" ";
    }
    if (offtide::SplitCommandLine(std::string_view(joined)) != args)
        std::abort();

    SomeClock clock(size);
    for (const auto& a : args)
        CheckClockTime(a, clock);
    // After the program's own path.
    const std::vector<std::string> given(args.begin() + (args.empty() ? 0 : 1), args.end());
    NoPower power;
    offtide::Countdown countdown(power);
    countdown.SetClock(&clock);
    const offtide::ParsedArguments parsed = offtide::ParseArguments(given, &clock);
    if (parsed.diagnostic.find('\n') != std::string::npos)
        std::abort();  // one line on standard error
    if (countdown.Begin(parsed.request) && given.size() == 2) {
        const offtide::ClockTime asked = *offtide::ParseClockTime(given[1]);
        const offtide::ClockTime hourOn{(asked.hour + 1) % 24, asked.minute};
        if (countdown.EndShown() != clock.Show(asked) && countdown.EndShown() != clock.Show(hourOn))
            std::abort();  // the tooltip names where it ends
    }
    return 0;
}
