#include "local_clock.h"

#include "text.h"

#include <windows.h>

namespace offtide::win32 {

LocalTime Win32LocalClock::Now()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond};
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
