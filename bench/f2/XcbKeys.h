#pragma once

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

// The keycode that types keysym without modifiers on the server's current keyboard map; 0 when
// no key carries it.
inline xcb_keycode_t keycodeOf(xcb_connection_t* connection, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    if (mapping == nullptr) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t found = 0;
    for (int key = 0; key < count && found == 0; ++key) {
        if (keysyms[key * mapping->keysyms_per_keycode] == keysym) {
            found = xcb_keycode_t(setup->min_keycode + key);
        }
    }
    free(mapping);
    return found;
}
