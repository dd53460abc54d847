// The keyboard and pointer of the Plasma test bed: presses keys and clicks on KWin through its
// fake-input protocol, the way KDE Connect's remote input or the desktop portal itself does. KWin
// 5.27 offers no virtual-keyboard protocol, so wtype has nothing to talk to there.
//
//   plasma-keys STEP...
//
// Each STEP is a Linux key code (input-event-codes.h): `60` presses and releases F2, `+42`
// only presses Shift and `-42` releases it, `wait:MS` pauses. The pointer too: `move:X,Y` puts
// it at X,Y on the screen, and `click:BUTTON` presses and releases a button (input-event-codes.h:
// 272 the left one, 273 the right one). The keys go out in order on one
// connection, and the program returns once KWin has handled every one of them (a round trip),
// so a test that reads the focused program afterwards reads what the keys did.
//
// KWin lets only trusted programs use the protocol; the bed runs it with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
#include "fake-input-client.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
    uint32_t version = 0;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        // keyboard_key came with version 4.
        globals->version = version < 4 ? version : 4;
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

constexpr uint32_t released = 0;
constexpr uint32_t pressed = 1;

bool parseCode(const char* text, uint32_t& code)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > 0x2ff) {
        return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

// The pointer's buttons, BTN_LEFT (0x110) to BTN_TASK.
bool parseButton(const char* text, uint32_t& code)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 0x110 || value > 0x117) {
        return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CODE|+CODE|-CODE|wait:MS|move:X,Y|click:BUTTON...\n",
                     argv[0]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "plasma-keys: no Wayland display\n");
        return 3;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.fakeInput == nullptr || globals.version < 4) {
        std::fprintf(stderr, "plasma-keys: the compositor offers no fake keyboard (version %u)\n",
                     globals.version);
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "plasma-keys",
                                         "the Paradon test bed's keyboard");
    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        uint32_t code = 0;
        if (std::strncmp(step, "wait:", 5) == 0) {
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(step + 5)));
        } else if (std::strncmp(step, "move:", 5) == 0) {
            int x = 0;
            int y = 0;
            if (std::sscanf(step + 5, "%d,%d", &x, &y) != 2) {
                std::fprintf(stderr, "plasma-keys: what place is '%s'?\n", step);
                return 2;
            }
            org_kde_kwin_fake_input_pointer_motion_absolute(globals.fakeInput,
                                                            wl_fixed_from_int(x),
                                                            wl_fixed_from_int(y));
        } else if (std::strncmp(step, "click:", 6) == 0 && parseButton(step + 6, code)) {
            org_kde_kwin_fake_input_button(globals.fakeInput, code, pressed);
            org_kde_kwin_fake_input_button(globals.fakeInput, code, released);
        } else if ((step[0] == '+' || step[0] == '-') && parseCode(step + 1, code)) {
            org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, code,
                                                 step[0] == '+' ? pressed : released);
        } else if (parseCode(step, code)) {
            org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, code, pressed);
            org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, code, released);
        } else {
            std::fprintf(stderr, "plasma-keys: what is '%s'?\n", step);
            return 2;
        }
    }
    const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
