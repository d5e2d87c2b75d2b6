/* Starts a program and reports, from the X server's own events, when its
 * first top-level window is mapped (MapNotify), when that window is first
 * drawn (the first DamageNotify of the XDamage extension) and when it has
 * settled: the last drawing of its start, the one followed by QUIET_MS
 * without any. Nothing is polled: the tool sleeps in poll() on the X
 * connection.
 *
 *   xwatch TIMEOUT_MS QUIET_MS PROGRAM [ARGUMENTS...]
 *
 * Prints, one per line, "start S" (CLOCK_MONOTONIC seconds just before the
 * fork), "pid P", then "mapped MS", "frame MS" and "settled MS" in
 * milliseconds after start, or "timeout" when they do not come in time, or
 * "exited" when the program ends first. QUIET_MS must be shorter than the
 * program's own redraws (Offtide's first tick comes a second after its
 * start). Then waits for the program, which
 * the caller ends, and exits with its status. Only windows whose _NET_WM_PID
 * is the program's (or that carry none) count, so a window of another client
 * cannot be taken for the program's.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* A window can be gone by the time its damage object is made: ignore that. */
static int ignore_error(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

/* The pid in _NET_WM_PID, 0 if the window has none (or is gone). */
static long window_pid(Display *display, Window window, Atom net_wm_pid)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    long pid = 0;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != NULL && format == 32 && count == 1)
        pid = (long)*(unsigned long *)data;
    if (data != NULL)
        XFree(data);
    return pid;
}

static int wait_child(pid_t child)
{
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s TIMEOUT_MS QUIET_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const double timeout = atof(argv[1]) / 1000.0;
    const double quiet = atof(argv[2]) / 1000.0;

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xwatch: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 2;
    }
    int damage_event, damage_error;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(display);
    /* Creation and mapping of every top-level window. */
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const int xfd = ConnectionNumber(display);
    fcntl(xfd, F_SETFD, FD_CLOEXEC);

    const double start = now();
    const pid_t child = fork();
    if (child < 0) {
        perror("xwatch: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[3], argv + 3);
        fprintf(stderr, "xwatch: cannot run %s: %s\n", argv[3], strerror(errno));
        _exit(127);
    }
    printf("start %.6f\npid %ld\n", start, (long)child);
    fflush(stdout);

    Window target = None;
    double mapped = -1.0;
    double drawn = -1.0; /* the latest drawing of the target, once it has a first */
    while (1) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const double at = now();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                /* Made before the window can be drawn, so no frame is missed. */
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && target == None &&
                       !event.xmap.override_redirect) {
                const long pid = window_pid(display, event.xmap.window, net_wm_pid);
                if (pid == 0 || pid == (long)child) {
                    target = event.xmap.window;
                    mapped = at;
                    printf("mapped %.3f\n", (mapped - start) * 1000.0);
                    fflush(stdout);
                }
            } else if (event.type == damage_event + XDamageNotify) {
                const XDamageNotifyEvent *damage = (const XDamageNotifyEvent *)&event;
                if (target != None && damage->drawable == target) {
                    if (drawn < 0) {
                        printf("frame %.3f\n", (at - start) * 1000.0);
                        fflush(stdout);
                    }
                    drawn = at;
                }
                /* Report the next drawing of this window as well. */
                XDamageSubtract(display, damage->damage, None, None);
            }
        }
        if (drawn >= 0 && now() - drawn >= quiet) {
            printf("settled %.3f\n", (drawn - start) * 1000.0);
            fflush(stdout);
            XCloseDisplay(display);
            return wait_child(child);
        }
        double left = start + timeout - now();
        if (drawn >= 0 && drawn + quiet - now() < left)
            left = drawn + quiet - now();
        if (start + timeout - now() <= 0) {
            printf("timeout\n");
            fflush(stdout);
            XCloseDisplay(display);
            kill(child, SIGTERM);
            wait_child(child);
            return 1;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            printf("exited\n");
            fflush(stdout);
            return 1;
        }
        /* Woken by the X connection; the cap only notices a program that died. */
        struct pollfd wanted = {xfd, POLLIN, 0};
        poll(&wanted, 1, left < 0.1 ? (int)(left * 1000.0) + 1 : 100);
    }
}
