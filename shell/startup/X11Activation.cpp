/*
 * Talks to the X server through xcb on a connection of its own. When the startup id carries a
 * timestamp, it writes that as the window's user time and sends the root an activation request
 * stamped with it. It then broadcasts a startup-notification "remove" for the id from a throwaway
 * input-only window. atom() interns names one round trip at a time, broadcast() splits the text
 * into 20-byte client messages, and quoted() escapes the id.
 */
#include "shell/startup/X11Activation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace startup {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // Blocks for the reply and gives XCB_ATOM_NONE when the request fails; freeing a null reply
    // does nothing.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A startup-notification message: the text in 20-byte pieces, the first of type BEGIN, the
// last ending with the text's terminating zero, sent to the root from a window of the sender's.
void broadcast(xcb_connection_t* c, xcb_window_t root, xcb_window_t sender, const std::string& text)
{
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    const std::string whole = text + '\0';
    // A 45-byte text plus its zero is 46 bytes, sent at offsets 0, 20 and 40, the last piece
    // carrying 6 bytes; the zero-initialised event fills the rest of that piece with zeros.
    for (std::size_t offset = 0; offset < whole.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, whole.data() + offset, std::min<std::size_t>(20, whole.size() - offset));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

std::string quoted(const std::string& value)
{
    std::string result = "\"";
    for (char ch : value) {
        // Only quotes and backslashes are escaped, so the id stays one quoted value: a"b becomes
        // "a\"b".
        if (ch == '"' || ch == '\\') {
            result += '\\';
        }
        result += ch;
    }
    return result + '"';
}

} // namespace

std::uint32_t startupIdTime(const std::string& startupId)
{
    // rfind takes the last "_TIME", so digits after an earlier one are ignored.
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string::npos) {
        return 0;
    }
    std::uint64_t time = 0;
    std::size_t i = at + 5;
    for (; i < startupId.size() && startupId[i] >= '0' && startupId[i] <= '9'; ++i) {
        time = time * 10 + std::uint64_t(startupId[i] - '0');
        // The 64-bit sum is checked after each digit, so it cannot overflow: "_TIME4294967295"
        // gives that value, "_TIME4294967296" gives 0.
        if (time > 0xffffffffu) {
            return 0;
        }
    }
    // With no digit right after "_TIME" the result is 0, the same as for "_TIME0"; a non-digit
    // ends the number, so "x_TIME123abc" gives 123.
    return i == at + 5 ? 0 : std::uint32_t(time);
}

void activateX11Window(std::uint32_t window, const std::string& startupId)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return;
    }
    // The first screen's root receives both the activation request and the startup-notification
    // broadcast.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (const std::uint32_t time = startupIdTime(startupId); time != 0) {
        // The user time first: it is what the window manager compares with the active window's.
        const xcb_atom_t userTime = atom(c, "_NET_WM_USER_TIME");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, userTime, XCB_ATOM_CARDINAL, 32, 1,
                            &time);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = time;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // The startup message is sent from this off-screen 1x1 input-only window of this connection,
    // destroyed once the message is queued.
    const xcb_window_t sender = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    broadcast(c, root, sender, "remove: ID=" + quoted(startupId));
    xcb_destroy_window(c, sender);
    // Waits until the server has taken everything in.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace startup
