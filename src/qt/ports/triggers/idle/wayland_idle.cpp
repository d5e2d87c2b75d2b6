/*
 * Keeps its own Wayland connection and works out the idle time from the compositor's idled and
 * resumed events. The first Query connects and waits in waiting_; socket activity drives
 * OnReadable, whose listeners set flags and bind globals, and once the sync callback has come
 * Start asks for the notification and answers those waiting. After that Query answers from idle_
 * and idleSince_ without a round trip. Fail and FailSoon set failed_, which nothing clears, so
 * later questions get the same reason.
 */
#include "ports/triggers/idle/wayland_idle.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace offtide::qt {

struct WaylandIdle::Listeners {
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<WaylandIdle*>(data);
        // Only the first seat and the first notifier are bound; with several seats, input at the
        // others is not seen.
        if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!self->notifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Synced(void* data, wl_callback*, uint32_t) { static_cast<WaylandIdle*>(data)->synced_ = true; }
    static void Idled(void* data, ext_idle_notification_v1*)
    {
        auto* self = static_cast<WaylandIdle*>(data);
        self->idle_ = true;
        self->idleSince_.start();
    }
    static void Resumed(void* data, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(data)->idle_ = false; }

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_callback_listener kSync{Synced};
    static constexpr ext_idle_notification_v1_listener kNotification{Idled, Resumed};
};

WaylandIdle::WaylandIdle() = default;

WaylandIdle::~WaylandIdle()
{
    Close();
}

void WaylandIdle::Query(Done done)
{
    if (failed_) {
        done(IdleReading::Unknown(*failed_));
        return;
    }
    if (notification_) {
        done(Reading());
        return;
    }
    waiting_.push_back(std::move(done));
    // Questions asked while the connection is being set up only join the list; the first one's
    // Connect serves them all.
    if (!display_)
        Connect();
}

IdleReading WaylandIdle::Reading() const
{
    // The idled event comes after 1000 ms without input, so 2500 ms after it the reading is 3500.
    // Before it the reading is 0, even at 900 ms without input.
    return IdleReading::Idle(idle_ ? kWaylandIdleStepMs + idleSince_.elapsed() : 0);
}

void WaylandIdle::Connect()
{
    // Only the session's own compositor: never the default socket name where
    // the environment names none.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        FailSoon("no WAYLAND_DISPLAY");
        return;
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        FailSoon(std::string("cannot connect: ") + std::strerror(errno));
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::kRegistry, this);
    // Answered once the compositor has listed its globals.
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &Listeners::kSync, this);
    // Requests are only buffered until flushed; left there, they would bring no answer to wake the
    // notifier.
    wl_display_flush(display_);
    readable_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &WaylandIdle::OnReadable);
    // Covers the whole handshake; once Start has made the notification or a failure is noted, it
    // does nothing.
    QTimer::singleShot(kIdleAnswerMs, this, [this] {
        if (!notification_ && !failed_)
            Fail("the compositor did not answer within " + std::to_string(kIdleAnswerMs) + " ms");
    });
}

void WaylandIdle::OnReadable()
{
    if (!display_)
        return;
    // Events already read are dispatched first; otherwise read what came.
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) {
        Fail(std::string("the connection ended: ") + std::strerror(errno));
        return;
    }
    // The listeners only note what they hear; acting on it (which may close
    // the connection) waits until libwayland is done with it.
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) {
        Fail(std::string("the connection failed: ") + std::strerror(wl_display_get_error(display_)));
        return;
    }
    // The sync answer comes after the globals, so a notifier_ or seat_ still null in Start means
    // the compositor offers none. The notification_ check keeps Start from running again on later
    // events.
    if (synced_ && !notification_)
        Start();
    // Start may have failed and closed the connection; otherwise its new request has to be sent.
    if (display_)
        wl_display_flush(display_);
}

void WaylandIdle::Start()
{
    if (sync_) {
        wl_callback_destroy(sync_);
        sync_ = nullptr;
    }
    if (!notifier_) {
        Fail("the compositor offers no ext_idle_notifier_v1");
        return;
    }
    if (!seat_) {
        Fail("the compositor offers no seat");
        return;
    }
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, kWaylandIdleStepMs, seat_);
    ext_idle_notification_v1_add_listener(notification_, &Listeners::kNotification, this);
    Answer(Reading());
}

void WaylandIdle::Fail(const std::string& why)
{
    // Set before the waiting callbacks run, so one that asks again gets the reason at once and
    // does not reconnect.
    failed_ = "Wayland: " + why;
    Close();
    Answer(IdleReading::Unknown(*failed_));
}

void WaylandIdle::FailSoon(const std::string& why)
{
    failed_ = "Wayland: " + why;
    // From the event loop, as the connected case answers.
    QTimer::singleShot(0, this, [this] { Answer(IdleReading::Unknown(*failed_)); });
}

void WaylandIdle::Answer(const IdleReading& reading)
{
    // Emptied first, so a callback that calls Query cannot change the list while it is walked.
    for (Done& done : std::exchange(waiting_, {}))
        done(reading);
}

void WaylandIdle::Close()
{
    delete std::exchange(readable_, nullptr);
    if (notification_)
        ext_idle_notification_v1_destroy(std::exchange(notification_, nullptr));
    if (notifier_)
        ext_idle_notifier_v1_destroy(std::exchange(notifier_, nullptr));
    if (seat_)
        wl_seat_destroy(std::exchange(seat_, nullptr));
    if (sync_)
        wl_callback_destroy(std::exchange(sync_, nullptr));
    if (registry_)
        wl_registry_destroy(std::exchange(registry_, nullptr));
    // Last, as the proxies above belong to this connection. Each pointer is nulled as it goes, so
    // the destructor can call Close again after a Fail.
    if (display_)
        wl_display_disconnect(std::exchange(display_, nullptr));
}

}  // namespace offtide::qt
