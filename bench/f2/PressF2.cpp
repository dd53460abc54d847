// Presses and releases F2 through XTest into whatever window has the focus, and prints the
// CLOCK_MONOTONIC time (ns) at which the press was handed to the X server: the start of one F2
// as the benchmark measures it from outside the program.
#include "bench/f2/XcbKeys.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xcb/xtest.h>

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("press_f2: no X display\n", stderr);
        return 1;
    }
    const xcb_keycode_t f2 = keycodeOf(connection, 0xffbf);
    if (f2 == 0) {
        std::fputs("press_f2: no key types F2\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The press goes out alone, so that the time is the press's own.
    xcb_test_fake_input(connection, XCB_KEY_PRESS, f2, XCB_CURRENT_TIME, root, 0, 0, 0);
    timespec sent{};
    clock_gettime(CLOCK_MONOTONIC, &sent);
    xcb_flush(connection);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, f2, XCB_CURRENT_TIME, root, 0, 0, 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("%lld\n", static_cast<long long>(sent.tv_sec) * 1000000000LL + sent.tv_nsec);
    xcb_disconnect(connection);
    return 0;
}
