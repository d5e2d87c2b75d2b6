#include "ports/triggers/program_watch.h"

#include "ports/triggers/kernel_files.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace offtide::qt {

namespace {

// The kernel keeps this many bytes of a program's name in comm
// (TASK_COMM_LEN less its terminating zero).
constexpr std::size_t kCommLength = 15;
// stat's flags of a kernel thread (PF_KTHREAD).
constexpr std::uint64_t kKernelThread = 0x00200000;

// What /proc/PID/stat says past the name in parentheses.
struct StatFields {
    char state = 0;
    std::uint64_t flags = 0;
    std::uint64_t startTicks = 0;

    // A zombie has ended; only its parent has not yet collected it.
    bool Ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

std::string ProcessFile(const std::string& proc, pid_t pid, const char* file)
{
    return proc + '/' + std::to_string(pid) + '/' + file;
}

std::optional<StatFields> ReadStat(const std::string& proc, pid_t pid)
{
    const std::optional<std::string> text = ReadKernelFile(ProcessFile(proc, pid, "stat"), 4096);
    // The name may hold spaces and parentheses itself: it ends at the last ")".
    const std::size_t close = text ? text->rfind(')') : std::string::npos;
    if (close == std::string::npos)
        return std::nullopt;
    // Field 3 (state) onwards: flags is field 9, the start time field 22.
    const std::vector<std::string_view> words = Words(std::string_view(*text).substr(close + 1));
    if (words.size() < 20 || words[0].size() != 1)
        return std::nullopt;
    const std::optional<std::uint64_t> flags = ReadCount(words[6]);
    const std::optional<std::uint64_t> start = ReadCount(words[19]);
    if (!flags || !start)
        return std::nullopt;
    return StatFields{words[0][0], *flags, *start};
}

// The real uid, the user who started it (a setuid program stays its
// starter's), from status; /proc/PID itself belongs to root for processes
// that made themselves undumpable, such as ssh-agent.
std::optional<uid_t> ReadUid(const std::string& proc, pid_t pid)
{
    const std::optional<std::string> text = ReadKernelFile(ProcessFile(proc, pid, "status"), 8192);
    const std::size_t at = text ? text->find("\nUid:") : std::string::npos;
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t end = std::min(text->find('\n', at + 1), text->size());
    const std::vector<std::string_view> words = Words(std::string_view(*text).substr(at + 5, end - at - 5));
    const std::optional<std::uint64_t> uid = words.empty() ? std::nullopt : ReadCount(words[0]);
    if (!uid || *uid > std::numeric_limits<uid_t>::max())
        return std::nullopt;
    return uid_t(*uid);
}

std::string ReadComm(const std::string& proc, pid_t pid)
{
    std::string comm = ReadKernelFile(ProcessFile(proc, pid, "comm"), 64).value_or(std::string());
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

// The file name of argv[0], as the program was started; empty where it
// does not tell: no command line (a kernel thread, a zombie), or one a
// program wrote over with a line of its own ("sshd: anna@pts/0", a
// browser's whole command line in one string).
std::string ArgvName(const std::string& proc, pid_t pid)
{
    const std::optional<std::string> line = ReadKernelFile(ProcessFile(proc, pid, "cmdline"), 4096);
    const std::size_t end = line ? line->find('\0') : std::string::npos;
    if (end == std::string::npos)
        return {};
    std::string_view first = std::string_view(*line).substr(0, end);
    const bool more = line->find_first_not_of('\0', end) != std::string::npos;
    if (!more && first.find(' ') != std::string_view::npos)
        return {};
    first.remove_prefix(std::min(first.rfind('/') + 1, first.size()));
    // A login shell's argv[0] is its name after a "-".
    if (first.size() > 1 && first.front() == '-')
        first.remove_prefix(1);
    return std::string(first);
}

bool NameMatches(std::string_view name, const std::string& argvName, const std::string& comm)
{
    if (name == argvName || name == comm)
        return true;
    // comm is the program file's name cut short by the kernel. An argv[0]
    // that begins the same way is that name in full, and another one.
    return comm.size() == kCommLength && name.size() > kCommLength && name.substr(0, kCommLength) == comm &&
           std::string_view(argvName).substr(0, kCommLength) != comm;
}

// A process of this user that is running and not a kernel thread.
struct Listed {
    pid_t pid = 0;
    std::uint64_t startTicks = 0;
    std::string argvName;
    std::string comm;
};

std::vector<Listed> OwnProcesses(const std::string& proc)
{
    std::vector<Listed> found;
    DIR* folder = ::opendir(proc.c_str());
    if (!folder)
        return found;
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(folder)) {
        const std::optional<std::uint64_t> number = ReadCount(entry->d_name);
        if (!number || *number == 0 || *number > std::uint64_t(std::numeric_limits<pid_t>::max()))
            continue;
        const auto pid = pid_t(*number);
        if (pid == self || ReadUid(proc, pid) != me)
            continue;
        const std::optional<StatFields> stat = ReadStat(proc, pid);
        if (!stat || stat->Ended() || (stat->flags & kKernelThread))
            continue;
        found.push_back({pid, stat->startTicks, ArgvName(proc, pid), ReadComm(proc, pid)});
    }
    ::closedir(folder);
    return found;
}

int OpenPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// A pidfd is readable once its process has ended.
short PollNow(int fd)
{
    pollfd one{fd, POLLIN, 0};
    while (::poll(&one, 1, 0) < 0) {
        if (errno != EINTR)
            return POLLERR;
    }
    return one.revents;
}

std::string Reason(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

LinuxProgramWatch::LinuxProgramWatch(const QString& procRoot, bool usePidfd, QObject* parent)
    : QObject(parent),
      proc_(QFile::encodeName(procRoot).toStdString()),
      pidfd_(usePidfd),
      lookAgain_(new QTimer(this))
{
    lookAgain_->setInterval(1000);
    connect(lookAgain_, &QTimer::timeout, this, &LinuxProgramWatch::LookAgain);
}

LinuxProgramWatch::~LinuxProgramWatch()
{
    Release();
}

WatchStart LinuxProgramWatch::WatchPid(std::int64_t pid, ProgramWatchListener& listener)
{
    return Replace(listener, [this, pid] { return BeginPid(pid); });
}

WatchStart LinuxProgramWatch::WatchName(std::string_view name, ProgramWatchListener& listener)
{
    return Replace(listener, [this, name] { return BeginName(name); });
}

WatchStart LinuxProgramWatch::Replace(ProgramWatchListener& listener, const std::function<WatchStart()>& begin)
{
    // Nothing is told while the new watch is looked for.
    ProgramWatchListener* const before = std::exchange(listener_, nullptr);
    std::vector<Watched> kept = std::exchange(watched_, {});
    WatchStart start = begin();
    if (start.found != WatchStart::Found::Watching) {
        // A watch that does not begin leaves the one that was on as it was.
        watched_ = std::move(kept);
        listener_ = before;
        return start;
    }
    std::vector<Watched> now = std::exchange(watched_, std::move(kept));
    Release();
    watched_ = std::move(now);
    for (const Watched& process : watched_)
        if (process.fd < 0)
            lookAgain_->start();
    listener_ = &listener;
    return start;
}

WatchStart LinuxProgramWatch::BeginPid(std::int64_t pid)
{
    WatchStart start;
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return start;
    const auto id = pid_t(pid);
    switch (Begin(id, std::nullopt, start.reason)) {
    case Began::Gone:
        return start;
    case Began::Failed:
        start.found = WatchStart::Found::CannotWatch;
        return start;
    case Began::Watching:
        break;
    }
    start.found = WatchStart::Found::Watching;
    start.count = 1;
    start.name = ArgvName(proc_, id);
    if (start.name.empty())
        start.name = ReadComm(proc_, id);
    // Only another user's processes are hidden (procfs's hidepid).
    const std::optional<uid_t> uid = ReadUid(proc_, id);
    start.otherUser = !uid || *uid != ::getuid();
    return start;
}

WatchStart LinuxProgramWatch::BeginName(std::string_view name)
{
    WatchStart start;
    start.name = std::string(name);
    if (name.empty())
        return start;
    std::string reason;
    for (const Listed& process : OwnProcesses(proc_)) {
        if (!NameMatches(name, process.argvName, process.comm))
            continue;
        // Between the listing and now its id may have gone to another
        // process: Begin checks the start time.
        std::string why;
        if (Begin(process.pid, process.startTicks, why) == Began::Failed && reason.empty())
            reason = std::move(why);
    }
    start.count = int(watched_.size());
    if (watched_.empty()) {
        if (!reason.empty())
            start.found = WatchStart::Found::CannotWatch;
        start.reason = std::move(reason);
        return start;
    }
    start.found = WatchStart::Found::Watching;
    return start;
}

void LinuxProgramWatch::Stop()
{
    listener_ = nullptr;
    Release();
}

std::vector<std::string> LinuxProgramWatch::RunningNames()
{
    std::set<std::string> names;
    for (Listed& process : OwnProcesses(proc_)) {
        std::string& name = process.argvName.empty() ? process.comm : process.argvName;
        if (!name.empty())
            names.insert(std::move(name));
    }
    return {names.begin(), names.end()};
}

LinuxProgramWatch::Began LinuxProgramWatch::Begin(pid_t pid, std::optional<std::uint64_t> startTicks,
                                                  std::string& reason)
{
    if (pidfd_) {
        const int fd = OpenPidfd(pid);
        if (fd < 0 && errno == ESRCH)
            return Began::Gone;
        if (fd < 0 && errno == ENOSYS) {
            // A kernel before 5.3: looked at every second from now on.
            pidfd_ = false;
        } else if (fd < 0) {
            // EINVAL: the id of a thread that does not lead its process.
            reason = Reason("pidfd_open", errno);
            return Began::Failed;
        } else {
            // Already ended, or the id went to another process meanwhile.
            const bool ended = PollNow(fd) != 0;
            const std::optional<StatFields> stat = startTicks ? ReadStat(proc_, pid) : std::nullopt;
            if (ended || (startTicks && (!stat || stat->startTicks != *startTicks))) {
                ::close(fd);
                return Began::Gone;
            }
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd] { Readable(fd); });
            watched_.push_back({pid, fd, 0, notifier});
            return Began::Watching;
        }
    }
    const std::optional<StatFields> stat = ReadStat(proc_, pid);
    if (!stat) {
        const int error = errno;
        // It runs, but its files are hidden or cannot be read.
        if (error != ENOENT && error != ESRCH && (::kill(pid, 0) == 0 || errno == EPERM)) {
            reason = Reason(ProcessFile(proc_, pid, "stat").c_str(), error);
            return Began::Failed;
        }
        return Began::Gone;
    }
    if (stat->Ended() || (startTicks && stat->startTicks != *startTicks))
        return Began::Gone;
    watched_.push_back({pid, -1, stat->startTicks, nullptr});
    lookAgain_->start();
    return Began::Watching;
}

void LinuxProgramWatch::Readable(int fd)
{
    std::size_t index = 0;
    while (index < watched_.size() && watched_[index].fd != fd)
        ++index;
    if (index == watched_.size())
        return;
    const short events = PollNow(fd);
    if (events & (POLLIN | POLLHUP)) {
        Forget(index);
        TellIfEnded();
    } else if (events & (POLLERR | POLLNVAL))
        Fail("pidfd: " + std::string(events & POLLNVAL ? "not open" : "error"));
}

void LinuxProgramWatch::LookAgain()
{
    for (std::size_t index = watched_.size(); index-- > 0;) {
        const Watched& process = watched_[index];
        if (process.fd >= 0)
            continue;
        const std::optional<StatFields> stat = ReadStat(proc_, process.pid);
        // A file that cannot be read for a while (too many open files) is
        // looked at again; one that has gone means the process has.
        const bool gone = stat ? stat->Ended() || stat->startTicks != process.startTicks
                               : errno == ENOENT || errno == ESRCH || (::kill(process.pid, 0) < 0 && errno == ESRCH);
        if (gone)
            Forget(index);
    }
    TellIfEnded();
}

void LinuxProgramWatch::Forget(std::size_t index)
{
    const Watched process = watched_[index];
    watched_.erase(watched_.begin() + std::ptrdiff_t(index));
    if (process.notifier) {
        process.notifier->setEnabled(false);
        // Deleted later: this may run inside its own signal.
        process.notifier->deleteLater();
        ::close(process.fd);
    }
}

void LinuxProgramWatch::TellIfEnded()
{
    if (!watched_.empty())
        return;
    lookAgain_->stop();
    // Cleared first: the listener may begin another watch.
    if (ProgramWatchListener* listener = std::exchange(listener_, nullptr))
        listener->ProgramsEnded();
}

void LinuxProgramWatch::Fail(std::string reason)
{
    ProgramWatchListener* listener = std::exchange(listener_, nullptr);
    Release();
    if (listener)
        listener->ProgramWatchFailed(std::move(reason));
}

void LinuxProgramWatch::Release()
{
    lookAgain_->stop();
    while (!watched_.empty())
        Forget(watched_.size() - 1);
}

}  // namespace offtide::qt
