// The waits that end in a countdown's last minute other than a time: a
// program that ends, a computer gone quiet, a user gone away. What a
// command line or the dialog asks for is named here, and so is what the
// core needs of the platform to see it happen; the front ends carry these
// ports out with their platform's calls, the rules stay in the core.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

enum class TriggerKind {
    After,  // when the watched programs have all ended
    Quiet,  // when CPU, disk and network have stayed low for the minutes
    Away,   // when there has been no keyboard or mouse input for the minutes
};

// "quiet" and "away" take 1 to this many minutes: what the display shows.
inline constexpr std::int32_t kMaxTriggerMinutes = 99 * 60 + 59;

struct TriggerRequest {
    TriggerKind kind = TriggerKind::After;
    // Quiet and Away: the minutes it must last.
    std::int32_t minutes = 0;
    // After: a process id (pid > 0), or else every program of this user
    // with this name.
    std::int64_t pid = 0;
    std::string name;

    bool operator==(const TriggerRequest&) const = default;
};

// --- After: a program's end -------------------------------------------

// What a watch found when it began.
struct WatchStart {
    enum class Found {
        Watching,       // at least one process is watched
        NoSuchProcess,  // nothing runs by that id or name
        CannotWatch,    // it runs, but cannot be watched (reason says why)
    };
    Found found = Found::NoSuchProcess;
    // The program's name as a person knows it ("ffmpeg"): for a pid, the
    // name of that process.
    std::string name;
    // How many processes are watched.
    int count = 0;
    // Watched by pid, and another user's process.
    bool otherUser = false;
    std::string reason;
};

// Told what became of a watch, from the event loop, never from inside the
// call that began it.
class ProgramWatchListener {
public:
    virtual ~ProgramWatchListener() = default;
    // The last watched process has ended.
    virtual void ProgramsEnded() = 0;
    // The watch cannot go on (reason in the system's words).
    virtual void ProgramWatchFailed(std::string reason) = 0;
};

class ProgramWatch {
public:
    virtual ~ProgramWatch() = default;
    // Begins watching the process with this id, or every process of this
    // user (on Windows, of this session) with this name. One that begins
    // (Watching) replaces the watch that was on; one that does not leaves
    // that watch as it was. Never waits on a process: the end is seen from
    // the event loop and told to listener, once, unless Stop comes first.
    virtual WatchStart WatchPid(std::int64_t pid, ProgramWatchListener& listener) = 0;
    virtual WatchStart WatchName(std::string_view name, ProgramWatchListener& listener) = 0;
    // Ends the watch; nothing is told after this.
    virtual void Stop() = 0;
    // The names of this user's running programs, each once, for the
    // dialog's list.
    virtual std::vector<std::string> RunningNames() = 0;
};

// --- Quiet: the computer's activity -------------------------------------

// One reading of what the whole computer has done since it started. Each
// count is cumulative; what cannot be read on this machine is left empty
// and left out of the judgement.
struct ActivitySample {
    // A steady clock's reading in milliseconds, one that runs on while the
    // machine sleeps where the platform has one.
    std::int64_t atMs = 0;
    // Busy time of all cores together (not idle, not waiting for I/O).
    std::optional<std::uint64_t> cpuBusyMs;
    // Bytes read and written on whole disks (not their partitions).
    std::optional<std::uint64_t> diskBytes;
    // Bytes in and out on every network interface but loopback.
    std::optional<std::uint64_t> netBytes;
};

class ActivitySampler {
public:
    virtual ~ActivitySampler() = default;
    // A few small reads; never waits.
    virtual ActivitySample Read() = 0;
};

// --- Away: the user's input ---------------------------------------------

struct IdleReading {
    // Whether the desktop said; otherwise reason says why not.
    bool known = false;
    // Time since the last keyboard or mouse input.
    std::int64_t idleMs = 0;
    std::string reason;

    static IdleReading Idle(std::int64_t ms) { return {true, ms, {}}; }
    static IdleReading Unknown(std::string why) { return {false, 0, std::move(why)}; }
};

class IdleMonitor {
public:
    using Done = std::function<void(IdleReading)>;
    virtual ~IdleMonitor() = default;
    // Asks the desktop how long the user has been away. Never waits: done
    // runs once, on the UI thread, before this returns or later from the
    // event loop. A port that is destroyed first drops its pending answers.
    virtual void Query(Done done) = 0;
};

// The ports a front end has; any may be null where it has none, and a
// trigger that needs a missing one is refused.
struct TriggerPorts {
    ProgramWatch* programs = nullptr;
    ActivitySampler* activity = nullptr;
    IdleMonitor* idle = nullptr;
};

}  // namespace offtide
