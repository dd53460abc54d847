#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

// The keymap a benchmark's virtual keyboard (zwp_virtual_keyboard_v1) types with: plain "us",
// uploaded with the keyboard, so that its keys mean the same whatever the user's layout. The
// codes are evdev codes, as the protocol's key request takes them.
struct VirtualKeymap {
    int fd = -1;            // a memfd holding the keymap's text with its closing nul
    std::uint32_t size = 0; // of that text, nul included
    std::uint32_t f2 = 0;
    std::uint32_t shift = 0; // Shift_L
    std::uint32_t control = 0;
    std::uint32_t v = 0;
    std::uint32_t controlMask = 0; // the modifiers request's bit for Control
};

// The evdev code of the key giving keysym at the first level of the first layout; 0 for none.
// xkb numbers keys as X11 does, eight above their evdev codes.
inline std::uint32_t evdevKeyOf(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t code = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 8);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) == 1 && syms[0] == keysym) {
            return code - 8;
        }
    }
    return 0;
}

// The keymap compiled and written out; false (and an fd of -1) when xkbcommon or the memfd fail
// or a key is missing.
inline bool makeVirtualKeymap(VirtualKeymap& out)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return false;
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (keymap == nullptr) {
        return false;
    }
    out.f2 = evdevKeyOf(keymap, XKB_KEY_F2);
    out.shift = evdevKeyOf(keymap, XKB_KEY_Shift_L);
    out.control = evdevKeyOf(keymap, XKB_KEY_Control_L);
    out.v = evdevKeyOf(keymap, XKB_KEY_v);
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    out.controlMask = control == XKB_MOD_INVALID ? 0 : 1U << control;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (text == nullptr || out.f2 == 0 || out.shift == 0 || out.control == 0 || out.v == 0 ||
        out.controlMask == 0) {
        std::free(text);
        return false;
    }
    out.size = std::uint32_t(std::strlen(text) + 1);
    out.fd = memfd_create("bench-keymap", MFD_CLOEXEC);
    std::size_t done = 0;
    while (out.fd >= 0 && done < out.size) {
        const ssize_t n = write(out.fd, text + done, out.size - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    std::free(text);
    if (done < out.size) {
        if (out.fd >= 0) {
            close(out.fd);
        }
        out.fd = -1;
        return false;
    }
    return true;
}

// The time field of a virtual keyboard's key request: milliseconds of CLOCK_MONOTONIC, the clock
// the compositor stamps its own input with.
inline std::uint32_t keyTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000);
}
