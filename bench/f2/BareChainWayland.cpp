// The least an F2 transfer can do on a wlroots desktop (sway), to measure Paradon's F2 against:
// a window of its own ("BareChain", xdg-shell) that, at F2 in its keyboard focus, takes the
// clipboard with the number (wlr data control: the text types Paradon offers for a number), asks
// the compositor to activate the receiver (wlr foreign toplevel: the toplevel titled
// RECEIVER_TITLE, activated with the seat) and waits for the toplevel's state saying it is
// activated, types Ctrl+V through a virtual keyboard of its own, and answers the receiver's
// reads of the clipboard. Nothing else: no save of the user's clipboard, no modifier check, no
// restore. Exits one second after the receiver's first read, printing when F2 came (its
// CLOCK_MONOTONIC ns) and the steps' times after it.
//
// As on X11 the F2 reaches it as a key event in its own window, the way it reaches Paradon: the
// window costs only the compositor's key delivery to a focused client, which any program that
// takes F2 pays (about half a millisecond from the press's send on sway headless).
// What needs no F2 is ready before it: the virtual keyboard with its keymap, the list of
// toplevels, the clipboard's device. Keymaps that arrive after F2 are not compiled (no more keys
// are read).
//
//   bare_chain_wayland RECEIVER_TITLE NUMBER
#include "bench/f2/VirtualKeymap.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>
#include <wayland-client.h>

namespace {

struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string title;
    std::string pendingTitle;
    bool activated = false;
    bool pendingActivated = false;
};

enum class Step { WaitingForF2, Activating, Serving };

struct Chain {
    std::string receiverTitle;
    std::string number;

    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* shell = nullptr;
    zwlr_data_control_manager_v1* dataControl = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;

    zwlr_data_control_device_v1* device = nullptr;
    zwlr_data_control_offer_v1* selection = nullptr; // the clipboard's offer before ours
    zwp_virtual_keyboard_v1* virtualKeyboard = nullptr;
    VirtualKeymap keys;

    wl_keyboard* keyboard = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;

    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool closed = false;

    std::vector<std::unique_ptr<Toplevel>> toplevels;
    Step step = Step::WaitingForF2;
    long long firstRead = -1;
    // When each step happened (CLOCK_MONOTONIC ns), printed at exit: F2 received, the receiver
    // activated, the first read.
    long long f2At = 0;
    long long activatedAt = 0;
    long long readAt = 0;
    bool failed = false;
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long monotonicMs()
{
    return monotonicNs() / 1000000;
}

Toplevel* toplevelOf(Chain& chain, zwlr_foreign_toplevel_handle_v1* handle)
{
    for (const auto& toplevel : chain.toplevels) {
        if (toplevel->handle == handle) {
            return toplevel.get();
        }
    }
    return nullptr;
}

Toplevel* receiver(Chain& chain)
{
    for (const auto& toplevel : chain.toplevels) {
        if (toplevel->title == chain.receiverTitle) {
            return toplevel.get();
        }
    }
    return nullptr;
}

// Ctrl+V, Control's modifier with the press of "v" and without it after, as a real keyboard's
// state would be.
void typePaste(Chain& chain)
{
    zwp_virtual_keyboard_v1* keyboard = chain.virtualKeyboard;
    const std::uint32_t time = keyTimeNow();
    zwp_virtual_keyboard_v1_key(keyboard, time, chain.keys.control, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_modifiers(keyboard, chain.keys.controlMask, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, time, chain.keys.v, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, time, chain.keys.v, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_key(keyboard, time, chain.keys.control, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    wl_display_flush(chain.display);
}

// The clipboard's source: the number, in the text types Paradon offers it in.
void sourceSend(void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd)
{
    auto& chain = *static_cast<Chain*>(data);
    std::size_t done = 0;
    while (done < chain.number.size()) {
        const ssize_t n = write(fd, chain.number.data() + done, chain.number.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    close(fd);
    if (chain.firstRead < 0) {
        chain.readAt = monotonicNs();
        chain.firstRead = chain.readAt / 1000000;
    }
}

void sourceCancelled(void*, zwlr_data_control_source_v1* source)
{
    zwlr_data_control_source_v1_destroy(source);
}

const zwlr_data_control_source_v1_listener sourceListener{sourceSend, sourceCancelled};

// At F2: the clipboard taken and the receiver asked for, in one flush.
void startChain(Chain& chain)
{
    Toplevel* target = receiver(chain);
    if (target == nullptr) {
        std::fprintf(stderr, "bare_chain_wayland: no window titled %s\n",
                     chain.receiverTitle.c_str());
        chain.failed = true;
        return;
    }
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(chain.dataControl);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &chain);
    for (const char* type :
         {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"}) {
        zwlr_data_control_source_v1_offer(source, type);
    }
    zwlr_data_control_device_v1_set_selection(chain.device, source);
    zwlr_foreign_toplevel_handle_v1_activate(target->handle, chain.seat);
    wl_display_flush(chain.display);
    chain.step = Step::Activating;
}

// The window's keyboard.
void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size)
{
    auto& chain = *static_cast<Chain*>(data);
    if (chain.step != Step::WaitingForF2 || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ||
        chain.xkb == nullptr) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        chain.xkb, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) {
        return;
    }
    xkb_state_unref(chain.keyState);
    xkb_keymap_unref(chain.keymap);
    chain.keymap = keymap;
    chain.keyState = xkb_state_new(keymap);
}

void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

void keyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state)
{
    auto& chain = *static_cast<Chain*>(data);
    if (chain.step == Step::WaitingForF2 && state == WL_KEYBOARD_KEY_STATE_PRESSED &&
        chain.keyState != nullptr &&
        xkb_state_key_get_one_sym(chain.keyState, key + 8) == XKB_KEY_F2) {
        chain.f2At = monotonicNs();
        startChain(chain);
    }
}

void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group)
{
    auto& chain = *static_cast<Chain*>(data);
    if (chain.keyState != nullptr) {
        xkb_state_update_mask(chain.keyState, depressed, latched, locked, 0, 0, group);
    }
}

void keyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener keyboardListener{keyboardKeymap, keyboardEnter,     keyboardLeave,
                                            keyboardKey,    keyboardModifiers, keyboardRepeat};

void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& chain = *static_cast<Chain*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && chain.keyboard == nullptr) {
        chain.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(chain.keyboard, &keyboardListener, &chain);
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener{seatCapabilities, seatName};

// The compositor's toplevels: the receiver found by its title, its activation by its state.
void toplevelTitle(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title)
{
    if (Toplevel* toplevel = toplevelOf(*static_cast<Chain*>(data), handle)) {
        toplevel->pendingTitle = title;
    }
}

void toplevelAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void toplevelOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void toplevelState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states)
{
    if (Toplevel* toplevel = toplevelOf(*static_cast<Chain*>(data), handle)) {
        const auto* begin = static_cast<const std::uint32_t*>(states->data);
        const auto* end = begin + states->size / sizeof(std::uint32_t);
        toplevel->pendingActivated =
            std::find(begin, end, std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) !=
            end;
    }
}

// The end of one change of a toplevel: its state as a whole.
void toplevelDone(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto& chain = *static_cast<Chain*>(data);
    Toplevel* toplevel = toplevelOf(chain, handle);
    if (toplevel == nullptr) {
        return;
    }
    toplevel->title = toplevel->pendingTitle;
    toplevel->activated = toplevel->pendingActivated;
    if (chain.step == Step::Activating && toplevel->activated && toplevel == receiver(chain)) {
        chain.activatedAt = monotonicNs();
        typePaste(chain);
        chain.step = Step::Serving;
    }
}

void toplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto& chain = *static_cast<Chain*>(data);
    std::erase_if(chain.toplevels,
                  [&](const auto& toplevel) { return toplevel->handle == handle; });
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

void toplevelParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener toplevelListener{
    toplevelTitle, toplevelAppId, toplevelOutput, toplevelOutput,
    toplevelState, toplevelDone,  toplevelClosed, toplevelParent};

void managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                     zwlr_foreign_toplevel_handle_v1* handle)
{
    auto& chain = *static_cast<Chain*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, &chain);
    chain.toplevels.push_back(std::move(toplevel));
}

void managerFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener managerListener{managerToplevel, managerFinished};

// The clipboard's device: the offers of the clipboard before ours are kept only to be let go.
void offerType(void*, zwlr_data_control_offer_v1*, const char*) {}

const zwlr_data_control_offer_v1_listener offerListener{offerType};

void deviceDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, data);
}

void deviceSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    auto& chain = *static_cast<Chain*>(data);
    if (chain.selection != nullptr) {
        zwlr_data_control_offer_v1_destroy(chain.selection);
    }
    chain.selection = offer;
}

void deviceFinished(void* data, zwlr_data_control_device_v1*)
{
    static_cast<Chain*>(data)->failed = true;
}

void devicePrimary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    if (offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

const zwlr_data_control_device_v1_listener deviceListener{deviceDataOffer, deviceSelection,
                                                          deviceFinished, devicePrimary};

// The window: a plain grey buffer once the first configure came.
void shellPing(void*, xdg_wm_base* shell, std::uint32_t serial)
{
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener shellListener{shellPing};

wl_buffer* greyBuffer(wl_shm* shm, int width, int height)
{
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("bare-chain-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return nullptr;
    }
    void* pixels = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels != MAP_FAILED) {
        std::memset(pixels, 0xc0, size_t(size));
        munmap(pixels, size_t(size));
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto& chain = *static_cast<Chain*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!chain.configured) {
        chain.configured = true;
        wl_surface_attach(chain.surface, chain.buffer, 0, 0);
        wl_surface_damage(chain.surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    wl_surface_commit(chain.surface);
}

const xdg_surface_listener surfaceListener{surfaceConfigure};

void toplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}

void toplevelClose(void* data, xdg_toplevel*)
{
    static_cast<Chain*>(data)->closed = true;
}

void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener windowListener{toplevelConfigure, toplevelClose, toplevelBounds,
                                           toplevelCapabilities};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto& chain = *static_cast<Chain*>(data);
    const auto is = [&](const wl_interface& candidate) {
        return std::strcmp(interface, candidate.name) == 0;
    };
    const auto bind = [&](const wl_interface& bound, std::uint32_t wanted) {
        return wl_registry_bind(registry, name, &bound, std::min(version, wanted));
    };
    if (is(wl_compositor_interface)) {
        chain.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        chain.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    } else if (is(wl_seat_interface) && chain.seat == nullptr) {
        chain.seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
        wl_seat_add_listener(chain.seat, &seatListener, &chain);
    } else if (is(xdg_wm_base_interface)) {
        chain.shell = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(chain.shell, &shellListener, &chain);
    } else if (is(zwlr_data_control_manager_v1_interface)) {
        chain.dataControl = static_cast<zwlr_data_control_manager_v1*>(
            bind(zwlr_data_control_manager_v1_interface, 1));
    } else if (is(zwlr_foreign_toplevel_manager_v1_interface)) {
        chain.toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
        zwlr_foreign_toplevel_manager_v1_add_listener(chain.toplevelManager, &managerListener,
                                                      &chain);
    } else if (is(zwp_virtual_keyboard_manager_v1_interface)) {
        chain.keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: bare_chain_wayland RECEIVER_TITLE NUMBER\n", stderr);
        return 2;
    }
    // A reader that closes its end early must not end the chain.
    std::signal(SIGPIPE, SIG_IGN);
    Chain chain;
    chain.receiverTitle = argv[1];
    chain.number = argv[2];
    chain.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    chain.display = wl_display_connect(nullptr);
    if (chain.display == nullptr) {
        std::fputs("bare_chain_wayland: no Wayland display\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(chain.display);
    wl_registry_add_listener(registry, &registryListener, &chain);
    wl_display_roundtrip(chain.display);
    if (chain.compositor == nullptr || chain.shm == nullptr || chain.seat == nullptr ||
        chain.shell == nullptr || chain.dataControl == nullptr ||
        chain.toplevelManager == nullptr || chain.keyboardManager == nullptr) {
        std::fputs("bare_chain_wayland: the compositor lacks data control, foreign toplevels, "
                   "virtual keyboards or xdg-shell\n",
                   stderr);
        return 1;
    }
    if (chain.xkb == nullptr || !makeVirtualKeymap(chain.keys)) {
        std::fputs("bare_chain_wayland: no keymap\n", stderr);
        return 1;
    }
    chain.virtualKeyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(chain.keyboardManager, chain.seat);
    zwp_virtual_keyboard_v1_keymap(chain.virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                   chain.keys.fd, chain.keys.size);
    chain.device = zwlr_data_control_manager_v1_get_data_device(chain.dataControl, chain.seat);
    zwlr_data_control_device_v1_add_listener(chain.device, &deviceListener, &chain);

    chain.buffer = greyBuffer(chain.shm, 240, 80);
    if (chain.buffer == nullptr) {
        std::fputs("bare_chain_wayland: no buffer\n", stderr);
        return 1;
    }
    chain.surface = wl_compositor_create_surface(chain.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(chain.shell, chain.surface);
    xdg_surface_add_listener(shellSurface, &surfaceListener, &chain);
    xdg_toplevel* window = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(window, &windowListener, &chain);
    xdg_toplevel_set_title(window, "BareChain");
    xdg_toplevel_set_app_id(window, "BareChain");
    wl_surface_commit(chain.surface);

    const int fd = wl_display_get_fd(chain.display);
    while (!chain.failed && !chain.closed &&
           (chain.firstRead < 0 || monotonicMs() - chain.firstRead < 1000)) {
        while (wl_display_prepare_read(chain.display) != 0) {
            if (wl_display_dispatch_pending(chain.display) < 0) {
                return 1;
            }
        }
        wl_display_flush(chain.display);
        pollfd connection{fd, POLLIN, 0};
        const int timeout =
            chain.firstRead < 0 ? -1 : int(std::max(0LL, chain.firstRead + 1000 - monotonicMs()));
        if (poll(&connection, 1, timeout) > 0) {
            if (wl_display_read_events(chain.display) < 0) {
                return 1;
            }
        } else {
            wl_display_cancel_read(chain.display);
        }
        if (wl_display_dispatch_pending(chain.display) < 0) {
            std::fputs("bare_chain_wayland: the connection broke\n", stderr);
            return 1;
        }
    }
    wl_display_disconnect(chain.display);
    if (chain.readAt != 0) {
        std::printf("F2 received at %lld ns, the receiver active %.2f ms and its read %.2f ms "
                    "after it\n",
                    chain.f2At, double(chain.activatedAt - chain.f2At) / 1e6,
                    double(chain.readAt - chain.f2At) / 1e6);
    }
    return chain.failed ? 1 : 0;
}
