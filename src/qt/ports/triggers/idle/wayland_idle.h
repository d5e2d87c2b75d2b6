// The idle time as a Wayland compositor tells it through ext-idle-notify-v1,
// on a connection of its own to the compositor (Qt's own is not at hand in
// Qt 6.4). The compositor only says when no input has come for a timeout
// and when input comes again, so this asks to hear of every second without
// input and counts on from there: the reading is at most a second short,
// and counts from the port's first question at the earliest.
#pragma once

#include "ports/triggers/idle/idle_provider.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_callback;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
class QSocketNotifier;

namespace offtide::qt {

// How long without input the compositor waits before it says so.
inline constexpr int kWaylandIdleStepMs = 1000;

class WaylandIdle : public QObject, public IdleProvider {
public:
    WaylandIdle();
    ~WaylandIdle() override;

    // The first question connects, and is answered from the event loop once
    // the compositor has said what it offers (within kIdleAnswerMs); later
    // ones at once. A connection that fails or is lost is not made again.
    void Query(Done done) override;

private:
    struct Listeners;
    friend struct Listeners;

    void Connect();
    void OnReadable();
    void Start();
    // Gives up on the compositor, for good.
    void Fail(const std::string& why);
    // The same before anything was opened, answered from the event loop.
    void FailSoon(const std::string& why);
    void Answer(const IdleReading& reading);
    void Close();
    IdleReading Reading() const;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_callback* sync_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    QSocketNotifier* readable_ = nullptr;
    bool synced_ = false;
    bool idle_ = false;
    // Since the compositor said the user is idle.
    QElapsedTimer idleSince_;
    std::optional<std::string> failed_;
    std::vector<Done> waiting_;
};

}  // namespace offtide::qt
