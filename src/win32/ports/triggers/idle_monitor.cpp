#include "ports/triggers/idle_monitor.h"

#include "ports/power.h"

namespace offtide::win32 {

std::int64_t TicksBetween(DWORD then, DWORD now)
{
    return std::int64_t(DWORD(now - then));
}

void Win32IdleMonitor::Query(Done done)
{
    LASTINPUTINFO input{};
    input.cbSize = sizeof input;
    if (!GetLastInputInfo(&input)) {
        done(IdleReading::Unknown(SystemReason(GetLastError())));
        return;
    }
    // The clock after the input's time, so now is never before it.
    done(IdleReading::Idle(TicksBetween(input.dwTime, GetTickCount())));
}

}  // namespace offtide::win32
