// Sees programs end on Linux. Each process is held by a pidfd (Linux 5.3),
// which turns readable when that process has ended and stays bound to it,
// so a process id that is used again later is never taken for the one
// watched; the event loop watches the pidfds. Where the kernel has no
// pidfds, each process's id and start time are looked at once a second.
#pragma once

#include "core/triggers.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <functional>

class QSocketNotifier;
class QTimer;

namespace offtide::qt {

class LinuxProgramWatch : public QObject, public offtide::ProgramWatch {
public:
    // Processes are named and listed from procRoot (tests give a folder in
    // its layout); usePidfd false looks every second even where the kernel
    // has pidfds.
    explicit LinuxProgramWatch(const QString& procRoot = QStringLiteral("/proc"), bool usePidfd = true,
                               QObject* parent = nullptr);
    ~LinuxProgramWatch() override;

    WatchStart WatchPid(std::int64_t pid, ProgramWatchListener& listener) override;
    // This user's processes whose program has that name, other than this
    // program itself.
    WatchStart WatchName(std::string_view name, ProgramWatchListener& listener) override;
    void Stop() override;
    // This user's programs, sorted; without kernel threads and this program.
    std::vector<std::string> RunningNames() override;

    // Whether a watch is on.
    bool Watching() const { return listener_ != nullptr; }
    // Whether processes are held by pidfds (false once the kernel said it
    // has none).
    bool UsesPidfds() const { return pidfd_; }

private:
    struct Watched {
        pid_t pid = 0;
        // The pidfd; -1 when looked at every second by start time.
        int fd = -1;
        std::uint64_t startTicks = 0;
        QSocketNotifier* notifier = nullptr;
    };
    enum class Began { Watching, Gone, Failed };

    // A new watch that begin finds; the one that was on stays unless it does.
    WatchStart Replace(ProgramWatchListener& listener, const std::function<WatchStart()>& begin);
    WatchStart BeginPid(std::int64_t pid);
    WatchStart BeginName(std::string_view name);
    // Holds the process, which must still have startTicks when given.
    Began Begin(pid_t pid, std::optional<std::uint64_t> startTicks, std::string& reason);
    void Readable(int fd);
    void LookAgain();
    void Forget(std::size_t index);
    void TellIfEnded();
    void Fail(std::string reason);
    void Release();

    std::string proc_;
    bool pidfd_;
    ProgramWatchListener* listener_ = nullptr;
    std::vector<Watched> watched_;
    QTimer* lookAgain_;
};

}  // namespace offtide::qt
