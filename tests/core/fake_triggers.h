// Stand-ins for the trigger ports in the tests of every layer: programs
// that "run" until the test ends them, activity samples and idle times the
// test writes, each recorded as the countdown asks for it.
#pragma once

#include "triggers.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace offtide::testing_support {

class FakePrograms : public ProgramWatch {
public:
    // The running processes: pid → name; owner of another user where listed
    // in others.
    std::map<std::int64_t, std::string> running;
    std::vector<std::int64_t> others;

    WatchStart WatchPid(std::int64_t pid, ProgramWatchListener& listener) override
    {
        const auto it = running.find(pid);
        if (it == running.end())
            return {WatchStart::Found::NoSuchProcess, {}, 0, false, {}};
        Begin(listener, {pid});
        const bool other = std::find(others.begin(), others.end(), pid) != others.end();
        return {WatchStart::Found::Watching, it->second, 1, other, {}};
    }
    WatchStart WatchName(std::string_view name, ProgramWatchListener& listener) override
    {
        std::vector<std::int64_t> pids;
        for (const auto& [pid, running_name] : running)
            if (running_name == name)
                pids.push_back(pid);
        if (pids.empty())
            return {WatchStart::Found::NoSuchProcess, {}, 0, false, {}};
        const int count = int(pids.size());
        Begin(listener, std::move(pids));
        return {WatchStart::Found::Watching, std::string(name), count, false, {}};
    }
    void Stop() override
    {
        ++stops;
        listener_ = nullptr;
        watched_.clear();
    }
    std::vector<std::string> RunningNames() override
    {
        std::vector<std::string> names;
        for (const auto& [pid, name] : running)
            names.push_back(name);
        return names;
    }

    // The process ends; the listener hears when the last watched one has.
    void End(std::int64_t pid)
    {
        running.erase(pid);
        watched_.erase(std::remove(watched_.begin(), watched_.end(), pid), watched_.end());
        if (listener_ && watched_.empty()) {
            ProgramWatchListener* listener = std::exchange(listener_, nullptr);
            listener->ProgramsEnded();
        }
    }
    void Fail(std::string reason)
    {
        if (ProgramWatchListener* listener = std::exchange(listener_, nullptr))
            listener->ProgramWatchFailed(std::move(reason));
    }
    bool Watching() const { return listener_ != nullptr; }
    const std::vector<std::int64_t>& Watched() const { return watched_; }
    int stops = 0;

private:
    void Begin(ProgramWatchListener& listener, std::vector<std::int64_t> pids)
    {
        listener_ = &listener;
        watched_ = std::move(pids);
    }
    ProgramWatchListener* listener_ = nullptr;
    std::vector<std::int64_t> watched_;
};

// Each Read gives the sample the test set as now, and counts the reads.
class FakeActivity : public ActivitySampler {
public:
    ActivitySample Read() override
    {
        ++reads;
        return now;
    }
    ActivitySample now{0, 0, 0, 0};
    int reads = 0;
};

// Answers each query with idleMs, or holds it until the test answers.
class FakeIdle : public IdleMonitor {
public:
    void Query(Done done) override
    {
        ++queries;
        if (hold)
            held.push_back(std::move(done));
        else
            done(reading);
    }
    void Answer(const IdleReading& answer)
    {
        Done done = std::move(held.front());
        held.erase(held.begin());
        done(answer);
    }
    IdleReading reading = IdleReading::Idle(0);
    bool hold = false;
    std::vector<Done> held;
    int queries = 0;
};

}  // namespace offtide::testing_support
