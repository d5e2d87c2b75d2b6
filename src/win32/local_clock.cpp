#include "local_clock.h"

#include "text.h"

#include <windows.h>

namespace offtide::win32 {

namespace {

// FILETIME counts 100 ns from 1601; the instant, seconds from 1970.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

}  // namespace

LocalTime Win32LocalClock::Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks = (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return At((ticks - kUnixEpochTicks) / kTicksPerSecond);
}

LocalTime Win32LocalClock::At(std::int64_t instant)
{
    const std::uint64_t ticks = std::uint64_t(instant * kTicksPerSecond + kUnixEpochTicks);
    const FILETIME utcTicks{DWORD(ticks), DWORD(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    // The zone's rules for that date: its daylight saving time, or not.
    if (!FileTimeToSystemTime(&utcTicks, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        GetLocalTime(&local);
    return {local.wHour, local.wMinute, local.wSecond, instant};
}

std::string Win32LocalClock::Show(ClockTime time)
{
    SYSTEMTIME at{};
    GetLocalTime(&at);  // a valid date: the format may look at it
    at.wHour = WORD(time.hour);
    at.wMinute = WORD(time.minute);
    at.wSecond = 0;
    at.wMilliseconds = 0;
    wchar_t text[64];
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &at, nullptr, text, 64) == 0)
        return {};
    return Narrow(text);
}

}  // namespace offtide::win32
