// The ext-idle-notify-v1 protocol's interface tables, as wayland-scanner
// writes them in C, compiled here with C linkage: the project compiles no C.
// In C++ a const table has external linkage only where an extern
// declaration comes first, the header's; the code's own hidden visibility
// then comes too late and is ignored, which a static library does not mind.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "ext-idle-notify-v1-client-protocol.h"
#include "ext-idle-notify-v1-protocol.c"
}
#pragma GCC diagnostic pop
