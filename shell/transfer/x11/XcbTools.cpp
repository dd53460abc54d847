/*
 * Gathers the xcb calls the X11 layer needs. Atoms are looked up in one round trip, properties are
 * read whole, and an input-only window is made for this connection. A server timestamp is got by
 * changing a property on that window and waiting for the change's PropertyNotify. Replies are held
 * in ReplyPtr and freed with std::free. Events that arrive before the timestamp's notify go back
 * to the caller's deque in the order they came.
 */
#include "shell/transfer/x11/XcbTools.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <poll.h>

namespace x11 {

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    // A failed request gives a null reply, and the atom is then XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* c, const char* name)
{
    // only_if_exists is 0, so the server creates an atom it does not know yet.
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

Atoms internAtoms(xcb_connection_t* c)
{
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "TIMESTAMP",
                           "MULTIPLE",
                           "INCR",
                           "ATOM",
                           "INTEGER",
                           "CLIPBOARD_MANAGER",
                           "SAVE_TARGETS",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_CLIENT_LIST",
                           "_NET_WM_PID",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "PARADON_TARGETS",
                           "PARADON_KNOWN_TARGETS",
                           "PARADON_TIME",
                           "PARADON_STOP"};
    // Every request is sent before any reply is read, so all 19 atoms cost one round trip, not 19.
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        cookies[i] = askForAtom(c, names[i]);
    }
    Atoms a;
    // Each entry must sit at the same index as its name above, and both arrays need the same
    // count, because one index walks both.
    xcb_atom_t* fields[] = {&a.clipboard,   &a.targets,      &a.timestamp,   &a.multiple,
                            &a.incr,        &a.atom,         &a.integer,     &a.clipboardManager,
                            &a.saveTargets, &a.activeWindow, &a.clientList,  &a.wmPid,
                            &a.windowType,  &a.typeDock,     &a.typeDesktop, &a.readTargets,
                            &a.knownTargets, &a.timeProbe,  &a.stopServing};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        *fields[i] = atomOf(c, cookies[i]);
    }
    return a;
}

QByteArray atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    ReplyPtr<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) {
        return {};
    }
    return {xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())};
}

ReplyPtr<xcb_get_property_reply_t> propertyOf(xcb_connection_t* c, xcb_window_t window,
                                              xcb_atom_t name, xcb_atom_t type, bool remove)
{
    // A long_length of 0x1fffffff 32-bit units asks for the whole value in one reply. With remove
    // set, the delete flag asks the server to drop the property once it has been read.
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, remove ? 1 : 0, window, name, type, 0, 0x1fffffff), nullptr));
}

QByteArray bytesOf(xcb_get_property_reply_t* reply)
{
    // The length is in bytes, whatever the format, so a format-8 value is copied as it stands.
    const int length = xcb_get_property_value_length(reply);
    return {static_cast<const char*>(xcb_get_property_value(reply)), length};
}

std::vector<std::uint32_t> cardinalsOf(xcb_get_property_reply_t* reply)
{
    std::vector<std::uint32_t> values;
    // A null reply or a property not in 32-bit format gives an empty list.
    if (reply == nullptr || reply->format != 32) {
        return values;
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    return values;
}

std::size_t largestChunk(xcb_connection_t* c)
{
    const std::size_t words = xcb_get_maximum_request_length(c);
    // The limit is in 4-byte words, with 64 bytes kept for the header. For example, 65535 words
    // gives 262140 − 64 = 262076 bytes. A larger limit is capped at 262144 bytes.
    return std::min<std::size_t>(words * 4 - 64, 256 * 1024);
}

xcb_window_t makeHiddenWindow(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is 1×1 at (−1, −1) with no border. Its property-change mask makes the server
    // report changes on its own properties.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t window, xcb_atom_t probe,
                           std::deque<EventPtr>& kept)
{
    // Appending zero bytes leaves the value as it was but still produces a PropertyNotify stamped
    // with the server's time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, probe, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const int fd = xcb_get_file_descriptor(c);
    // The wait is at most 50 rounds of a 10 ms poll, about half a second, before it falls back to
    // XCB_CURRENT_TIME.
    for (int round = 0; round < 50; ++round) {
        while (EventPtr event{xcb_poll_for_event(c)}) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // The 0x80 bit marks events sent with SendEvent, so it is masked off before the type
            // is compared.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == window &&
                notify->atom == probe) {
                return notify->time;
            }
            kept.push_back(std::move(event));
        }
        if (xcb_connection_has_error(c) != 0) {
            // A broken connection will never deliver the notify, so the wait ends early.
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 10);
    }
    return XCB_CURRENT_TIME;
}

} // namespace x11
