// Presses and releases F2 through a virtual keyboard of its own (zwp_virtual_keyboard_v1, which
// sway and other wlroots compositors offer) into whatever surface has the keyboard focus, and
// prints the CLOCK_MONOTONIC time (ns) at which the press was handed to the compositor: the start
// of one F2 as the benchmark measures it from outside the program.
//
// A wlroots seat types with one keyboard at a time; a key from another keyboard first sends every
// client with a keyboard that keyboard's keymap, which each compiles before it reads the key. A
// user's F2 comes from the keyboard already in use, so the keymap goes out beforehand: a Shift
// press and release (which types nothing), a round trip, and a pause in which the clients take
// the keymap in. Only then is F2 pressed and timed. Nor is the keyboard unplugged while the
// transfer runs, which could hand the seat to another keyboard and its keymap to every client:
//
//   press_f2_wayland [HOLD_SECONDS]
//       after printing, keeps the keyboard for HOLD_SECONDS (default 0), or until ended by a
//       signal.
#include "bench/f2/VirtualKeymap.h"
#include "virtual-keyboard-unstable-v1-client.h"

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

} // namespace

int main(int argc, char** argv)
{
    const int hold = argc > 1 ? std::atoi(argv[1]) : 0;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("press_f2_wayland: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.keyboards == nullptr) {
        std::fputs("press_f2_wayland: the compositor offers no virtual keyboard\n", stderr);
        return 1;
    }
    VirtualKeymap keys;
    if (!makeVirtualKeymap(keys)) {
        std::fputs("press_f2_wayland: no keymap\n", stderr);
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keys.fd, keys.size);

    zwp_virtual_keyboard_v1_key(keyboard, keyTimeNow(), keys.shift, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, keyTimeNow(), keys.shift, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (wl_display_roundtrip(display) < 0) {
        std::fputs("press_f2_wayland: the compositor refused the keyboard\n", stderr);
        return 1;
    }
    const timespec settle{0, 300000000};
    nanosleep(&settle, nullptr);

    // The press goes out alone, so that the time is the press's own.
    zwp_virtual_keyboard_v1_key(keyboard, keyTimeNow(), keys.f2, WL_KEYBOARD_KEY_STATE_PRESSED);
    timespec sent{};
    clock_gettime(CLOCK_MONOTONIC, &sent);
    wl_display_flush(display);
    zwp_virtual_keyboard_v1_key(keyboard, keyTimeNow(), keys.f2, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (wl_display_roundtrip(display) < 0) {
        std::fputs("press_f2_wayland: the connection broke\n", stderr);
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(sent.tv_sec) * 1000000000LL + sent.tv_nsec);
    std::fflush(stdout);
    // Held: whatever the compositor says meanwhile is read, so that its buffer never fills.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left =
            (start.tv_sec + hold - now.tv_sec) * 1000LL + (start.tv_nsec - now.tv_nsec) / 1000000;
        if (left <= 0) {
            break;
        }
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&connection, 1, int(left)) > 0 && wl_display_dispatch(display) < 0) {
            break;
        }
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    close(keys.fd);
    wl_display_disconnect(display);
    return 0;
}
