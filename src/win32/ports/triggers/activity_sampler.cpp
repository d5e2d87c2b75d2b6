#include "ports/triggers/activity_sampler.h"

#include <winioctl.h>

#include <string>
#include <string_view>

namespace offtide::win32 {
namespace {

std::uint64_t Ticks(const FILETIME& time)
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::optional<std::uint64_t> CpuBusyMs()
{
    FILETIME idle{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetSystemTimes(&idle, &kernel, &user))
        return std::nullopt;
    return BusyMs(idle, kernel, user);
}

std::optional<std::uint64_t> NetBytes()
{
    MIB_IF_TABLE2* table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR || !table)
        return std::nullopt;
    std::uint64_t bytes = 0;
    for (ULONG i = 0; i < table->NumEntries; ++i)
        if (CountsOwnTraffic(table->Table[i]))
            bytes += table->Table[i].InOctets + table->Table[i].OutOctets;
    FreeMibTable(table);
    return bytes;
}

// The whole disks are the DOS devices named "PhysicalDrive" and their
// number, which has gaps where a disk was taken away. Each is opened with
// no access rights, which any user may do: the performance query needs
// none.
std::optional<std::uint64_t> DiskBytes()
{
    std::wstring names(16 * 1024, L'\0');
    DWORD length = 0;
    while ((length = QueryDosDeviceW(nullptr, names.data(), DWORD(names.size()))) == 0) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= 1024 * 1024)
            return std::nullopt;
        names.resize(names.size() * 4);
    }
    constexpr std::wstring_view kDrive = L"PhysicalDrive";
    std::optional<std::uint64_t> bytes;
    for (std::size_t at = 0; at < length && names[at] != L'\0';) {
        const std::wstring_view name(&names[at]);
        at += name.size() + 1;
        if (!name.starts_with(kDrive))
            continue;
        std::wstring path = L"\\\\.\\";
        path += name;
        const HANDLE disk = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (disk == INVALID_HANDLE_VALUE)
            continue;
        DISK_PERFORMANCE performance{};
        DWORD returned = 0;
        if (DeviceIoControl(disk, IOCTL_DISK_PERFORMANCE, nullptr, 0, &performance, sizeof performance,
                            &returned, nullptr))
            bytes = bytes.value_or(0) + std::uint64_t(performance.BytesRead.QuadPart) +
                    std::uint64_t(performance.BytesWritten.QuadPart);
        CloseHandle(disk);
    }
    return bytes;
}

}  // namespace

bool CountsOwnTraffic(const MIB_IF_ROW2& row)
{
    return row.Type != IF_TYPE_SOFTWARE_LOOPBACK && row.Type != IF_TYPE_TUNNEL &&
           !row.InterfaceAndOperStatusFlags.FilterInterface;
}

std::optional<std::uint64_t> BusyMs(const FILETIME& idle, const FILETIME& kernel, const FILETIME& user)
{
    const std::uint64_t idleTicks = Ticks(idle);
    const std::uint64_t kernelTicks = Ticks(kernel);
    if (idleTicks > kernelTicks)
        return std::nullopt;
    // 100-nanosecond units.
    return (kernelTicks - idleTicks + Ticks(user)) / 10000;
}

ActivitySample Win32ActivitySampler::Read()
{
    ActivitySample sample;
    // GetTickCount64 runs on while the computer sleeps.
    sample.atMs = std::int64_t(GetTickCount64());
    sample.cpuBusyMs = CpuBusyMs();
    sample.diskBytes = DiskBytes();
    sample.netBytes = NetBytes();
    return sample;
}

}  // namespace offtide::win32
