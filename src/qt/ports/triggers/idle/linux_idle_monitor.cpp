/*
 * Runs each Query as a Round that works through the providers one at a time until one gives a
 * known reading. The Round carries the caller's callback, the order and the reasons so far, while
 * kept_ outlives it and puts the last provider that answered at the front of the next. AskNext
 * goes on from the provider's answer, whether that comes at once or from the event loop.
 */
#include "ports/triggers/idle/linux_idle_monitor.h"

#include "ports/triggers/idle/kde_idle.h"
#include "ports/triggers/idle/mutter_idle.h"
#include "ports/triggers/idle/wayland_idle.h"
#include "ports/triggers/idle/x11_idle.h"

#include <string>
#include <utility>

namespace offtide::qt {

struct LinuxIdleMonitor::Round {
    Done done;
    std::vector<std::size_t> order;
    std::size_t next = 0;
    std::string reasons;
};

namespace {

std::vector<std::unique_ptr<IdleProvider>> DesktopProviders(const BusOpener& sessionBus)
{
    std::vector<std::unique_ptr<IdleProvider>> providers;
    providers.push_back(std::make_unique<X11Idle>());
    providers.push_back(MutterIdle(sessionBus));
    providers.push_back(KdeIdle(sessionBus));
    providers.push_back(std::make_unique<WaylandIdle>());
    return providers;
}

}  // namespace

LinuxIdleMonitor::LinuxIdleMonitor(BusOpener sessionBus) : LinuxIdleMonitor(DesktopProviders(sessionBus)) {}

LinuxIdleMonitor::LinuxIdleMonitor(std::vector<std::unique_ptr<IdleProvider>> providers)
    : providers_(std::move(providers))
{
}

// The providers go first, and with them every answer still on its way.
LinuxIdleMonitor::~LinuxIdleMonitor() = default;

void LinuxIdleMonitor::Query(Done done)
{
    auto round = std::make_shared<Round>();
    round->done = std::move(done);
    // With kept_ at 2 of four providers the order is 2, 0, 1, 3; with none kept it is 0, 1, 2, 3.
    if (kept_)
        round->order.push_back(*kept_);
    for (std::size_t i = 0; i < providers_.size(); ++i) {
        if (i != kept_)
            round->order.push_back(i);
    }
    AskNext(round);
}

void LinuxIdleMonitor::AskNext(const std::shared_ptr<Round>& round)
{
    if (round->next == round->order.size()) {
        round->done(IdleReading::Unknown(round->reasons));
        return;
    }
    // Moved on before the question is put, as a provider may answer inside Query and reach AskNext
    // again.
    const std::size_t index = round->order[round->next++];
    providers_[index]->Query([this, round, index](IdleReading reading) {
        if (reading.known) {
            kept_ = index;
            round->done(std::move(reading));
            return;
        }
        // Rounds can overlap, so a failure clears only its own index, not one that another round
        // has kept since.
        if (kept_ == index)
            kept_.reset();
        if (!round->reasons.empty())
            round->reasons += "; ";
        round->reasons += reading.reason;
        AskNext(round);
    });
}

}  // namespace offtide::qt
