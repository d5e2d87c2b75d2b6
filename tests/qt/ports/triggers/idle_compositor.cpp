// A Wayland compositor with nothing but a seat and ext_idle_notifier_v1, for
// the Wayland idle provider's test: Debian 12's sway and weston do not offer
// that protocol. Usage: idle_compositor SOCKET [--no-notifier]; the socket
// is made in XDG_RUNTIME_DIR. It prints "ready" once it listens and
// "notification TIMEOUT" for each notification a client asks for, and
// reads commands from standard input, one a line: "idle" and "resume" send
// idled and resumed to every notification, "quit" ends it.
#include "ext-idle-notify-v1-server-protocol.h"

#include <wayland-server.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<wl_resource*> notifications;
wl_display* display = nullptr;

void DestroyRequest(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// The seat's requests are never made by the client under test.
void Ignore(wl_client*, wl_resource*, uint32_t) {}
const struct wl_seat_interface kSeat = {Ignore, Ignore, Ignore, DestroyRequest};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
    wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
}

const struct ext_idle_notification_v1_interface kNotification = {DestroyRequest};

void NotificationGone(wl_resource* resource)
{
    notifications.erase(std::remove(notifications.begin(), notifications.end(), resource), notifications.end());
}

void GetNotification(wl_client* client, wl_resource*, uint32_t id, uint32_t timeout, wl_resource*)
{
    wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
    wl_resource_set_implementation(notification, &kNotification, nullptr, NotificationGone);
    notifications.push_back(notification);
    std::printf("notification %u\n", timeout);
    std::fflush(stdout);
}

const struct ext_idle_notifier_v1_interface kNotifier = {DestroyRequest, GetNotification};

void BindNotifier(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, int(version), id);
    wl_resource_set_implementation(notifier, &kNotifier, nullptr, nullptr);
}

int OnInput(int fd, uint32_t, void*)
{
    static std::string line;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        wl_display_terminate(display);
        return 0;
    }
    line.append(buffer, std::size_t(n));
    for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
        const std::string command = line.substr(0, end);
        for (wl_resource* notification : notifications) {
            if (command == "idle")
                ext_idle_notification_v1_send_idled(notification);
            else if (command == "resume")
                ext_idle_notification_v1_send_resumed(notification);
        }
        if (command == "quit")
            wl_display_terminate(display);
    }
    wl_display_flush_clients(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOCKET [--no-notifier]\n", argv[0]);
        return 2;
    }
    display = wl_display_create();
    if (wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "cannot listen at %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    wl_global_create(display, &wl_seat_interface, 1, nullptr, BindSeat);
    if (argc < 3 || std::strcmp(argv[2], "--no-notifier") != 0)
        wl_global_create(display, &ext_idle_notifier_v1_interface, 1, nullptr, BindNotifier);
    wl_event_loop_add_fd(wl_display_get_event_loop(display), STDIN_FILENO, WL_EVENT_READABLE, OnInput, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
