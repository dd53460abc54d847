// A clipboard owner that misbehaves, for the end-to-end tests of the transfer:
//   hostile_clipboard_owner stall N   lists N formats in TARGETS and never answers for any
//   hostile_clipboard_owner die       lists two formats and exits on the first request for one
// Prints "owner ready" once it owns the clipboard; runs until killed or another program takes
// the clipboard.
#include "XcbTestTools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "stall";
    const int count = argc > 2 ? std::atoi(argv[2]) : 6;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "hostile_clipboard_owner: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = internAtom(c, "CLIPBOARD");
    const xcb_atom_t targets = internAtom(c, "TARGETS");
    const xcb_atom_t atomType = internAtom(c, "ATOM");
    std::vector<xcb_atom_t> offered{targets};
    const char* names[] = {"UTF8_STRING", "text/plain", "text/html",    "image/png",
                           "STRING",      "TEXT",       "text/uri-list"};
    const int formats = mode == "die" ? 2 : count;
    for (int i = 0; i < formats && i < int(std::size(names)); ++i) {
        offered.push_back(internAtom(c, names[i]));
    }
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (owner == nullptr || owner->owner != window) {
        std::fprintf(stderr, "hostile_clipboard_owner: could not take the clipboard\n");
        return 1;
    }
    std::free(owner);
    std::printf("owner ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        if (type != XCB_SELECTION_REQUEST) {
            std::free(event);
            continue;
        }
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (request->target != targets) {
            if (mode == "die") {
                std::printf("owner dies\n");
                std::fflush(stdout);
                std::_Exit(0);
            }
            // Stalling: the request is never answered.
            std::free(event);
            continue;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                            atomType, 32, static_cast<uint32_t>(offered.size()), offered.data());
        notifyRequestor(c, *request, request->property);
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
