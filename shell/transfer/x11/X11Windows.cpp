#include "shell/transfer/x11/X11Windows.h"

#include "shell/transfer/x11/X11Connection.h"

#include <algorithm>

using namespace x11;

namespace {

// Source indication 2 ("pager"): the request comes from a tool acting for the user, which window
// managers honour without their focus-stealing prevention.
// (Extended Window Manager Hints, "Source indication in requests".)
constexpr std::uint32_t sourcePager = 2;

} // namespace

X11Windows::X11Windows(X11Connection& x, QObject* parent) : WindowRole(parent), m_x(&x)
{
    m_x->windows = this;
}

X11Windows::~X11Windows()
{
    m_x->windows = nullptr;
}

WindowRole::Window X11Windows::activeWindow()
{
    Window active;
    if (!m_x->isConnected()) {
        return active;
    }
    auto reply = propertyOf(m_x->c, m_x->root, m_x->atoms.activeWindow, XCB_ATOM_WINDOW);
    const auto ids = cardinalsOf(reply.get());
    if (ids.empty() || ids.front() == 0) {
        return active;
    }
    active.id = ids.front();
    if (!isOwnWindow(active.id)) {
        const auto pid =
            cardinalsOf(propertyOf(m_x->c, active.id, m_x->atoms.wmPid, XCB_ATOM_CARDINAL).get());
        active.pid = pid.empty() ? 0 : pid.front();
        auto wmClass = propertyOf(m_x->c, active.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        active.program = wmClass ? bytesOf(wmClass.get()) : QByteArray();
    }
    return active;
}

WindowRole::WindowId X11Windows::activeWindowId()
{
    if (!m_x->isConnected()) {
        return 0;
    }
    // The serving thread reads it at each change, before the change reaches this thread.
    if (m_x->activeWindowKnown) {
        return m_x->activeWindowId;
    }
    return m_x->readActiveWindowId();
}

bool X11Windows::isOwnWindow(WindowId window) const
{
    const std::uint32_t client = window & ~m_x->idMask;
    return m_x->isConnected() && window != 0 &&
           (client == (m_x->qtBase & ~m_x->idMask) || client == (m_x->ownBase & ~m_x->idMask));
}

bool X11Windows::sameClient(WindowId first, WindowId second) const
{
    return m_x->isConnected() && first != 0 && second != 0 &&
           (first & ~m_x->idMask) == (second & ~m_x->idMask);
}

bool X11Windows::isUserWindow(const Window& window)
{
    if (!m_x->isConnected() || window.id == 0 || isOwnWindow(window.id)) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    const xcb_window_t id = window.id;
    // Watched from now on, so that its end, and a change of its program or kind, is known
    // however long the user takes.
    if (m_x->watched != id) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
        m_x->watched = id;
        m_x->watchedFound.reset();
    }
    // Asked together, in one round trip; a window that is gone has no attributes.
    const auto ask = [c](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        return xcb_get_property(c, 0, window, name, type, 0, 0x1fffffff);
    };
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    const auto clientsCookie = ask(m_x->root, m_x->atoms.clientList, XCB_ATOM_WINDOW);
    const auto pidCookie = ask(id, m_x->atoms.wmPid, XCB_ATOM_CARDINAL);
    const auto classCookie = ask(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto typesCookie = ask(id, m_x->atoms.windowType, XCB_ATOM_ATOM);
    const auto reply = [c](xcb_get_property_cookie_t cookie) {
        return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
    };
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const auto clients = cardinalsOf(reply(clientsCookie).get());
    const auto pid = cardinalsOf(reply(pidCookie).get());
    auto wmClass = reply(classCookie);
    const auto types = cardinalsOf(reply(typesCookie).get());

    // The window is the user's by its id, its place in the window manager's list of clients (one
    // it does not list is the manager's own: its panel, its desktop) and its being a normal
    // window. Its pid and class, where it has them, must be those seen when it was active, so
    // that a recycled id of another program is refused; many toolkits set both, some neither,
    // and their absence refuses nothing.
    const bool exists = attributes != nullptr && !attributes->override_redirect;
    const bool listed =
        clients.empty() || std::find(clients.begin(), clients.end(), id) != clients.end();
    const bool samePid = (pid.empty() ? 0 : qint64(pid.front())) == window.pid;
    const QByteArray program =
        wmClass && wmClass->type != XCB_NONE ? bytesOf(wmClass.get()) : QByteArray();
    const bool sameProgram = program == window.program;
    const bool panel = std::any_of(types.begin(), types.end(), [&](std::uint32_t type) {
        return type == m_x->atoms.typeDock || type == m_x->atoms.typeDesktop;
    });
    const bool user = exists && listed && samePid && sameProgram && !panel;
    if (user) {
        m_x->watchedFound = window;
    } else if (m_x->watchedFound == window) {
        m_x->watchedFound.reset();
    }
    return user;
}

bool X11Windows::seemsUserWindow(const Window& window)
{
    if (m_x->isConnected() && window.id != 0 && window.id == m_x->watched &&
        m_x->watchedFound == window) {
        return true;
    }
    return isUserWindow(window);
}

void X11Windows::requestActivation(WindowId window)
{
    if (!m_x->isConnected() || window == 0) {
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_x->atoms.activeWindow;
    event.data.data32[0] = sourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_x->c, 0, m_x->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_x->c);
}
