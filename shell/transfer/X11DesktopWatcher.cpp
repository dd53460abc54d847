/*
 * Takes Qt's own xcb connection, interns the needed atoms in one batch, adds PropertyChange to the
 * root window's event mask and installs itself as a native event filter. It then sees every xcb
 * event Qt receives: a change of the root's _NET_ACTIVE_WINDOW raises activeWindowChanged, and a
 * SelectionRequest on CLIPBOARD for a watched target raises clipboardRequested with the requestor.
 * Without a GUI application or an X11 connection the constructor returns early, m_connection stays
 * null, every atom stays 0 and no filter is installed.
 */
#include "shell/transfer/X11DesktopWatcher.h"

#include <QGuiApplication>
#include <QLoggingCategory>

// xcb, unlike Xlib, defines no macros that clash with Qt.
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

// Every clipboard request with its target; QT_LOGGING_RULES="paradon.transfer.x11.debug=true".
Q_LOGGING_CATEGORY(lcTransferX11, "paradon.transfer.x11", QtWarningMsg)

namespace {

// Used only for the debug log; when the server gives no reply the atom's number is logged instead
// of its name.
QByteArray atomName(xcb_connection_t* connection, std::uint32_t atom)
{
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (reply == nullptr) {
        return QByteArray::number(atom);
    }
    QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* connection, const QByteArray& name)
{
    return xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
}

// Blocks for the reply of a request sent earlier; a failed lookup yields XCB_ATOM_NONE, which
// callers store as it is.
std::uint32_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

X11DesktopWatcher::X11DesktopWatcher(const QByteArrayList& clipboardTargets, QObject* parent)
    : QObject(parent)
{
    // qGuiApp is null without a QGuiApplication, and the X11 native interface is null when the
    // platform is not xcb.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    m_connection = connection;
    // Uses the root of the first screen the server's setup lists.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    // All requests go out before the first reply is awaited: one round trip to the server
    // instead of one for each atom, while the program starts.
    const xcb_intern_atom_cookie_t activeWindow =
        askForAtom(connection, QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
    const xcb_intern_atom_cookie_t clipboard =
        askForAtom(connection, QByteArrayLiteral("CLIPBOARD"));
    std::vector<xcb_intern_atom_cookie_t> targets;
    for (const QByteArray& target : clipboardTargets) {
        targets.push_back(askForAtom(connection, target));
    }
    const xcb_get_window_attributes_cookie_t rootAttributes =
        xcb_get_window_attributes(connection, m_root);

    // The replies are collected in the order the requests went out, so each target's atom in
    // m_targets lines up with its name in clipboardTargets.
    m_activeWindowAtom = atomOf(connection, activeWindow);
    m_clipboardAtom = atomOf(connection, clipboard);
    for (const xcb_intern_atom_cookie_t& target : targets) {
        m_targets.push_back(atomOf(connection, target));
    }

    // PropertyNotify on the root window comes only to clients that select it; add it to the
    // mask that Qt's own connection already holds there instead of replacing that mask.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, rootAttributes, nullptr);
    if (attributes != nullptr) {
        // your_event_mask is the mask this connection already selected on the root; ORing in
        // PROPERTY_CHANGE keeps Qt's selection, while writing the bit alone would drop it.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DesktopWatcher::~X11DesktopWatcher()
{
    // The filter was installed only when a connection was found, and the application may already
    // be destroyed when the watcher is.
    if (m_connection != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11DesktopWatcher::isActive() const
{
    return m_connection != nullptr;
}

bool X11DesktopWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks events sent with SendEvent; masking it lets those match
    // their type too.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == m_root && notify->atom == m_activeWindowAtom) {
            emit activeWindowChanged();
        }
        break;
    }
    case XCB_SELECTION_REQUEST: {
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (request->selection != m_clipboardAtom) {
            break;
        }
        // Requests for targets outside the watched list are logged as not counted and raise no
        // signal, so a request for some other target alone does not count as a read.
        const bool watched =
            std::find(m_targets.begin(), m_targets.end(), request->target) != m_targets.end();
        qCDebug(lcTransferX11).nospace()
            << "clipboard request for "
            << atomName(static_cast<xcb_connection_t*>(m_connection), request->target) << " from 0x"
            << Qt::hex << request->requestor << (watched ? "" : " (not counted)");
        if (watched) {
            emit clipboardRequested(request->requestor);
        }
        break;
    }
    default:
        break;
    }
    // Qt goes on to handle every event itself.
    return false;
}
