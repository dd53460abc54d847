// A clipboard owner that misbehaves, for the end-to-end tests of the transfer:
//   hostile_clipboard_owner stall N   lists N formats in TARGETS and never answers for any
//   hostile_clipboard_owner die       lists two formats and exits on the first request for one
//   hostile_clipboard_owner slow MS FILE
//                                     offers UTF8_STRING "abc" and image/png (FILE's bytes), and
//                                     answers for the image only MS milliseconds after it is asked
//   hostile_clipboard_owner growing 0 FILE
//                                     as slow, without delay, but lists only UTF8_STRING in its
//                                     first answer to TARGETS and the image too from the second on,
//                                     without taking the clipboard anew (a program whose formats
//                                     change after a reader learnt them); says "listed N" each time
// Prints "owner ready" once it owns the clipboard; runs until killed or another program takes
// the clipboard.
#include "XcbTestTools.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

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
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const xcb_atom_t png = internAtom(c, "image/png");
    std::string image;
    const bool answers = mode == "slow" || mode == "growing";
    if (answers) {
        std::ifstream file(argc > 3 ? argv[3] : "", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(file), {});
        offered.push_back(utf8);
        offered.push_back(png);
    } else {
        for (int i = 0; i < formats && i < int(std::size(names)); ++i) {
            offered.push_back(internAtom(c, names[i]));
        }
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

    int listings = 0;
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
        if (answers && (request->target == utf8 || request->target == png)) {
            // Answered in full, the image only after its delay, as a program that makes it.
            const bool isImage = request->target == png;
            if (isImage) {
                std::this_thread::sleep_for(std::chrono::milliseconds(count));
            }
            const std::string data = isImage ? image : std::string("abc");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                request->target, 8, static_cast<uint32_t>(data.size()),
                                data.data());
            notifyRequestor(c, *request, request->property);
            std::printf("answered %s\n", isImage ? "image/png" : "UTF8_STRING");
            std::fflush(stdout);
            std::free(event);
            continue;
        }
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
        // The image is listed from the second answer on.
        const std::size_t listed =
            mode == "growing" && listings++ == 0 ? offered.size() - 1 : offered.size();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                            atomType, 32, static_cast<uint32_t>(listed), offered.data());
        notifyRequestor(c, *request, request->property);
        if (mode == "growing") {
            std::printf("listed %zu\n", listed - 1);
            std::fflush(stdout);
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
