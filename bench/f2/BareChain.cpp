// The least an F2 transfer can do on X11, to measure Paradon's F2 against: a window that, at F2,
// takes the clipboard with the number (the key event's own time as the ownership's), asks the
// window manager to activate the receiver and waits for its PropertyNotify, types Ctrl+V through
// XTest, and answers the receiver's reads of the clipboard. Nothing else: no save of the user's
// clipboard, no modifier check, no restore. Exits one second after the receiver's first read of
// content.
//
//   bare_chain RECEIVER_WINDOW_ID NUMBER
#include "bench/f2/XcbKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <xcb/xtest.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

xcb_window_t activeWindow(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
        std::memcpy(&window, xcb_get_property_value(reply), 4);
    }
    free(reply);
    return window;
}

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: bare_chain RECEIVER_WINDOW_ID NUMBER\n", stderr);
        return 2;
    }
    const xcb_window_t receiver = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const std::string number = argv[2];

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("bare_chain: no X display\n", stderr);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screen->root;
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t text = atom(connection, "TEXT");
    const xcb_atom_t netActive = atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_keycode_t f2 = keycodeOf(connection, 0xffbf);
    const xcb_keycode_t control = keycodeOf(connection, 0xffe3);
    const xcb_keycode_t v = keycodeOf(connection, 'v');

    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootMask);
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 240, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const char title[] = "BareChain";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof title - 1, title);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    enum class Step { WaitingForF2, Activating, Serving } step = Step::WaitingForF2;
    long long firstRead = -1;
    while (firstRead < 0 || monotonicMs() - firstRead < 1000) {
        xcb_generic_event_t* event =
            firstRead < 0 ? xcb_wait_for_event(connection) : xcb_poll_for_event(connection);
        if (event == nullptr) {
            if (xcb_connection_has_error(connection)) {
                return 1;
            }
            struct timespec pause {
                0, 5000000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS && step == Step::WaitingForF2) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (key->detail == f2) {
                xcb_set_selection_owner(connection, window, clipboard, key->time);
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = receiver;
                message.type = netActive;
                message.data.data32[0] = 2; // a pager's request: window managers honour it
                message.data.data32[1] = key->time;
                xcb_send_event(connection, 0, root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
                xcb_flush(connection);
                step = Step::Activating;
            }
        } else if (type == XCB_PROPERTY_NOTIFY && step == Step::Activating) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (change->window == root && change->atom == netActive &&
                activeWindow(connection, root, netActive) == receiver) {
                for (const auto& [kind, code] :
                     {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, v},
                      std::pair{XCB_KEY_RELEASE, v}, std::pair{XCB_KEY_RELEASE, control}}) {
                    xcb_test_fake_input(connection, kind, code, XCB_CURRENT_TIME, root, 0, 0, 0);
                }
                xcb_flush(connection);
                step = Step::Serving;
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_atom_t property =
                request->property == XCB_ATOM_NONE ? request->target : request->property;
            if (request->target == targets) {
                const std::vector<xcb_atom_t> offered{targets, utf8, XCB_ATOM_STRING, text};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, offered.size(), offered.data());
            } else if (request->target == utf8 || request->target == XCB_ATOM_STRING ||
                       request->target == text) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    request->target == utf8 ? utf8 : xcb_atom_t(XCB_ATOM_STRING), 8,
                                    number.size(), number.data());
                if (firstRead < 0) {
                    firstRead = monotonicMs();
                }
            } else {
                property = XCB_ATOM_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(connection);
        }
        free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
