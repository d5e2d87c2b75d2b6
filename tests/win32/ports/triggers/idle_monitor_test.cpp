// The time since the last input: the clock's wrap, and the real reading
// growing without input and starting again with some.
#include "ports/triggers/idle_monitor.h"

#include <gtest/gtest.h>

#include <optional>

namespace offtide::win32 {
namespace {

TEST(IdleMonitor, TicksBetweenWrapsWithTheClock)
{
    struct Case {
        DWORD then, now;
        std::int64_t ms;
    };
    const Case cases[] = {
        {400, 1000, 600},
        {7, 7, 0},
        {0xFFFFFFF0, 5, 21},  // the clock wrapped after 49.7 days
        {0, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicksBetween(c.then, c.now), c.ms) << c.then << " to " << c.now;
}

// Answered before Query returns.
IdleReading Query(IdleMonitor& monitor)
{
    std::optional<IdleReading> answer;
    int answers = 0;
    monitor.Query([&](IdleReading reading) {
        answer = reading;
        ++answers;
    });
    EXPECT_EQ(answers, 1);
    return answer.value_or(IdleReading::Unknown("no answer"));
}

TEST(IdleMonitor, GrowsWithoutInputAndStartsAgainWithSome)
{
    Win32IdleMonitor monitor;
    const IdleReading first = Query(monitor);
    ASSERT_TRUE(first.known) << first.reason;
    EXPECT_GE(first.idleMs, 0);
    IdleReading last = first;
    const ULONGLONG start = GetTickCount64();
    while (last.idleMs == first.idleMs) {
        ASSERT_LT(GetTickCount64() - start, 30000u) << "the time without input never grew";
        Sleep(10);
        const IdleReading next = Query(monitor);
        ASSERT_TRUE(next.known) << next.reason;
        EXPECT_GE(next.idleMs, last.idleMs) << "went back without input";
        last = next;
    }

    // A mouse move by nothing is input all the same.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    const DWORD sentAt = GetTickCount();
    if (SendInput(1, &input, sizeof input) != 1)
        GTEST_SKIP() << "SendInput refused: " << GetLastError();
    const IdleReading after = Query(monitor);
    const DWORD queriedAt = GetTickCount();
    ASSERT_TRUE(after.known) << after.reason;
    // The last input is no older than the one sent; a tick of the clock's
    // resolution (16 ms on Windows) either side.
    EXPECT_LE(after.idleMs, std::int64_t(queriedAt - sentAt) + 16);
}

}  // namespace
}  // namespace offtide::win32
