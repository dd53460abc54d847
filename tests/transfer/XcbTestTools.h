#pragma once

// Small xcb helpers shared by the programs that play the other side in the transfer's
// end-to-end tests.
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// The atom of that name, made if it does not exist yet.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// Tells a selection's requestor that its request was answered in property (XCB_NONE: refused).
inline void notifyRequestor(xcb_connection_t* c, const xcb_selection_request_event_t& request,
                            xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip: the server has taken the answer before the caller goes on, even to exit at
    // once (the server may drop the requests of a client it finds gone).
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
