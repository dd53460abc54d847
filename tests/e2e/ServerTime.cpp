// Prints the X server's time now, as a launcher puts it into a startup id ("..._TIME<time>"):
// the time of a property change on a window of this client's own.
//
//   server_time
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>

int main(int, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, own, PropertyChangeMask);
    const Atom probe = XInternAtom(display, "SERVER_TIME_PROBE", False);
    XChangeProperty(display, own, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, own, PropertyChangeMask, &event);
    std::printf("%lu\n", event.xproperty.time);
    XCloseDisplay(display);
    return 0;
}
