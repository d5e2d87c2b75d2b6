#include "ports/triggers/activity_sampler.h"

#include "ports/triggers/kernel_files.h"

#include <QFile>

#include <algorithm>
#include <set>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace offtide::qt {

namespace {

// /proc/diskstats counts in sectors of 512 bytes whatever the disk's own.
constexpr std::uint64_t kSectorBytes = 512;

// One line at a time, the last one with or without its newline.
template <typename Each>
void ForEachLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        each(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The block devices that are whole physical disks: each has a `device`
// link to the hardware under it. Partitions are not listed in /sys/block
// at all; loop, ram, zram, device-mapper and md devices have no hardware.
std::optional<std::set<std::string>> WholeDisks(const std::string& sys)
{
    const std::string block = sys + "/block";
    DIR* folder = ::opendir(block.c_str());
    if (!folder)
        return std::nullopt;
    std::set<std::string> disks;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (name != "." && name != ".." && ::lstat((block + '/' + name + "/device").c_str(), &info) == 0)
            disks.insert(name);
    }
    ::closedir(folder);
    return disks;
}

}  // namespace

LinuxActivitySampler::LinuxActivitySampler(const QString& procRoot, const QString& sysRoot)
    : proc_(QFile::encodeName(procRoot).toStdString()),
      sys_(QFile::encodeName(sysRoot).toStdString()),
      ticksPerSecond_(::sysconf(_SC_CLK_TCK))
{
}

ActivitySample LinuxActivitySampler::Read()
{
    ActivitySample sample;
    // The boot clock runs on while the machine sleeps, so a sleep between
    // two readings is not taken for quiet time; it never fails on Linux.
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    sample.atMs = std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    sample.cpuBusyMs = CpuBusyMs();
    sample.diskBytes = DiskBytes();
    sample.netBytes = NetBytes();
    return sample;
}

std::optional<std::uint64_t> LinuxActivitySampler::CpuBusyMs() const
{
    if (ticksPerSecond_ <= 0)
        return std::nullopt;
    // The all-cores line comes first; the rest (one line per core, the
    // interrupt counts) can be long and is not needed.
    const std::optional<std::string> text = ReadKernelFile(proc_ + "/stat", 4096);
    if (!text || text->find('\n') == std::string::npos)
        return std::nullopt;
    const std::vector<std::string_view> words = Words(std::string_view(*text).substr(0, text->find('\n')));
    // cpu user nice system idle iowait irq softirq steal [guest guest_nice]:
    // guest time is counted in user time already.
    if (words.size() < 9 || words[0] != "cpu")
        return std::nullopt;
    std::uint64_t ticks = 0;
    for (std::size_t field : {1, 2, 3, 6, 7, 8}) {
        const std::optional<std::uint64_t> count = ReadCount(words[field]);
        if (!count)
            return std::nullopt;
        ticks += *count;
    }
    const auto perSecond = std::uint64_t(ticksPerSecond_);
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

std::optional<std::uint64_t> LinuxActivitySampler::DiskBytes() const
{
    const std::optional<std::set<std::string>> disks = WholeDisks(sys_);
    const std::optional<std::string> text = disks ? ReadKernelFile(proc_ + "/diskstats") : std::nullopt;
    if (!text)
        return std::nullopt;
    // major minor name reads merged sectors-read ms writes merged
    // sectors-written ...
    std::uint64_t sectors = 0;
    bool parsed = true;
    ForEachLine(*text, [&](std::string_view line) {
        const std::vector<std::string_view> words = Words(line);
        if (words.empty())
            return;
        if (words.size() < 3) {
            parsed = false;
            return;
        }
        if (!disks->count(std::string(words[2])))
            return;
        const std::optional<std::uint64_t> read = words.size() > 9 ? ReadCount(words[5]) : std::nullopt;
        const std::optional<std::uint64_t> written = words.size() > 9 ? ReadCount(words[9]) : std::nullopt;
        if (!read || !written)
            parsed = false;
        else
            sectors += *read + *written;
    });
    if (!parsed)
        return std::nullopt;
    return sectors * kSectorBytes;
}

std::optional<std::uint64_t> LinuxActivitySampler::NetBytes() const
{
    const std::optional<std::string> text = ReadKernelFile(proc_ + "/net/dev");
    if (!text)
        return std::nullopt;
    // Two lines of headings, then "name: " and 8 received counts, the
    // first in bytes, and 8 sent ones, the first in bytes. A long count
    // may follow the colon without a space.
    std::uint64_t bytes = 0;
    int headings = 2;
    bool parsed = true;
    ForEachLine(*text, [&](std::string_view line) {
        if (headings > 0) {
            --headings;
            return;
        }
        const std::size_t colon = line.find(':');
        const std::vector<std::string_view> name = Words(line.substr(0, colon));
        const std::vector<std::string_view> counts =
            colon == std::string_view::npos ? std::vector<std::string_view>{} : Words(line.substr(colon + 1));
        if (name.size() != 1 || counts.size() < 9) {
            parsed = false;
            return;
        }
        if (name[0] == "lo")
            return;
        const std::optional<std::uint64_t> in = ReadCount(counts[0]);
        const std::optional<std::uint64_t> out = ReadCount(counts[8]);
        if (!in || !out)
            parsed = false;
        else
            bytes += *in + *out;
    });
    if (!parsed || headings > 0)
        return std::nullopt;
    return bytes;
}

}  // namespace offtide::qt
