// The computer's activity on Windows, for the quiet trigger: the processors'
// busy time (GetSystemTimes), the network interfaces' bytes (GetIfTable2)
// and the physical disks' bytes (IOCTL_DISK_PERFORMANCE). Each reading is a
// few calls that return at once.
#pragma once

#include "triggers.h"

// GetIfTable2 and MIB_IF_ROW2 are declared only after ws2ipdef.h.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstdint>
#include <optional>

namespace offtide::win32 {

// Whether an interface's bytes are its own: loopback never leaves the
// computer, a filter interface (the QoS and WFP layers Windows stacks on an
// adapter) repeats its adapter's counts, and a tunnel (Teredo, ISATAP,
// IP-HTTPS, 6to4) carries what the adapter under it counts already.
bool CountsOwnTraffic(const MIB_IF_ROW2& row);

// Busy time from GetSystemTimes, whose kernel time includes the idle time:
// kernel + user - idle, in milliseconds; nothing where the three disagree.
std::optional<std::uint64_t> BusyMs(const FILETIME& idle, const FILETIME& kernel, const FILETIME& user);

class Win32ActivitySampler final : public ActivitySampler {
public:
    ActivitySample Read() override;
};

}  // namespace offtide::win32
