// Measures how quickly a window answers the window manager's _NET_WM_PING, the way window
// managers tell a program that hangs: pings every 10 ms for the given time and reports the
// slowest round trip.
//   ping_probe WINDOW DURATION_MS [LIMIT_MS]
// Prints "pings N, slowest M ms"; exits 1 when a ping took longer than LIMIT_MS (100 by default)
// or went unanswered, 2 on a usage or display error.
#include "XcbTestTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <xcb/xcb.h>

namespace {} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW DURATION_MS [LIMIT_MS]\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const long duration = std::strtol(argv[2], nullptr, 10);
    const long limit = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 100;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = internAtom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(c, "_NET_WM_PING");
    // The answer goes to the root window (EWMH "_NET_WM_PING") for the window manager's
    // redirect mask; Qt adds StructureNotify, others SubstructureNotify: the probe sees both.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(duration);
    long pings = 0;
    long slowest = 0;
    uint32_t serial = 0;
    bool failed = false;
    while (Clock::now() < end && !failed) {
        ++serial;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        const auto sent = Clock::now();
        bool answered = false;
        while (!answered) {
            const long waited = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
            if (waited > limit) {
                std::printf("ping %u unanswered after %ld ms\n", serial, waited);
                failed = true;
                break;
            }
            xcb_generic_event_t* reply = xcb_poll_for_event(c);
            if (reply == nullptr) {
                pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
                poll(&wait, 1, 2);
                continue;
            }
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(reply);
            if ((reply->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == protocols &&
                message->data.data32[0] == ping && message->data.data32[1] == serial) {
                answered = true;
                const long took = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent)
                        .count());
                slowest = std::max(slowest, took);
                ++pings;
            }
            std::free(reply);
        }
        poll(nullptr, 0, 10);
    }
    std::printf("pings %ld, slowest %ld ms\n", pings, slowest);
    xcb_disconnect(c);
    return failed || pings == 0 ? 1 : 0;
}
