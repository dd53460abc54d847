#pragma once

// The xcb helpers the X11 layer's files share: replies freed on their own, the atoms asked for
// in one round trip, properties read whole, a hidden window of this connection and a server
// timestamp. xcb only, never Xlib: xcb defines no macros that clash with Qt's names.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace x11 {

template <typename Reply> struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeReply<xcb_generic_event_t>>;

// The atoms the transfer uses, asked for in one round trip.
struct Atoms {
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    xcb_atom_t multiple = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t atom = XCB_ATOM_NONE;
    xcb_atom_t integer = XCB_ATOM_NONE;
    xcb_atom_t clipboardManager = XCB_ATOM_NONE;
    xcb_atom_t saveTargets = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
    xcb_atom_t typeDesktop = XCB_ATOM_NONE;
    xcb_atom_t readTargets = XCB_ATOM_NONE;
    xcb_atom_t knownTargets = XCB_ATOM_NONE;
    xcb_atom_t timeProbe = XCB_ATOM_NONE;
    xcb_atom_t stopServing = XCB_ATOM_NONE;
};

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie);
xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* c, const char* name);
Atoms internAtoms(xcb_connection_t* c);
QByteArray atomName(xcb_connection_t* c, xcb_atom_t atom);
ReplyPtr<xcb_get_property_reply_t> propertyOf(xcb_connection_t* c, xcb_window_t window,
                                              xcb_atom_t name, xcb_atom_t type, bool remove = false);
QByteArray bytesOf(xcb_get_property_reply_t* reply);
std::vector<std::uint32_t> cardinalsOf(xcb_get_property_reply_t* reply);
// The largest property one request may carry, with room for the request's own header.
std::size_t largestChunk(xcb_connection_t* c);
// An input-only window of this connection that reports its own property changes.
xcb_window_t makeHiddenWindow(xcb_connection_t* c, xcb_window_t root);
// A server timestamp: the time of a property change on the window (ICCCM asks selection owners
// for a real time, not CurrentTime). Other events that come first are kept in order.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t window, xcb_atom_t probe,
                           std::deque<EventPtr>& kept);

} // namespace x11
