// A clipboard manager for the end-to-end tests, as desktops run one (the freedesktop clipboard
// manager convention): it owns CLIPBOARD_MANAGER, and when a program that leaves asks it to
// convert SAVE_TARGETS it reads every format of the clipboard from that program, answers, and
// serves the saved content as the clipboard's new owner. Prints "manager ready", then
// "manager saved N formats" after each hand-over.
#include "XcbTestTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The connection and the stub's own window are shared by convert and main. Every conversion asks
// the owner to put its answer on this window.
xcb_connection_t* c;
xcb_window_t window;

// One saved clipboard format. It keeps the target it was asked as, and the type, unit size and raw
// bytes of the reply, which are later served back unchanged.
struct Format {
    xcb_atom_t target;
    xcb_atom_t type;
    uint8_t unitBits;
    std::string data;
};

// Events that arrive while convert waits for its SelectionNotify. main handles them first, oldest
// first, before waiting for new ones, so a request that comes in during a save is not lost.
std::vector<xcb_generic_event_t*> postponed;

// Converts the clipboard to target into property and returns its value; waits at most 1 s.
bool convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property, Format& out)
{
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // Allows one second per conversion, so an owner that never answers costs only that format and
    // does not stall the manager.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            // With no event queued, sleeps on the connection's descriptor for at most 10 ms, so
            // the deadline is checked again at least that often.
            pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&wait, 1, 10);
            continue;
        }
        // The high bit of response_type marks an event sent by another client. A SelectionNotify
        // comes from the owner that way, so the bit is masked off before the type is compared.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
            postponed.push_back(event);
            continue;
        }
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // A property of None means the owner refused this target.
        const bool ok = notify->property != XCB_NONE;
        std::free(event);
        if (!ok) {
            return false;
        }
        // Reads from offset 0 with a very large length so the value arrives in one reply. The
        // delete flag clears the scratch property so the next format can reuse it.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
            nullptr);
        if (reply == nullptr) {
            return false;
        }
        // Copies the value out before the reply is freed, because the value pointer points into
        // the reply.
        out.target = target;
        out.type = reply->type;
        out.unitBits = reply->format;
        out.data.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return true;
    }
    return false;
}

} // namespace

int main()
{
    // A null display name takes the display from the environment; the stub exits with 2 if no
    // connection can be made.
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    window = xcb_generate_id(c);
    // A 1×1 input-only window that is never mapped. It only owns selections and receives the
    // converted properties.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t manager = internAtom(c, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = internAtom(c, "SAVE_TARGETS");
    const xcb_atom_t clipboard = internAtom(c, "CLIPBOARD");
    const xcb_atom_t targets = internAtom(c, "TARGETS");
    const xcb_atom_t atomType = internAtom(c, "ATOM");
    const xcb_atom_t scratch = internAtom(c, "STUB_SCRATCH");
    // Owning CLIPBOARD_MANAGER is how a leaving program finds the manager. "manager ready" is
    // printed only after the flush, so a test that waits for it knows the ownership request has
    // gone out.
    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("manager ready\n");
    std::fflush(stdout);

    std::vector<Format> saved;
    // Set when the manager takes the clipboard and cleared on SelectionClear. After another
    // program copies, clipboard requests are refused instead of being served from the old save.
    bool ownsClipboard = false;
    for (;;) {
        xcb_generic_event_t* event = nullptr;
        if (!postponed.empty()) {
            event = postponed.front();
            postponed.erase(postponed.begin());
        } else {
            event = xcb_wait_for_event(c);
        }
        // xcb_wait_for_event returns null once the connection fails, which ends the stub with 0.
        if (event == nullptr) {
            break;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            ownsClipboard = false;
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            if (request.selection == manager && request.target == saveTargets) {
                // Each hand-over replaces the previous save entirely; if reading TARGETS fails,
                // the save holds zero formats.
                saved.clear();
                Format list;
                if (convert(clipboard, targets, scratch, list)) {
                    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.data.data());
                    // The TARGETS reply holds 32-bit atoms, so the byte count divided by 4 gives
                    // the number of atoms, e.g. 12 bytes give 3. TARGETS itself is skipped, since
                    // the manager answers it on its own.
                    for (std::size_t i = 0; i < list.data.size() / 4; ++i) {
                        Format format;
                        if (atoms[i] != targets && convert(clipboard, atoms[i], scratch, format)) {
                            saved.push_back(format);
                        }
                    }
                }
                // Takes the clipboard even when nothing could be read, then confirms the save to
                // the requestor.
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                ownsClipboard = true;
                // An empty property of type NULL says the save is done.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    XCB_ATOM_NONE, 32, 0, nullptr);
                // Names the requestor's property in the notification, or SAVE_TARGETS when the
                // requestor passed None.
                notifyRequestor(c, request,
                                request.property != XCB_NONE ? request.property : saveTargets);
                std::printf("manager saved %zu formats\n", saved.size());
                std::fflush(stdout);
            } else if (request.selection == clipboard && ownsClipboard) {
                xcb_atom_t property = request.property;
                // The TARGETS answer lists TARGETS first, then every saved target in the order it
                // was saved.
                if (request.target == targets) {
                    std::vector<xcb_atom_t> list{targets};
                    for (const Format& format : saved) {
                        list.push_back(format.target);
                    }
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                        atomType, 32, static_cast<uint32_t>(list.size()),
                                        list.data());
                } else {
                    // Stays None unless a saved format has the asked target, so an unknown target
                    // is refused.
                    property = XCB_NONE;
                    for (const Format& format : saved) {
                        if (format.target == request.target) {
                            property = request.property;
                            // Converts bytes to units of unitBits: 12 bytes of 32-bit data give 3
                            // units. The max(1, …) keeps a unitBits below 8 from dividing by zero.
                            const uint32_t units = static_cast<uint32_t>(
                                format.data.size() / std::max(1, format.unitBits / 8));
                            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor,
                                                property, format.type, format.unitBits, units,
                                                format.data.data());
                        }
                    }
                }
                notifyRequestor(c, request, property);
            } else {
                // Any request for a selection not held, or that is not a save, is refused.
                notifyRequestor(c, request, XCB_NONE);
            }
        }
        // Frees every event handled here, postponed ones included; convert frees only the
        // SelectionNotify it consumes.
        std::free(event);
    }
    return 0;
}
