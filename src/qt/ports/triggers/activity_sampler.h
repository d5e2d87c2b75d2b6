// What the whole Linux machine has done since it started, from the
// kernel's counters: CPU time in /proc/stat, whole disks' sectors in
// /proc/diskstats, network bytes in /proc/net/dev.
#pragma once

#include "core/triggers.h"

#include <QString>

#include <string>

namespace offtide::qt {

class LinuxActivitySampler : public offtide::ActivitySampler {
public:
    // Tests give folders of their own in the layout of /proc and /sys.
    explicit LinuxActivitySampler(const QString& procRoot = QStringLiteral("/proc"),
                                  const QString& sysRoot = QStringLiteral("/sys"));

    ActivitySample Read() override;

private:
    std::optional<std::uint64_t> CpuBusyMs() const;
    std::optional<std::uint64_t> DiskBytes() const;
    std::optional<std::uint64_t> NetBytes() const;

    std::string proc_;
    std::string sys_;
    long ticksPerSecond_;
};

}  // namespace offtide::qt
