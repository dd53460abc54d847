// A plain top-level window for the end-to-end tests: named and classed CLASS, with its
// process id, optionally started minimised, or without WM_CLASS or _NET_WM_PID as some toolkits
// make them. Prints its window id, then a line for every key it receives, until killed; a key
// with Control held pastes the clipboard's UTF8_STRING, printed as "pasted TEXT".
//   test_window CLASS [--iconic] [--no-class] [--no-pid]
#include "XcbTestTools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CLASS [--iconic]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    bool iconic = false;
    bool withClass = true;
    bool withPid = true;
    // Only CLASS is required; each later argument is checked against every flag, so flags may come
    // in any order, repeat, or be unknown without effect.
    for (int i = 2; i < argc; ++i) {
        iconic = iconic || std::strcmp(argv[i], "--iconic") == 0;
        withClass = withClass && std::strcmp(argv[i], "--no-class") != 0;
        withPid = withPid && std::strcmp(argv[i], "--no-pid") != 0;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // X takes the value list in the order of the mask's bits, so the background pixel must come
    // before the event mask; focus and property events are selected but ignored by the loop below.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS |
                                                        XCB_EVENT_MASK_FOCUS_CHANGE |
                                                        XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(name.size()), name.data());
    if (withClass) {
        // WM_CLASS holds instance and class, each ending in NUL: "term" gives "term\0term\0", ten
        // bytes.
        const std::string wmClass = name + '\0' + name + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
    }
    if (withPid) {
        const uint32_t pid = static_cast<uint32_t>(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    const xcb_atom_t clipboard = internAtom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const xcb_atom_t pasted = internAtom(c, "TEST_WINDOW_PASTE");
    // WM_HINTS: input and initial state (ICCCM 4.1.2.4); 3 is IconicState, 1 NormalState.
    const uint32_t hints[9] = {1 | 2, 1, iconic ? 3u : 1u, 0, 0, 0, 0, 0, 0};
    // Nine 32-bit fields are the whole WM_HINTS structure; fields past the initial state stay
    // zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, hints);
    // Mapped only after every property is set, so the window manager reads the hints and the
    // initial state when it manages the window.
    xcb_map_window(c, window);
    xcb_flush(c);
    // Printed in decimal after the flush, so a test that reads the id can already use it on the
    // server.
    std::printf("%u\n", window);
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Masking with 0x7f clears the bit that marks events sent with SendEvent, so synthetic
        // keys are printed and paste too.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            std::printf("key %u state %u\n", key->detail, key->state);
            std::fflush(stdout);
            if ((key->state & XCB_MOD_MASK_CONTROL) != 0) {
                // The request carries the key's timestamp rather than the current time; the
                // owner's answer arrives as SelectionNotify with the text in TEST_WINDOW_PASTE on
                // this window.
                xcb_convert_selection(c, window, clipboard, utf8, pasted, key->time);
                xcb_flush(c);
            }
        } else if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            // A None property means the owner refused or nobody owns the clipboard, and an empty
            // "pasted " line is printed; otherwise the property is deleted as it is read, and at
            // most 65536 four-byte units are fetched.
            xcb_get_property_reply_t* reply =
                notify->property == XCB_NONE
                    ? nullptr
                    : xcb_get_property_reply(c,
                                             xcb_get_property(c, 1, window, pasted,
                                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                                             nullptr);
            const int length = reply != nullptr ? xcb_get_property_value_length(reply) : 0;
            // The value has no terminating NUL, so the length bounds the print.
            std::printf("pasted %.*s\n", length,
                        reply != nullptr ? static_cast<const char*>(xcb_get_property_value(reply))
                                         : "");
            std::fflush(stdout);
            // Freeing a null reply in the refused case does nothing.
            std::free(reply);
        }
        std::free(event);
    }
    return 0;
}
