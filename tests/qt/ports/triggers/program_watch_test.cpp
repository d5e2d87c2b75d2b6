// LinuxProgramWatch against real child processes (sleep, a copy of it with
// a long name of its own, sleep under another argv[0]), with pidfds and in
// the once-a-second mode of kernels without them; and how it names, matches
// and lists processes, against folders in /proc's layout.
#include "ports/triggers/program_watch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <grp.h>
#include <sys/syscall.h>
#include <unistd.h>

using offtide::ProgramWatchListener;
using offtide::WatchStart;
using offtide::qt::LinuxProgramWatch;

namespace {

using Found = WatchStart::Found;

class Listener : public ProgramWatchListener {
public:
    void ProgramsEnded() override
    {
        ++ended;
        if (then)
            std::exchange(then, nullptr)();
    }
    void ProgramWatchFailed(std::string reason) override { failed.push_back(std::move(reason)); }

    int ended = 0;
    std::vector<std::string> failed;
    // Run once, from inside the first ProgramsEnded.
    std::function<void()> then;
};

// The ways a child is started, for the name it is known by.
enum class Child {
    Sleep,     // sleep 30
    LongName,  // a copy of sleep whose file name is longer than comm keeps
    Alias,     // sleep 30 with argv[0] set by bash's exec -a
    Nobody,    // sleep 30 as the user nobody (the tests run as root)
};

constexpr uid_t kNobody = 65534;

QStringList Listed(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list;
}

// Processes in /proc's layout: one folder per process id, with the files
// the watch reads.
struct FakeProcess {
    QByteArray cmdline;
    QByteArray comm;
    bool otherUser = false;
    bool kernelThread = false;
    char state = 'S';
    quint64 startTicks = 4711;
    bool self = false;  // this test program's own process id
};

}  // namespace

Q_DECLARE_METATYPE(Child)
Q_DECLARE_METATYPE(FakeProcess)

class LinuxProgramWatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void endSeenOnce_data();
    void endSeenOnce();
    void gone_data();
    void gone();
    void threadCannotBeWatched();
    void anotherUsersProcess_data();
    void anotherUsersProcess();
    void byNameAfterTheLast_data();
    void byNameAfterTheLast();
    void nothingTold_data();
    void nothingTold();
    void watchAgainFromTheListener_data();
    void watchAgainFromTheListener();
    void aWatchNotBegunKeepsTheOneOn_data();
    void aWatchNotBegunKeepsTheOneOn();

    void nameMatches_data();
    void nameMatches();
    void lookingAgainSeesTheEnd_data();
    void lookingAgainSeesTheEnd();
    void runningNames();
    void runningNamesOfThisMachine();

private:
    // A child as kind; null where it could not be started (the test has
    // failed then).
    QProcess* Start(Child kind);
    // Kills it and waits until it is collected: its end has happened.
    static void End(QProcess& child);
    // Waits for the end of a process watched afresh with a watch of the
    // same mode, begun after what must not be told: by then an earlier
    // watch that still looked would have seen its own end.
    void Settle(bool pidfd);
    // A fake /proc of these processes, numbered from kFirstFake on.
    void WriteFake(const QList<FakeProcess>& processes);
    void WriteFakeProcess(qint64 pid, const FakeProcess& process);
    static QString FakeDir(qint64 pid) { return QString::number(pid); }

    // Above the kernel's highest process id (4194304): never a real one.
    static constexpr qint64 kFirstFake = 5'000'000;
    // Marks in gone()'s table for a child to start.
    static constexpr qint64 kCollected = -1000;
    static constexpr qint64 kZombie = -1001;

    QTemporaryDir programs_;
    QString longName_;
    std::unique_ptr<QTemporaryDir> fake_;
    std::vector<std::unique_ptr<QProcess>> children_;
};

void LinuxProgramWatchTest::initTestCase()
{
    QVERIFY(programs_.isValid());
    // Longer than the 15 bytes of comm, and this run's own.
    longName_ = QStringLiteral("offtide-sleeper-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), programs_.filePath(longName_)));
    QVERIFY(QFile::setPermissions(programs_.filePath(longName_), QFile::ReadOwner | QFile::ExeOwner | QFile::ExeOther |
                                                                     QFile::ReadOther));
}

void LinuxProgramWatchTest::cleanup()
{
    for (const auto& child : children_)
        End(*child);
    children_.clear();
    fake_.reset();
}

QProcess* LinuxProgramWatchTest::Start(Child kind)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    switch (kind) {
    case Child::Sleep:
        child->start(QStringLiteral("sleep"), {QStringLiteral("30")});
        break;
    case Child::LongName:
        child->start(programs_.filePath(longName_), {QStringLiteral("30")});
        break;
    case Child::Alias:
        child->start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec -a offtide-alias sleep 30")});
        break;
    case Child::Nobody:
        child->setChildProcessModifier([] {
            const gid_t group = kNobody;
            if (::setgroups(1, &group) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
        child->start(QStringLiteral("sleep"), {QStringLiteral("30")});
        break;
    }
    if (!child->waitForStarted())
        return nullptr;
    // QProcess reports the start when the exec closes its pipe, which the
    // kernel does before it has laid out the new argv: until then cmdline
    // reads empty and the watch would name the child by comm. bash (the
    // alias) runs first and then becomes sleep under the same id.
    const QString proc = QStringLiteral("/proc/%1/").arg(child->processId());
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QFile cmdline(proc + QStringLiteral("cmdline"));
        QFile comm(proc + QStringLiteral("comm"));
        const bool execDone = cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty();
        if (execDone && (kind != Child::Alias || (comm.open(QIODevice::ReadOnly) && comm.readAll() == "sleep\n")))
            break;
        if (waited.hasExpired(5000))
            return nullptr;
        QTest::qWait(10);
    }
    children_.push_back(std::move(child));
    return children_.back().get();
}

void LinuxProgramWatchTest::End(QProcess& child)
{
    if (child.state() == QProcess::NotRunning)
        return;
    child.kill();
    child.waitForFinished();
}

void LinuxProgramWatchTest::Settle(bool pidfd)
{
    // Once a second, the earlier watch's next look may come just after the
    // fresh one's first: two rounds.
    for (int round = pidfd ? 1 : 2; round > 0; --round) {
        QProcess* child = Start(Child::Sleep);
        QVERIFY(child);
        LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
        Listener listener;
        QCOMPARE(watch.WatchPid(child->processId(), listener).found, Found::Watching);
        End(*child);
        QTRY_COMPARE(listener.ended, 1);
    }
}

void LinuxProgramWatchTest::endSeenOnce_data()
{
    QTest::addColumn<Child>("kind");
    QTest::addColumn<bool>("pidfd");
    QTest::addColumn<QString>("name");
    QTest::newRow("sleep, pidfd") << Child::Sleep << true << "sleep";
    QTest::newRow("sleep, looked at every second") << Child::Sleep << false << "sleep";
    // argv[0]'s file name in full, not comm's 15 bytes of it.
    QTest::newRow("long file name") << Child::LongName << true << longName_;
    // argv[0], not the program file's name.
    QTest::newRow("exec -a") << Child::Alias << true << "offtide-alias";
}

void LinuxProgramWatchTest::endSeenOnce()
{
    QFETCH(Child, kind);
    QFETCH(bool, pidfd);
    QFETCH(QString, name);
    QProcess* child = Start(kind);
    QVERIFY(child);
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    const WatchStart start = watch.WatchPid(child->processId(), listener);
    QCOMPARE(start.found, Found::Watching);
    QCOMPARE(QString::fromStdString(start.name), name);
    QCOMPARE(start.count, 1);
    QVERIFY(!start.otherUser);
    QCOMPARE(watch.UsesPidfds(), pidfd);

    End(*child);
    QCOMPARE(listener.ended, 0);  // told from the event loop only
    QTRY_COMPARE(listener.ended, 1);
    QVERIFY(!watch.Watching());
    Settle(pidfd);
    QCOMPARE(listener.ended, 1);
    QVERIFY(listener.failed.empty());
}

void LinuxProgramWatchTest::gone_data()
{
    // kCollected: a child that has ended and been collected; kZombie: one
    // that has ended, not yet collected by this program.
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<bool>("pidfd");
    for (bool pidfd : {true, false}) {
        const char* mode = pidfd ? "pidfd" : "looked at every second";
        QTest::addRow("ended, %s", mode) << kCollected << pidfd;
        QTest::addRow("ended, not yet collected, %s", mode) << kZombie << pidfd;
        QTest::addRow("beyond the highest id, %s", mode) << kFirstFake << pidfd;
        QTest::addRow("beyond pid_t, %s", mode) << (qint64(1) << 40) << pidfd;
        QTest::addRow("zero, %s", mode) << qint64(0) << pidfd;
        QTest::addRow("negative, %s", mode) << qint64(-5) << pidfd;
    }
}

void LinuxProgramWatchTest::gone()
{
    QFETCH(qint64, pid);
    QFETCH(bool, pidfd);
    QProcess* child = nullptr;
    if (pid == kCollected || pid == kZombie) {
        child = Start(Child::Sleep);
        QVERIFY(child);
    }
    if (child && pid == kCollected) {
        pid = child->processId();
        End(*child);
    } else if (child) {
        pid = child->processId();
        child->kill();
        // QProcess collects it from the event loop, which does not run here.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
        QElapsedTimer waited;
        waited.start();
        while (true) {
            QFile file(stat);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            if (text.mid(text.lastIndexOf(')') + 2, 1) == "Z")
                break;
            QVERIFY2(!waited.hasExpired(5000), text.constData());
            ::usleep(1000);
        }
    }
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    const WatchStart start = watch.WatchPid(pid, listener);
    QCOMPARE(start.found, Found::NoSuchProcess);
    QCOMPARE(start.count, 0);
    QVERIFY(!watch.Watching());
}

// A thread's id is not a process's: said, not watched.
void LinuxProgramWatchTest::threadCannotBeWatched()
{
    std::mutex lock;
    std::condition_variable changed;
    pid_t tid = 0;
    bool done = false;
    std::thread thread([&] {
        std::unique_lock<std::mutex> held(lock);
        tid = pid_t(::syscall(SYS_gettid));
        changed.notify_all();
        changed.wait(held, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return tid != 0; });
    }
    LinuxProgramWatch watch;
    Listener listener;
    const WatchStart start = watch.WatchPid(tid, listener);
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    changed.notify_all();
    thread.join();
    QCOMPARE(start.found, Found::CannotWatch);
    QVERIFY(!start.reason.empty());
    QVERIFY(!watch.Watching());
}

void LinuxProgramWatchTest::anotherUsersProcess_data()
{
    QTest::addColumn<bool>("pidfd");
    QTest::newRow("pidfd") << true;
    QTest::newRow("looked at every second") << false;
}

// Watched all the same, and said.
void LinuxProgramWatchTest::anotherUsersProcess()
{
    QFETCH(bool, pidfd);
    qint64 pid = 1;
    QString name;
    if (::getuid() == 0) {
        // Root has no process of another user to hand: one of its own is
        // made into nobody's.
        QProcess* child = Start(Child::Nobody);
        QVERIFY(child);
        pid = child->processId();
        name = QStringLiteral("sleep");
    } else {
        QFileInfo init(QStringLiteral("/proc/1"));
        if (init.ownerId() == ::getuid())
            QSKIP("pid 1 is this user's here (a container of one user): no other user's process to watch");
    }
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    const WatchStart start = watch.WatchPid(pid, listener);
    QCOMPARE(start.found, Found::Watching);
    QVERIFY(start.otherUser);
    if (!name.isEmpty())
        QCOMPARE(QString::fromStdString(start.name), name);
    if (pid != 1) {
        End(*children_.back());
        QTRY_COMPARE(listener.ended, 1);
    }
}

void LinuxProgramWatchTest::byNameAfterTheLast_data()
{
    anotherUsersProcess_data();
}

// Two copies of a program of this run's own name: told once, after both.
void LinuxProgramWatchTest::byNameAfterTheLast()
{
    QFETCH(bool, pidfd);
    QProcess* first = Start(Child::LongName);
    QProcess* second = Start(Child::LongName);
    QVERIFY(first && second);
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    const WatchStart start = watch.WatchName(longName_.toStdString(), listener);
    QCOMPARE(start.found, Found::Watching);
    QCOMPARE(start.count, 2);
    QCOMPARE(QString::fromStdString(start.name), longName_);
    QVERIFY(!start.otherUser);

    End(*first);
    Settle(pidfd);
    QCOMPARE(listener.ended, 0);
    End(*second);
    QTRY_COMPARE(listener.ended, 1);
    Settle(pidfd);
    QCOMPARE(listener.ended, 1);
    QVERIFY(listener.failed.empty());

    // None left, and no name at all.
    QCOMPARE(watch.WatchName(longName_.toStdString(), listener).found, Found::NoSuchProcess);
    QCOMPARE(watch.WatchName("", listener).found, Found::NoSuchProcess);
}

namespace {
enum class Ending { Stop, NewWatch, Destroyed };
}
Q_DECLARE_METATYPE(Ending)

void LinuxProgramWatchTest::nothingTold_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("pidfd");
    QTest::addColumn<bool>("byName");
    for (bool pidfd : {true, false}) {
        const char* mode = pidfd ? "pidfd" : "looked at every second";
        QTest::addRow("Stop, %s", mode) << Ending::Stop << pidfd << false;
        QTest::addRow("Stop by name, %s", mode) << Ending::Stop << pidfd << true;
        QTest::addRow("another watch, %s", mode) << Ending::NewWatch << pidfd << false;
        QTest::addRow("destroyed, %s", mode) << Ending::Destroyed << pidfd << false;
    }
}

// A watch that has ended tells nothing when its process ends after.
void LinuxProgramWatchTest::nothingTold()
{
    QFETCH(Ending, ending);
    QFETCH(bool, pidfd);
    QFETCH(bool, byName);
    QProcess* child = Start(Child::LongName);
    QVERIFY(child);
    auto watch = std::make_unique<LinuxProgramWatch>(QStringLiteral("/proc"), pidfd);
    Listener listener;
    const WatchStart start = byName ? watch->WatchName(longName_.toStdString(), listener)
                                    : watch->WatchPid(child->processId(), listener);
    QCOMPARE(start.found, Found::Watching);

    Listener next;
    QProcess* other = nullptr;
    switch (ending) {
    case Ending::Stop:
        watch->Stop();
        QVERIFY(!watch->Watching());
        break;
    case Ending::NewWatch:
        other = Start(Child::Sleep);
        QVERIFY(other);
        QCOMPARE(watch->WatchPid(other->processId(), next).found, Found::Watching);
        break;
    case Ending::Destroyed:
        watch.reset();
        break;
    }
    End(*child);
    Settle(pidfd);
    QCOMPARE(listener.ended, 0);
    QVERIFY(listener.failed.empty());
    if (other) {
        // The new watch is the one on.
        QCOMPARE(next.ended, 0);
        End(*other);
        QTRY_COMPARE(next.ended, 1);
        QCOMPARE(listener.ended, 0);
    }
}

void LinuxProgramWatchTest::aWatchNotBegunKeepsTheOneOn_data()
{
    anotherUsersProcess_data();
}

// A second start's wait for nothing is refused; the wait on goes on.
void LinuxProgramWatchTest::aWatchNotBegunKeepsTheOneOn()
{
    QFETCH(bool, pidfd);
    QProcess* child = Start(Child::Sleep);
    QVERIFY(child);
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    Listener refused;
    QCOMPARE(watch.WatchPid(child->processId(), listener).found, Found::Watching);
    QCOMPARE(watch.WatchName("offtide-no-such-program", refused).found, Found::NoSuchProcess);
    QCOMPARE(watch.WatchPid(std::numeric_limits<pid_t>::max(), refused).found, Found::NoSuchProcess);
    QVERIFY(watch.Watching());
    End(*child);
    QTRY_COMPARE(listener.ended, 1);
    QCOMPARE(refused.ended, 0);
}

void LinuxProgramWatchTest::watchAgainFromTheListener_data()
{
    anotherUsersProcess_data();
}

// The listener may begin the next watch while it is told of the last.
void LinuxProgramWatchTest::watchAgainFromTheListener()
{
    QFETCH(bool, pidfd);
    QProcess* first = Start(Child::Sleep);
    QProcess* second = Start(Child::Sleep);
    QVERIFY(first && second);
    LinuxProgramWatch watch(QStringLiteral("/proc"), pidfd);
    Listener listener;
    std::optional<WatchStart> again;
    listener.then = [&] { again = watch.WatchPid(second->processId(), listener); };
    QCOMPARE(watch.WatchPid(first->processId(), listener).found, Found::Watching);
    End(*first);
    QTRY_COMPARE(listener.ended, 1);
    QVERIFY(again);
    QCOMPARE(again->found, Found::Watching);
    QVERIFY(watch.Watching());
    End(*second);
    QTRY_COMPARE(listener.ended, 2);
}

void LinuxProgramWatchTest::WriteFake(const QList<FakeProcess>& processes)
{
    fake_ = std::make_unique<QTemporaryDir>();
    QVERIFY(fake_->isValid());
    const QDir root(fake_->path());
    // What else lives in /proc is not a process.
    QVERIFY(root.mkpath(QStringLiteral("net")));
    QVERIFY(QFile::link(FakeDir(kFirstFake), root.filePath(QStringLiteral("self"))));
    qint64 pid = kFirstFake;
    for (const FakeProcess& process : processes)
        WriteFakeProcess(process.self ? QCoreApplication::applicationPid() : pid++, process);
}

void LinuxProgramWatchTest::WriteFakeProcess(qint64 pid, const FakeProcess& process)
{
    const QDir root(fake_->path());
    QVERIFY(root.mkpath(FakeDir(pid)));
    // The kernel keeps 15 bytes of the name.
    const QByteArray comm = process.comm.left(15);
    const QByteArray uid = QByteArray::number(process.otherUser ? ::getuid() + 1 : ::getuid());
    const QByteArray stat = QByteArray::number(pid) + " (" + comm + ") " + process.state + " 1 1 1 0 -1 " +
                            QByteArray::number(process.kernelThread ? 0x00208040 : 0x00400100) +
                            " 10 0 0 0 5 3 0 0 20 0 1 0 " + QByteArray::number(process.startTicks) +
                            " 1000 100 18446744073709551615 0 0 0\n";
    const QByteArray status = "Name:\t" + comm + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" +
                              QByteArray::number(pid) + "\nUid:\t" + uid + '\t' + uid + '\t' + uid + '\t' + uid +
                              "\nGid:\t0\t0\t0\t0\n";
    for (const auto& [file, text] : {std::pair{"stat", stat}, std::pair{"status", status},
                                     std::pair{"cmdline", process.cmdline}, std::pair{"comm", comm + '\n'}}) {
        QFile out(root.filePath(FakeDir(pid) + '/' + QLatin1String(file)));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(text), text.size());
    }
}

void LinuxProgramWatchTest::nameMatches_data()
{
    QTest::addColumn<FakeProcess>("process");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    const FakeProcess ffmpeg{QByteArrayLiteral("/usr/bin/ffmpeg\0-i\0in.mkv\0"), "ffmpeg"};
    QTest::newRow("argv[0]'s file name") << ffmpeg << "ffmpeg" << true;
    QTest::newRow("only the start of the name") << ffmpeg << "ffm" << false;
    QTest::newRow("a longer name") << ffmpeg << "ffmpeg2" << false;
    QTest::newRow("a path") << ffmpeg << "/usr/bin/ffmpeg" << false;

    // exec -a: argv[0] is its own, comm the program file's.
    const FakeProcess alias{QByteArrayLiteral("renamed\0" "30\0"), "sleep"};
    QTest::newRow("argv[0] over comm") << alias << "renamed" << true;
    QTest::newRow("comm under argv[0]") << alias << "sleep" << true;

    // A script started by its #! line: argv[0] is the interpreter, comm
    // the script's file name, cut to 15 bytes.
    const FakeProcess script{QByteArrayLiteral("/usr/bin/python3\0./nightly-backup.py\0"), "nightly-backup.py"};
    QTest::newRow("comm cut short") << script << "nightly-backup.py" << true;
    QTest::newRow("comm as ps shows it") << script << "nightly-backup." << true;
    QTest::newRow("the same 15 bytes, another end") << script << "nightly-backup.sh" << true;
    QTest::newRow("interpreter") << script << "python3" << true;
    // argv[0] starts like the cut comm: it is the full name, and another.
    const FakeProcess version{QByteArrayLiteral("/opt/render-worker-v1\0"), "render-worker-v1"};
    QTest::newRow("argv[0] in full says another") << version << "render-worker-v2" << false;
    QTest::newRow("argv[0] in full") << version << "render-worker-v1" << true;
    // Cut only where comm is full.
    const FakeProcess shortComm{QByteArrayLiteral(""), "backup"};
    QTest::newRow("short comm, longer name") << shortComm << "backup-tool" << false;

    // A command line written over in one string: its first word is no
    // file name; comm tells.
    const FakeProcess sshd{QByteArrayLiteral("sshd: anna@pts/0\0\0\0\0"), "sshd"};
    QTest::newRow("argv written over") << sshd << "sshd" << true;
    QTest::newRow("argv written over, a piece of it") << sshd << "0" << false;
    const FakeProcess shell{QByteArrayLiteral("-bash\0"), "bash"};
    QTest::newRow("login shell") << shell << "bash" << true;

    FakeProcess kernel{"", "kthreadd"};
    kernel.kernelThread = true;
    QTest::newRow("kernel thread") << kernel << "kthreadd" << false;
    FakeProcess other = ffmpeg;
    other.otherUser = true;
    QTest::newRow("another user's") << other << "ffmpeg" << false;
    FakeProcess zombie = ffmpeg;
    zombie.state = 'Z';
    QTest::newRow("ended, not yet collected") << zombie << "ffmpeg" << false;
    FakeProcess self = ffmpeg;
    self.self = true;
    QTest::newRow("this program") << self << "ffmpeg" << false;
}

// Which processes a name means, watched by start time (a fake /proc has
// no pidfds): one fake process each.
void LinuxProgramWatchTest::nameMatches()
{
    QFETCH(FakeProcess, process);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    WriteFake({process});
    LinuxProgramWatch watch(fake_->path(), false);
    Listener listener;
    const WatchStart start = watch.WatchName(name.toStdString(), listener);
    QCOMPARE(start.found, matches ? Found::Watching : Found::NoSuchProcess);
    QCOMPARE(start.count, matches ? 1 : 0);
    QCOMPARE(QString::fromStdString(start.name), name);
}

namespace {
enum class Change { None, Removed, Reused, Zombie };
}
Q_DECLARE_METATYPE(Change)

void LinuxProgramWatchTest::lookingAgainSeesTheEnd_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("ended");
    QTest::newRow("unchanged") << Change::None << 0;
    QTest::newRow("its folder gone") << Change::Removed << 1;
    QTest::newRow("its id used again") << Change::Reused << 1;
    QTest::newRow("ended, not yet collected") << Change::Zombie << 1;
}

// Without pidfds the id and start time tell a process, so an id that has
// gone to a newer process is not taken for the one watched.
void LinuxProgramWatchTest::lookingAgainSeesTheEnd()
{
    QFETCH(Change, change);
    QFETCH(int, ended);
    FakeProcess watched{QByteArrayLiteral("/usr/bin/ffmpeg\0"), "ffmpeg"};
    WriteFake({watched});
    LinuxProgramWatch watch(fake_->path(), false);
    Listener listener;
    const WatchStart start = watch.WatchPid(kFirstFake, listener);
    QCOMPARE(start.found, Found::Watching);
    QCOMPARE(QString::fromStdString(start.name), "ffmpeg");

    switch (change) {
    case Change::None:
        break;
    case Change::Removed:
        QVERIFY(QDir(fake_->filePath(FakeDir(kFirstFake))).removeRecursively());
        break;
    case Change::Reused:
        watched.startTicks += 100;
        WriteFakeProcess(kFirstFake, watched);
        break;
    case Change::Zombie:
        watched.state = 'Z';
        WriteFakeProcess(kFirstFake, watched);
        break;
    }
    if (ended)
        QTRY_COMPARE(listener.ended, ended);
    Settle(false);
    QCOMPARE(listener.ended, ended);
    QVERIFY(listener.failed.empty());
}

// This user's programs by name, each once, sorted.
void LinuxProgramWatchTest::runningNames()
{
    FakeProcess kernel{"", "kworker/0:1"};
    kernel.kernelThread = true;
    FakeProcess other{QByteArrayLiteral("/usr/bin/firefox\0"), "firefox"};
    other.otherUser = true;
    FakeProcess zombie{"", "defunct"};
    zombie.state = 'Z';
    FakeProcess self{QByteArrayLiteral("/usr/bin/offtide\0"), "offtide"};
    self.self = true;
    WriteFake({
        {QByteArrayLiteral("/usr/bin/ffmpeg\0-i\0in.mkv\0"), "ffmpeg"},
        {QByteArrayLiteral("ffmpeg\0"), "ffmpeg"},
        {QByteArrayLiteral("sshd: anna@pts/0\0\0\0"), "sshd"},
        {QByteArrayLiteral("-bash\0"), "bash"},
        // No command line: comm names it.
        {"", "pipewire"},
        // A name with spaces and parentheses, which stat shows as it is.
        {QByteArrayLiteral("/opt/Tool (beta)/Tool (beta)\0--x\0"), "Tool (beta)"},
        {QByteArrayLiteral("/usr/bin/python3\0./nightly-backup.py\0"), "nightly-backup.py"},
        kernel,
        other,
        zombie,
        self,
    });
    LinuxProgramWatch watch(fake_->path());
    QCOMPARE(Listed(watch.RunningNames()),
             (QStringList{"Tool (beta)", "bash", "ffmpeg", "pipewire", "python3", "sshd"}));
}

// A program started here is on the list of the real /proc.
void LinuxProgramWatchTest::runningNamesOfThisMachine()
{
    QVERIFY(Start(Child::LongName));
    LinuxProgramWatch watch;
    const std::vector<std::string> names = watch.RunningNames();
    QVERIFY(std::find(names.begin(), names.end(), longName_.toStdString()) != names.end());
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    QVERIFY(std::adjacent_find(names.begin(), names.end()) == names.end());
}

QTEST_GUILESS_MAIN(LinuxProgramWatchTest)
#include "program_watch_test.moc"
