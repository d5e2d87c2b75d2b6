// The activity counts: what they are made of, and that they go on and
// never back on the machine they run on.
#include "ports/triggers/activity_sampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace offtide::win32 {
namespace {

FILETIME Time(std::uint64_t ticks)
{
    return {DWORD(ticks), DWORD(ticks >> 32)};
}

TEST(ActivitySampler, BusyTimeIsKernelAndUserWithoutIdleInMilliseconds)
{
    struct Case {
        const char* what;
        std::uint64_t idle, kernel, user;  // 100-nanosecond units
        std::optional<std::uint64_t> busyMs;
    };
    const Case cases[] = {
        {"kernel holds the idle time", 30'000'000, 50'000'000, 10'000'000, 3000},
        {"nothing but idle", 70'000'000, 70'000'000, 0, 0},
        {"part of a millisecond is not one", 0, 9'999, 0, 0},
        {"beyond 32 bits", 0, 0x1'0000'0000ULL * 10'000, 20'000, 0x1'0000'0000ULL + 2},
        {"idle beyond kernel is no reading", 50'000'001, 50'000'000, 10'000'000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusyMs(Time(c.idle), Time(c.kernel), Time(c.user)), c.busyMs) << c.what;
}

TEST(ActivitySampler, OnlyTrafficAnInterfaceCarriesOfItsOwnIsCounted)
{
    struct Case {
        const char* what;
        IFTYPE type;
        bool filter;
        bool counted;
    };
    const Case cases[] = {
        {"an Ethernet adapter", IF_TYPE_ETHERNET_CSMACD, false, true},
        {"a Wi-Fi adapter", IF_TYPE_IEEE80211, false, true},
        {"a dial-up or PPPoE link", IF_TYPE_PPP, false, true},
        {"loopback", IF_TYPE_SOFTWARE_LOOPBACK, false, false},
        {"a filter over an Ethernet adapter", IF_TYPE_ETHERNET_CSMACD, true, false},
        {"a filter over a Wi-Fi adapter", IF_TYPE_IEEE80211, true, false},
        {"a tunnel (Teredo, ISATAP)", IF_TYPE_TUNNEL, false, false},
    };
    for (const Case& c : cases) {
        MIB_IF_ROW2 row{};
        row.Type = c.type;
        row.InterfaceAndOperStatusFlags.FilterInterface = c.filter;
        row.InterfaceAndOperStatusFlags.HardwareInterface = !c.filter && c.type != IF_TYPE_SOFTWARE_LOOPBACK;
        EXPECT_EQ(CountsOwnTraffic(row), c.counted) << c.what;
    }
}

std::uint64_t Spin(std::uint64_t rounds)
{
    volatile std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < rounds; ++i)
        sum = sum + i;
    return sum;
}

// Read after read while this test keeps a processor busy: the clock and
// the busy time go on, no count goes back, and what one reading has the
// next has too. Busy time beyond all processors' elapsed time would be
// counted in the wrong unit.
TEST(ActivitySampler, CountsGoOnAndNeverBack)
{
    Win32ActivitySampler sampler;
    const ActivitySample first = sampler.Read();
    ASSERT_TRUE(first.cpuBusyMs.has_value()) << "GetSystemTimes";
    ASSERT_TRUE(first.netBytes.has_value()) << "GetIfTable2";
    // Disks: Wine answers IOCTL_DISK_PERFORMANCE with ERROR_NOT_SUPPORTED.
    ActivitySample last = first;
    int reads = 0;
    while (reads < 20 || *last.cpuBusyMs == *first.cpuBusyMs || last.atMs == first.atMs) {
        ASSERT_LT(last.atMs - first.atMs, 30000) << "the busy time never grew";
        Spin(1'000'000);
        const ActivitySample next = sampler.Read();
        ++reads;
        EXPECT_GE(next.atMs, last.atMs);
        ASSERT_TRUE(next.cpuBusyMs && next.netBytes);
        EXPECT_GE(*next.cpuBusyMs, *last.cpuBusyMs);
        EXPECT_GE(*next.netBytes, *last.netBytes);
        EXPECT_EQ(next.diskBytes.has_value(), first.diskBytes.has_value());
        if (next.diskBytes && last.diskBytes) {
            EXPECT_GE(*next.diskBytes, *last.diskBytes);
        }
        last = next;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // A second of slack for the two clocks' steps.
    EXPECT_LE(*last.cpuBusyMs - *first.cpuBusyMs,
              std::uint64_t(last.atMs - first.atMs + 1000) * system.dwNumberOfProcessors);
}

}  // namespace
}  // namespace offtide::win32
