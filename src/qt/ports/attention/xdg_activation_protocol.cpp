// The xdg-activation-v1 protocol's interface tables, as wayland-scanner
// writes them in C, compiled here with C linkage (see
// triggers/idle/ext_idle_notify_protocol.cpp for the attribute warning).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-activation-v1-protocol.c"
}
#pragma GCC diagnostic pop
