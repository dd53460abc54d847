// A clipboard reader that asks for a format and then stops: for a large format it takes the
// start of the INCR transfer and never deletes the property, so that the owner's next chunk is
// never asked for. Prints "incr" or "whole" once the owner answered, then waits until killed.
//   stalled_reader TARGET
#include "XcbTestTools.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TARGET\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t property = internAtom(c, "STALLED_READ");
    xcb_convert_selection(c, window, internAtom(c, "CLIPBOARD"), internAtom(c, argv[1]), property,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    const xcb_atom_t incr = internAtom(c, "INCR");
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (notify->property == XCB_NONE) {
                std::printf("refused\n");
                std::fflush(stdout);
                return 1;
            }
            // Read without deleting: the owner waits for the delete before its next chunk.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                nullptr);
            std::printf("%s\n", reply != nullptr && reply->type == incr ? "incr" : "whole");
            std::fflush(stdout);
            std::free(reply);
        }
        std::free(event);
    }
    return 0;
}
