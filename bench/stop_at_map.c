/* Preloaded by bench/start_cost.py: ends the process at its first window map
 * request, before the request is sent, so that what is counted is the start
 * up to the map and nothing after it. */
#include <stdint.h>
#include <unistd.h>

typedef struct {
    unsigned int sequence;
} xcb_void_cookie_t;

xcb_void_cookie_t xcb_map_window(void *connection, uint32_t window)
{
    (void)connection;
    (void)window;
    _exit(0);
}
