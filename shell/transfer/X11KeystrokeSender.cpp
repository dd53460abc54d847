#include "shell/transfer/X11KeystrokeSender.h"

// Xlib only: no Qt header may be included in this file (see the header).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// Short enough that the activation is seen within a few milliseconds of the window manager's
// change, long enough not to flood the server with round trips.
constexpr std::chrono::milliseconds pollInterval{2};

// Source indication 2 ("pager"): the request comes from a tool acting for the user, which window
// managers honour without their focus-stealing prevention.
// (Extended Window Manager Hints, "Source indication in requests".)
constexpr long sourcePager = 2;

} // namespace

X11KeystrokeSender::X11KeystrokeSender(void* display, void* connection,
                                       std::uint32_t activeWindowAtom)
    : m_display(display)
{
    Display* dpy = asDisplay(m_display);
    if (dpy == nullptr || connection == nullptr) {
        m_display = nullptr;
        return;
    }
    // Every resource id a connection makes carries the connection's base bits outside the mask;
    // the server uses one mask for all clients, so those bits name the client.
    const xcb_setup_t* setup = xcb_get_setup(static_cast<xcb_connection_t*>(connection));
    m_resourceBase = setup->resource_id_base;
    m_resourceMask = setup->resource_id_mask;
    m_activeWindowAtom =
        activeWindowAtom != 0 ? activeWindowAtom : XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
}

bool X11KeystrokeSender::isAvailable() const
{
    if (m_display == nullptr) {
        return false;
    }
    if (!m_hasXTest) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest =
            XTestQueryExtension(asDisplay(m_display), &eventBase, &errorBase, &major, &minor) != 0;
    }
    return *m_hasXTest;
}

KeystrokeSender::WindowId X11KeystrokeSender::activeWindow() const
{
    Display* dpy = asDisplay(m_display);
    if (dpy == nullptr) {
        return 0;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), m_activeWindowAtom, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &remaining, &data);
    WindowId window = 0;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        // Format-32 properties come back as an array of long, whatever the width of long.
        window = static_cast<WindowId>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return window;
}

bool X11KeystrokeSender::isOwnWindow(WindowId window) const
{
    return m_display != nullptr && window != 0 &&
           (window & ~m_resourceMask) == (m_resourceBase & ~m_resourceMask);
}

bool X11KeystrokeSender::sameClient(WindowId first, WindowId second) const
{
    return m_display != nullptr && first != 0 && second != 0 &&
           (first & ~m_resourceMask) == (second & ~m_resourceMask);
}

bool X11KeystrokeSender::activateWindow(WindowId window, std::chrono::milliseconds timeout)
{
    Display* dpy = asDisplay(m_display);
    if (dpy == nullptr || window == 0) {
        return false;
    }
    if (activeWindow() == window) {
        return true;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_activeWindowAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = sourcePager;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (activeWindow() != window) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

bool X11KeystrokeSender::anyModifierHeld() const
{
    Display* dpy = asDisplay(m_display);
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (map == nullptr) {
        return false;
    }
    bool held = false;
    for (int i = 0; i < 8 * map->max_keypermod && !held; ++i) {
        const KeyCode code = map->modifiermap[i];
        // Index 1 is Lock: a Caps Lock that is on is not a key being held.
        const bool isLock = i / map->max_keypermod == LockMapIndex;
        held = code != 0 && !isLock && (keys[code / 8] & (1 << (code % 8))) != 0;
    }
    XFreeModifiermap(map);
    return held;
}

bool X11KeystrokeSender::waitForModifiersReleased(std::chrono::milliseconds timeout)
{
    if (m_display == nullptr) {
        return false;
    }
    // The user may still hold the Shift, Ctrl or Alt of Shift+F2 and the like; typed now, Ctrl+V
    // would arrive as Ctrl+Shift+V, another command in many programs. CopyQ waits the same way.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (anyModifierHeld()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

bool X11KeystrokeSender::sendPaste()
{
    Display* dpy = asDisplay(m_display);
    if (!isAvailable()) {
        return false;
    }
    const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(dpy, XK_v);
    if (control == 0 || v == 0) {
        return false;
    }
    // All four go out even if one fails, so that Ctrl is never left down.
    bool sent = XTestFakeKeyEvent(dpy, control, True, CurrentTime) != 0;
    sent = XTestFakeKeyEvent(dpy, v, True, CurrentTime) != 0 && sent;
    sent = XTestFakeKeyEvent(dpy, v, False, CurrentTime) != 0 && sent;
    sent = XTestFakeKeyEvent(dpy, control, False, CurrentTime) != 0 && sent;
    // A round trip, so that the server has queued the four events before the caller goes on.
    XSync(dpy, False);
    return sent;
}
