// Waits until an X selection has an owner: the harness uses it to wait for the tray
// (_NET_SYSTEM_TRAY_S0), which icewm starts a few hundred milliseconds after itself.
//
//   wait_for_selection SELECTION [TIMEOUT_MS]
//
// Exits 0 once the selection is owned, 1 on timeout, 2 when the display cannot be opened.
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SELECTION [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const long timeoutMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const Atom selection = XInternAtom(display, argv[1], False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        if (XGetSelectionOwner(display, selection) != None) {
            status = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    if (status != 0) {
        std::fprintf(stderr, "%s: %s has no owner after %ld ms\n", argv[0], argv[1], timeoutMs);
    }
    return status;
}
