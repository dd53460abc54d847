// Whether a program's window answers: sends it the window manager's _NET_WM_PING and prints
// how many milliseconds its answer took. A window answers through its program's event loop, so
// this times that loop as a user waiting for the window would.
//
//   ping_window WINDOW [TIMEOUT_MS]   exits 0 with the time, 1 without an answer in time
//   ping_window --server-time         prints the X server's time now (for startup ids)
//
// https://specifications.freedesktop.org/wm-spec/latest/ar01s06.html (_NET_WM_PING)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// A property change on a window of this client's own: the event carries the server's time.
Time serverTime(Display* display, Window root)
{
    const Window own = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, own, PropertyChangeMask);
    const Atom probe = XInternAtom(display, "PING_WINDOW_TIME", False);
    XChangeProperty(display, own, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, own, PropertyChangeMask, &event);
    XDestroyWindow(display, own);
    return event.xproperty.time;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WINDOW [TIMEOUT_MS] | --server-time\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    if (std::strcmp(argv[1], "--server-time") == 0) {
        std::printf("%lu\n", serverTime(display, root));
        return 0;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const long timeoutMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
    const Time time = serverTime(display, root);
    // The answer goes to the root window with SubstructureNotify/Redirect (it is meant for the
    // window manager): listen there for it.
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = long(time);
    event.xclient.data.l[2] = long(window);
    const auto start = std::chrono::steady_clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                Atom(answer.xclient.data.l[0]) == ping && Time(answer.xclient.data.l[1]) == time) {
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                std::printf("%ld\n", long(took.count()));
                return 0;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return 1;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, int(left.count()));
    }
}
