// LinuxActivitySampler against folders in the layout of /proc and /sys:
// which counts make up each figure, and that a file which cannot be read
// or understood leaves only its own figure empty; and one reading of this
// machine's own.
#include "ports/triggers/activity_sampler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

#include <time.h>
#include <unistd.h>

using offtide::ActivitySample;
using offtide::qt::LinuxActivitySampler;

namespace {

// Files below the fixture's root: a path ending in "/" is a folder (its
// text is kFolder); nothing for text removes what is there.
const QByteArray kFolder;
struct Entry {
    QString path;
    std::optional<QByteArray> text;
};
struct Changes {
    std::vector<Entry> entries;
};

const QByteArray kStat = "cpu  1000 200 300 90000 5000 40 60 100 700 50\n"
                         "cpu0 500 100 150 45000 2500 20 30 50 350 25\n"
                         "intr 123456 0 9 0\n"
                         "btime 1700000000\n";
// user + nice + system + irq + softirq + steal; guest is in user already.
constexpr quint64 kBusyTicks = 1000 + 200 + 300 + 40 + 60 + 100;

// Whole disks vda and nvme0n1 count; their partitions, loop, zram and
// device-mapper devices do not. nvme0n1 has the older, shorter line.
const QByteArray kDiskstats =
    "   7       0 loop0 100 0 800 0 0 0 900 0 0 0 0 0 0 0 0 0 0\n"
    " 254       0 vda 356536 23972 1000 85161 210584 116245 2000 466014 0 58484 569600 143844 166 142788432 17848 "
    "15816 576\n"
    " 254       1 vda1 10 0 500 0 0 0 700 0 0 0 0 0 0 0 0 0 0\n"
    " 259       0 nvme0n1 1 2 30 4 5 6 70 8 9 10 11\n"
    " 259       1 nvme0n1p1 1 2 30000 4 5 6 70000 8 9 10 11\n"
    " 253       0 zram0 0 0 999 0 0 0 999 0 0 0 0 0 0 0 0 0 0\n"
    " 254      16 dm-0 0 0 4444 0 0 0 4444 0 0 0 0 0 0 0 0 0 0\n";
constexpr quint64 kDiskBytes = (1000 + 2000 + 30 + 70) * 512;

const QByteArray kNetHeadings =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";
// A long count follows the colon without a space.
const QByteArray kNetDev = kNetHeadings +
                           "    lo:   30538     454    0    0    0     0          0         0    30538     454    0 "
                           "   0    0     0       0          0\n"
                           "  eth0:528857520   10663    0    0    0     0          0         0   769095   10198    0 "
                           "   0    0     0       0          0\n"
                           " wlan0:     100       1    0    0    0     0          0         0      200       2    0 "
                           "   0    0     0       0          0\n";
constexpr quint64 kNetBytes = 528857520 + 769095 + 100 + 200;

const std::vector<Entry> kGoodTree{
    {"proc/stat", kStat},
    {"proc/diskstats", kDiskstats},
    {"proc/net/dev", kNetDev},
    // A whole disk has a link to its hardware in `device`.
    {"sys/block/vda/device/", kFolder},
    {"sys/block/nvme0n1/device/", kFolder},
    {"sys/block/loop0/", kFolder},
    {"sys/block/zram0/", kFolder},
    {"sys/block/dm-0/slaves/", kFolder},
};

// -1 for a figure left empty.
qint64 Figure(const std::optional<std::uint64_t>& value)
{
    return value ? qint64(*value) : -1;
}

qint64 CpuMs(quint64 ticks)
{
    return qint64(ticks * 1000 / quint64(::sysconf(_SC_CLK_TCK)));
}

}  // namespace

Q_DECLARE_METATYPE(Changes)

class LinuxActivitySamplerTest : public QObject {
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void thisMachine();
};

void LinuxActivitySamplerTest::figures_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<qint64>("cpu");
    QTest::addColumn<qint64>("disk");
    QTest::addColumn<qint64>("net");
    const qint64 cpu = CpuMs(kBusyTicks);
    const auto row = [&](const char* name, std::vector<Entry> entries, qint64 cpuMs, qint64 disk, qint64 net) {
        QTest::newRow(name) << Changes{std::move(entries)} << cpuMs << disk << net;
    };
    row("every file good", {}, cpu, kDiskBytes, kNetBytes);

    row("no /proc/stat", {{"proc/stat", std::nullopt}}, -1, kDiskBytes, kNetBytes);
    row("empty /proc/stat", {{"proc/stat", ""}}, -1, kDiskBytes, kNetBytes);
    row("all cores' line not first", {{"proc/stat", "intr 1 2\n" + kStat}}, -1, kDiskBytes, kNetBytes);
    row("all cores' line cut short", {{"proc/stat", "cpu  1000 200 300 90000 5000 40 60\n"}}, -1, kDiskBytes,
        kNetBytes);
    row("all cores' line not numbers", {{"proc/stat", "cpu  1000 2x0 300 90000 5000 40 60 100 0 0\n"}}, -1,
        kDiskBytes, kNetBytes);
    row("a negative count", {{"proc/stat", "cpu  1000 -200 300 90000 5000 40 60 100 0 0\n"}}, -1, kDiskBytes,
        kNetBytes);
    // Idle and iowait left out: a machine that only waits for its disk is
    // not busy.
    row("idle and iowait only", {{"proc/stat", "cpu  0 0 0 90000 5000 0 0 0 0 0\n"}}, 0, kDiskBytes, kNetBytes);
    // No guest columns on older kernels.
    row("without guest columns", {{"proc/stat", "cpu  1000 200 300 90000 5000 40 60 100\n"}}, cpu, kDiskBytes,
        kNetBytes);

    row("no /proc/diskstats", {{"proc/diskstats", std::nullopt}}, cpu, -1, kNetBytes);
    row("no /sys/block", {{"sys/block/", std::nullopt}}, cpu, -1, kNetBytes);
    row("a whole disk's count not a number",
        {{"proc/diskstats", kDiskstats + " 254 32 vdb 1 2 x 4 5 6 7 8 9 10 11\n"}, {"sys/block/vdb/device/", kFolder}}, cpu,
        -1, kNetBytes);
    row("a whole disk's line cut short",
        {{"proc/diskstats", kDiskstats + " 254 32 vdb 1 2 3 4 5 6\n"}, {"sys/block/vdb/device/", kFolder}}, cpu, -1,
        kNetBytes);
    row("a line without a name", {{"proc/diskstats", kDiskstats + " 254 32\n"}}, cpu, -1, kNetBytes);
    // What is not a whole disk is not read at all.
    row("a loop device's line not numbers", {{"proc/diskstats", kDiskstats + " 7 1 loop1 x x x\n"}}, cpu,
        kDiskBytes, kNetBytes);
    row("a whole disk not in diskstats", {{"sys/block/sdz/device/", kFolder}}, cpu, kDiskBytes, kNetBytes);
    row("no whole disks", {{"sys/block/vda/", std::nullopt}, {"sys/block/nvme0n1/", std::nullopt}}, cpu, 0,
        kNetBytes);

    row("no /proc/net/dev", {{"proc/net/dev", std::nullopt}}, cpu, kDiskBytes, -1);
    row("no headings", {{"proc/net/dev", ""}}, cpu, kDiskBytes, -1);
    row("only loopback", {{"proc/net/dev", kNetHeadings + "    lo: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"}}, cpu,
        kDiskBytes, 0);
    row("an interface without a colon",
        {{"proc/net/dev", kNetDev + "  eth1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"}}, cpu, kDiskBytes, -1);
    row("an interface's line cut short", {{"proc/net/dev", kNetDev + "  eth1: 1 2 3 4 5 6 7 8\n"}}, cpu, kDiskBytes,
        -1);
    row("a count beyond 64 bits",
        {{"proc/net/dev", kNetDev + "  eth1: 18446744073709551616 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"}}, cpu,
        kDiskBytes, -1);
}

void LinuxActivitySamplerTest::figures()
{
    QFETCH(Changes, changes);
    QFETCH(qint64, cpu);
    QFETCH(qint64, disk);
    QFETCH(qint64, net);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    std::vector<Entry> entries = kGoodTree;
    entries.insert(entries.end(), changes.entries.begin(), changes.entries.end());
    for (const Entry& entry : entries) {
        const QString path = root.filePath(entry.path);
        if (!entry.text) {
            QVERIFY(entry.path.endsWith(u'/') ? QDir(path).removeRecursively() : QFile::remove(path));
        } else if (entry.path.endsWith(u'/')) {
            QVERIFY(root.mkpath(entry.path));
        } else {
            QVERIFY(root.mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(*entry.text), entry.text->size());
        }
    }

    LinuxActivitySampler sampler(root.filePath(QStringLiteral("proc")), root.filePath(QStringLiteral("sys")));
    const ActivitySample sample = sampler.Read();
    QCOMPARE(Figure(sample.cpuBusyMs), cpu);
    QCOMPARE(Figure(sample.diskBytes), disk);
    QCOMPARE(Figure(sample.netBytes), net);
}

// Every figure can be read here, on the boot clock, and the counts only
// grow.
void LinuxActivitySamplerTest::thisMachine()
{
    LinuxActivitySampler sampler;
    const ActivitySample first = sampler.Read();
    QVERIFY(first.cpuBusyMs);
    QVERIFY(first.diskBytes);
    QVERIFY(first.netBytes);

    // /proc/uptime is the boot clock's reading in hundredths of a second.
    QFile uptime(QStringLiteral("/proc/uptime"));
    QVERIFY(uptime.open(QIODevice::ReadOnly));
    const double upMs = uptime.readAll().split(' ').value(0).toDouble() * 1000;
    QVERIFY2(std::abs(double(first.atMs) - upMs) < 1000,
             qPrintable(QStringLiteral("%1 ms on the sampler, %2 ms up").arg(first.atMs).arg(upMs)));

    std::optional<ActivitySample> later;
    QTRY_VERIFY((later = sampler.Read())->atMs > first.atMs);
    QVERIFY(*later->cpuBusyMs >= *first.cpuBusyMs);
    QVERIFY(*later->diskBytes >= *first.diskBytes);
    QVERIFY(*later->netBytes >= *first.netBytes);
}

QTEST_GUILESS_MAIN(LinuxActivitySamplerTest)
#include "activity_sampler_test.moc"
