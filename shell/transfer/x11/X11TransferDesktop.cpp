#include "shell/transfer/x11/X11TransferDesktop.h"

#include "shell/transfer/ClipboardKeeper.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

// xcb only, never Xlib: xcb defines no macros that clash with Qt's names.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

// Every clipboard request and read; QT_LOGGING_RULES="paradon.transfer.x11.debug=true".
Q_LOGGING_CATEGORY(lcTransferX11, "paradon.transfer.x11", QtWarningMsg)

namespace {

// libxcb-xtest, opened at the first F2 rather than with the program: each library loaded at
// start lengthens every one of the dynamic linker's look-ups, and most runs never send a key.
struct XTestLibrary {
    xcb_extension_t* id = nullptr;
    decltype(&xcb_test_fake_input) fakeInput = nullptr;
};

const XTestLibrary& xtestLibrary()
{
    static const XTestLibrary library = [] {
        void* handle = dlopen("libxcb-xtest.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            qCWarning(lcTransferX11) << "cannot load libxcb-xtest:" << dlerror();
            return XTestLibrary{};
        }
        XTestLibrary loaded;
        loaded.id = static_cast<xcb_extension_t*>(dlsym(handle, "xcb_test_id"));
        loaded.fakeInput =
            reinterpret_cast<decltype(&xcb_test_fake_input)>(dlsym(handle, "xcb_test_fake_input"));
        if (loaded.id == nullptr || loaded.fakeInput == nullptr) {
            qCWarning(lcTransferX11) << "libxcb-xtest lacks its requests";
            return XTestLibrary{};
        }
        return loaded;
    }();
    return library;
}

constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymUpperV = 0x0056;
constexpr xcb_keysym_t keysymControlL = 0xffe3;
// Source indication 2 ("pager"): the request comes from a tool acting for the user, which window
// managers honour without their focus-stealing prevention.
// (Extended Window Manager Hints, "Source indication in requests".)
constexpr std::uint32_t sourcePager = 2;
// How long the exit waits for the clipboard manager to take the content over.
constexpr int managerTimeoutMs = 2000;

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
    xcb_atom_t timeProbe = XCB_ATOM_NONE;
    xcb_atom_t stopServing = XCB_ATOM_NONE;
};

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* c, const char* name)
{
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
                           "PARADON_TIME",
                           "PARADON_STOP"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        cookies[i] = askForAtom(c, names[i]);
    }
    Atoms a;
    xcb_atom_t* fields[] = {&a.clipboard,   &a.targets,      &a.timestamp,   &a.multiple,
                            &a.incr,        &a.atom,         &a.integer,     &a.clipboardManager,
                            &a.saveTargets, &a.activeWindow, &a.clientList,  &a.wmPid,
                            &a.windowType,  &a.typeDock,     &a.typeDesktop, &a.readTargets,
                            &a.timeProbe,   &a.stopServing};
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
                                              xcb_atom_t name, xcb_atom_t type, bool remove = false)
{
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        c, xcb_get_property(c, remove ? 1 : 0, window, name, type, 0, 0x1fffffff), nullptr));
}

QByteArray bytesOf(xcb_get_property_reply_t* reply)
{
    const int length = xcb_get_property_value_length(reply);
    return {static_cast<const char*>(xcb_get_property_value(reply)), length};
}

std::vector<std::uint32_t> cardinalsOf(xcb_get_property_reply_t* reply)
{
    std::vector<std::uint32_t> values;
    if (reply == nullptr || reply->format != 32) {
        return values;
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    return values;
}

// The largest property one request may carry, with room for the request's own header.
std::size_t largestChunk(xcb_connection_t* c)
{
    const std::size_t words = xcb_get_maximum_request_length(c);
    return std::min<std::size_t>(words * 4 - 64, 256 * 1024);
}

// Serves one clipboard content as its owner (ICCCM "Responsibilities of the selection owner"),
// large formats by INCR in chunks. Used by the running program and by the process that keeps
// the content served after it has gone.
class SelectionServer {
public:
    SelectionServer(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms)
        : m_c(c), m_window(window), m_atoms(atoms)
    {}

    // Takes the clipboard with the content; false when another owner kept it.
    bool take(const ClipboardContent& content, xcb_timestamp_t time)
    {
        m_content = content;
        m_targets.clear();
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const ClipboardFormat& format : m_content) {
            cookies.push_back(xcb_intern_atom(
                m_c, 0, static_cast<std::uint16_t>(format.name.size()), format.name.constData()));
            cookies.push_back(xcb_intern_atom(
                m_c, 0, static_cast<std::uint16_t>(format.type.size()), format.type.constData()));
        }
        for (std::size_t i = 0; i < cookies.size(); i += 2) {
            m_targets.push_back({atomOf(m_c, cookies[i]), atomOf(m_c, cookies[i + 1])});
        }
        m_time = time;
        m_outgoing.clear();
        xcb_set_selection_owner(m_c, m_window, m_atoms.clipboard, time);
        ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            m_c, xcb_get_selection_owner(m_c, m_atoms.clipboard), nullptr));
        m_owns = owner && owner->owner == m_window;
        return m_owns;
    }

    // Gives the clipboard up, leaving it empty.
    void release(xcb_timestamp_t time)
    {
        if (m_owns) {
            xcb_set_selection_owner(m_c, XCB_NONE, m_atoms.clipboard, time);
            xcb_flush(m_c);
        }
        m_owns = false;
        m_content.clear();
        m_targets.clear();
    }

    bool owns() const { return m_owns; }
    const ClipboardContent& content() const { return m_content; }

    void lost() { m_owns = false; }

    // Answers a request; returns whether it asked for content (not TARGETS or TIMESTAMP).
    bool answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        bool forContent = false;
        if (!m_owns || request.selection != m_atoms.clipboard) {
            property = XCB_NONE;
        } else if (request.target == m_atoms.targets) {
            // The formats that were saved, and the two every owner must answer; nothing converted.
            std::vector<xcb_atom_t> list{m_atoms.targets, m_atoms.timestamp};
            for (const Target& target : m_targets) {
                list.push_back(target.name);
            }
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                m_atoms.atom, 32, static_cast<std::uint32_t>(list.size()),
                                list.data());
        } else if (request.target == m_atoms.timestamp) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                m_atoms.integer, 32, 1, &m_time);
        } else {
            const auto found =
                std::find_if(m_targets.begin(), m_targets.end(),
                             [&](const Target& t) { return t.name == request.target; });
            if (found == m_targets.end()) {
                property = XCB_NONE;
            } else {
                const ClipboardFormat& format = m_content[std::size_t(found - m_targets.begin())];
                forContent = true;
                send(request.requestor, property, found->type, format);
            }
        }
        notify(request, property);
        return forContent;
    }

    // A requestor deleted a property: the next INCR chunk goes out.
    void propertyDeleted(xcb_window_t window, xcb_atom_t property)
    {
        const auto found =
            std::find_if(m_outgoing.begin(), m_outgoing.end(), [&](const Outgoing& o) {
                return o.requestor == window && o.property == property;
            });
        if (found == m_outgoing.end()) {
            return;
        }
        const std::size_t unit = std::size_t(std::max(found->unitBits / 8, 1));
        const std::size_t size = std::min(largestChunk(m_c) / unit * unit,
                                          std::size_t(found->data.size()) - found->offset);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, property, found->type,
                            std::uint8_t(found->unitBits), std::uint32_t(size / unit),
                            found->data.constData() + found->offset);
        found->offset += size;
        // The zero-length chunk ends the transfer; it has been written once size is 0.
        if (size == 0) {
            m_outgoing.erase(found);
        }
        xcb_flush(m_c);
    }

    bool sending() const { return !m_outgoing.empty(); }

private:
    struct Target {
        xcb_atom_t name;
        xcb_atom_t type;
    };
    struct Outgoing {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        int unitBits;
        QByteArray data;
        std::size_t offset;
    };

    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
              const ClipboardFormat& format)
    {
        const int unitBits = format.unitBits == 16 || format.unitBits == 32 ? format.unitBits : 8;
        const std::size_t unit = std::size_t(unitBits / 8);
        if (std::size_t(format.data.size()) <= largestChunk(m_c)) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, type,
                                std::uint8_t(unitBits), std::uint32_t(format.data.size() / unit),
                                format.data.constData());
            return;
        }
        // INCR: the size first; each chunk follows once the requestor deleted the last one.
        const std::uint32_t size = std::uint32_t(format.data.size());
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, m_atoms.incr, 32, 1,
                            &size);
        m_outgoing.push_back({requestor, property, type, unitBits, format.data, 0});
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window;
    const Atoms& m_atoms;
    ClipboardContent m_content;
    std::vector<Target> m_targets;
    std::vector<Outgoing> m_outgoing;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    bool m_owns = false;
};

xcb_window_t makeHiddenWindow(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

// A server timestamp: the time of a property change on the window (ICCCM asks selection owners
// for a real time, not CurrentTime). Other events that come first are kept in order.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t window, xcb_atom_t probe,
                           std::deque<EventPtr>& kept)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, probe, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    const int fd = xcb_get_file_descriptor(c);
    for (int round = 0; round < 50; ++round) {
        while (EventPtr event{xcb_poll_for_event(c)}) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == window &&
                notify->atom == probe) {
                return notify->time;
            }
            kept.push_back(std::move(event));
        }
        if (xcb_connection_has_error(c) != 0) {
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 10);
    }
    return XCB_CURRENT_TIME;
}

// The child's side of ClipboardKeeper: serves the content on a connection of its own until
// another program takes the clipboard and the last INCR transfer is done, or the display goes.
void serveKept(const ClipboardContent& content, const std::function<void(bool)>& ready)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return;
    }
    const Atoms atoms = internAtoms(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = makeHiddenWindow(c, root);
    std::deque<EventPtr> kept;
    SelectionServer server(c, window, atoms);
    const bool owns = server.take(content, serverTime(c, window, atoms.timeProbe, kept));
    ready(owns);
    while (owns && (server.owns() || server.sending())) {
        EventPtr event;
        if (!kept.empty()) {
            event = std::move(kept.front());
            kept.pop_front();
        } else {
            event.reset(xcb_wait_for_event(c));
        }
        if (!event) {
            break;
        }
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            server.answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
            break;
        case XCB_SELECTION_CLEAR:
            server.lost();
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (notify->state == XCB_PROPERTY_DELETE) {
                server.propertyDeleted(notify->window, notify->atom);
            }
            break;
        }
        default:
            break;
        }
    }
    xcb_disconnect(c);
}

void keepServedByChild(const ClipboardContent& content)
{
    const bool kept = ClipboardKeeper::keepInChild(content, serveKept);
    qCDebug(lcTransferX11) << (kept ? "clipboard kept by a child process"
                                    : "the child could not keep the clipboard");
}

} // namespace

// The connection and everything that lives on it.
class X11TransferDesktop::Connection {
public:
    explicit Connection(X11TransferDesktop& owner);
    ~Connection();

    X11TransferDesktop& owner;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    Atoms atoms;
    // Both connections of this process make its windows: Qt's and this one.
    std::uint32_t qtBase = 0;
    std::uint32_t ownBase = 0;
    std::uint32_t idMask = 0;
    std::optional<bool> hasXTest;

    // The thread that reads this connection's events (serveLoop()). It answers the clipboard's
    // requests itself: Qt reads the clipboard synchronously, on a connection of its own, when
    // this program's own window pastes, and the main thread is then waiting for the very answer
    // it would otherwise give. Every other event goes to the main thread, in the order read.
    std::thread serving;
    // The content offered, its INCR transfers and whether it is still the clipboard's: taken
    // and given up on the main thread, answered and lost on the serving thread.
    mutable std::mutex serverMutex;
    std::unique_ptr<SelectionServer> server;
    // Server timestamps, seen by the serving thread for the main thread that asked.
    std::mutex timeMutex;
    std::condition_variable timeSeen;
    std::uint64_t timesSeen = 0;
    xcb_timestamp_t lastTime = XCB_CURRENT_TIME;
    // Events read by the main thread itself once the serving thread has ended (at exit).
    std::deque<EventPtr> kept;

    // The window watched for DestroyNotify.
    xcb_window_t watched = XCB_NONE;
    // A keycode lent to "v" for one keystroke, 0 when none is lent.
    xcb_keycode_t borrowedKey = 0;
    std::uint8_t keysymsPerKeycode = 0;

    // The clipboard read in progress.
    struct PendingFormat {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        ClipboardFormat format;
        bool done = false;
        bool answered = false;
        bool incremental = false;
    };
    bool reading = false;
    bool targetsAnswered = false;
    std::vector<PendingFormat> pending;
    std::vector<xcb_atom_t> readProperties;
    QTimer readDeadline;

    void serveLoop();
    void stopServing();
    bool serve(const xcb_generic_event_t* event);
    void handle(const xcb_generic_event_t* event);
    void startFormatReads(xcb_get_property_reply_t* targets);
    void formatAnswered(const xcb_selection_notify_event_t& notify);
    void incrementalChunk(PendingFormat& format);
    void finishRead();
    xcb_timestamp_t now();
    bool ownsClipboard() const
    {
        const std::lock_guard lock(serverMutex);
        return server && server->owns();
    }
    ClipboardContent ownContent() const
    {
        const std::lock_guard lock(serverMutex);
        return server && server->owns() ? server->content() : ClipboardContent{};
    }
};

X11TransferDesktop::Connection::Connection(X11TransferDesktop& transferDesktop)
    : owner(transferDesktop)
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        c = nullptr;
        return;
    }
    // Every resource id a connection makes carries the connection's base bits outside the mask;
    // the server uses one mask for all clients, so those bits name the client.
    const xcb_setup_t* qtSetup = xcb_get_setup(x11->connection());
    const xcb_setup_t* setup = xcb_get_setup(c);
    qtBase = qtSetup->resource_id_base;
    ownBase = setup->resource_id_base;
    idMask = setup->resource_id_mask;
    root = xcb_setup_roots_iterator(setup).data->root;
    atoms = internAtoms(c);
    window = makeHiddenWindow(c, root);
    // Each client has its own event mask on the root window: this one takes Qt's from nobody.
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);
    server = std::make_unique<SelectionServer>(c, window, atoms);

    readDeadline.setSingleShot(true);
    QObject::connect(&readDeadline, &QTimer::timeout, &owner, [this] { finishRead(); });
    try {
        serving = std::thread([this] { serveLoop(); });
    } catch (const std::system_error& error) {
        // Without its thread the layer could not answer this program's own pastes: inert.
        qCWarning(lcTransferX11) << "no thread to serve the clipboard:" << error.what();
        server.reset();
        xcb_disconnect(c);
        c = nullptr;
    }
}

// Members go in reverse order of their making; the connection, made first, goes last.
X11TransferDesktop::Connection::~Connection()
{
    stopServing();
    server.reset();
    if (c != nullptr) {
        xcb_disconnect(c);
    }
}

void X11TransferDesktop::Connection::serveLoop()
{
    // xcb_wait_for_event() also hands over the events that the main thread's replies read from
    // the socket, which a watch on the socket alone would leave unseen until the next one.
    while (EventPtr event{xcb_wait_for_event(c)}) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->window == window &&
            message->type == atoms.stopServing) {
            return;
        }
        if (serve(event.get())) {
            continue;
        }
        const xcb_generic_event_t copy = *event;
        QMetaObject::invokeMethod(
            &owner, [this, copy] { handle(&copy); }, Qt::QueuedConnection);
    }
}

// Ends the serving thread after the events it has read; those after the stop message stay in
// xcb's queue for the main thread.
void X11TransferDesktop::Connection::stopServing()
{
    if (!serving.joinable()) {
        return;
    }
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = window;
    stop.type = atoms.stopServing;
    // With no event mask the server sends it to the window's own client: this connection.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    xcb_flush(c);
    serving.join();
}

xcb_timestamp_t X11TransferDesktop::Connection::now()
{
    if (!serving.joinable()) {
        return serverTime(c, window, atoms.timeProbe, kept);
    }
    std::unique_lock lock(timeMutex);
    const std::uint64_t before = timesSeen;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atoms.timeProbe, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    if (!timeSeen.wait_for(lock, std::chrono::milliseconds(500),
                           [&] { return timesSeen != before; })) {
        return XCB_CURRENT_TIME;
    }
    return lastTime;
}

bool X11TransferDesktop::Connection::serve(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == window && notify->atom == atoms.timeProbe) {
            {
                const std::lock_guard lock(timeMutex);
                lastTime = notify->time;
                ++timesSeen;
            }
            timeSeen.notify_all();
            return true;
        }
        // A requestor took an INCR chunk. The root's deletes (an active window gone) are the
        // main thread's.
        if (notify->state != XCB_PROPERTY_DELETE || notify->window == root) {
            return false;
        }
        const std::lock_guard lock(serverMutex);
        if (server) {
            server->propertyDeleted(notify->window, notify->atom);
        }
        return true;
    }
    case XCB_SELECTION_REQUEST: {
        const xcb_selection_request_event_t request =
            *reinterpret_cast<const xcb_selection_request_event_t*>(event);
        bool forContent = false;
        {
            const std::lock_guard lock(serverMutex);
            forContent = server && server->answer(request);
        }
        QMetaObject::invokeMethod(
            &owner,
            [this, request, forContent] {
                qCDebug(lcTransferX11).nospace()
                    << "clipboard request for " << atomName(c, request.target) << " from 0x"
                    << Qt::hex << request.requestor;
                emit owner.clipboardRequested(request.requestor, forContent);
            },
            Qt::QueuedConnection);
        return true;
    }
    case XCB_SELECTION_CLEAR: {
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        const std::lock_guard lock(serverMutex);
        if (server && clear->selection == atoms.clipboard) {
            server->lost();
        }
        return true;
    }
    default:
        return false;
    }
}

void X11TransferDesktop::Connection::handle(const xcb_generic_event_t* event)
{
    // Once the serving thread has ended (at exit), the main thread serves as well.
    if (!serving.joinable() && serve(event)) {
        return;
    }
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == root && notify->atom == atoms.activeWindow) {
            emit owner.activeWindowChanged();
        } else if (notify->window == window && notify->state == XCB_PROPERTY_NEW_VALUE && reading) {
            for (PendingFormat& format : pending) {
                if (format.incremental && !format.done && format.property == notify->atom) {
                    incrementalChunk(format);
                }
            }
        }
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (!reading || notify->requestor != window || notify->selection != atoms.clipboard) {
            break;
        }
        if (notify->target == atoms.targets) {
            if (targetsAnswered) {
                break;
            }
            if (notify->property == XCB_NONE) {
                finishRead();
                break;
            }
            auto list = propertyOf(c, window, atoms.readTargets, XCB_GET_PROPERTY_TYPE_ANY, true);
            targetsAnswered = true;
            startFormatReads(list.get());
        } else {
            formatAnswered(*notify);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window == watched) {
            watched = XCB_NONE;
            emit owner.windowClosed(destroyed->window);
        }
        break;
    }
    default:
        break;
    }
}

void X11TransferDesktop::Connection::startFormatReads(xcb_get_property_reply_t* targets)
{
    // The owner's answer names its formats; the ones that describe the selection or act on it
    // (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...) are no content and never read.
    // Their names are looked up once for all, in one go; a few more than the limit, so that the
    // selection targets among them do not take the place of content.
    std::vector<xcb_atom_t> listed;
    for (std::uint32_t target : cardinalsOf(targets)) {
        if (target != XCB_ATOM_NONE && std::find(listed.begin(), listed.end(), target) == listed.end() &&
            listed.size() < clipboardcontent::maxFormats + 8) {
            listed.push_back(target);
        }
    }
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (xcb_atom_t target : listed) {
        names.push_back(xcb_get_atom_name(c, target));
    }
    pending.clear();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ReplyPtr<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
        PendingFormat format;
        format.target = listed[i];
        if (name) {
            format.format.name = QByteArray(xcb_get_atom_name_name(name.get()),
                                            xcb_get_atom_name_name_length(name.get()));
        }
        if (!clipboardcontent::isSelectionTarget(format.format.name) &&
            pending.size() < clipboardcontent::maxFormats) {
            pending.push_back(format);
        }
    }
    // Properties of its own for each format, so that all are asked for at once and answered in
    // any order within the one budget.
    while (readProperties.size() < pending.size()) {
        const QByteArray name =
            "PARADON_FORMAT_" + QByteArray::number(qsizetype(readProperties.size()));
        readProperties.push_back(atomOf(c, askForAtom(c, name.constData())));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i].property = readProperties[i];
        xcb_convert_selection(c, window, atoms.clipboard, pending[i].target, pending[i].property,
                              XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    if (pending.empty()) {
        finishRead();
    }
}

void X11TransferDesktop::Connection::formatAnswered(const xcb_selection_notify_event_t& notify)
{
    const auto found = std::find_if(pending.begin(), pending.end(), [&](const PendingFormat& f) {
        return !f.done && f.target == notify.target &&
               (notify.property == XCB_NONE || notify.property == f.property);
    });
    if (found == pending.end()) {
        return;
    }
    if (notify.property == XCB_NONE) {
        found->done = true;
    } else {
        auto value = propertyOf(c, window, found->property, XCB_GET_PROPERTY_TYPE_ANY, true);
        if (!value) {
            found->done = true;
        } else if (value->type == atoms.incr) {
            // The delete above asked the owner for the first chunk.
            found->incremental = true;
        } else {
            found->format.type = atomName(c, value->type);
            found->format.unitBits = value->format;
            found->format.data = bytesOf(value.get());
            found->answered = true;
            found->done = true;
        }
    }
    if (std::all_of(pending.begin(), pending.end(),
                    [](const PendingFormat& f) { return f.done; })) {
        finishRead();
    }
}

void X11TransferDesktop::Connection::incrementalChunk(PendingFormat& format)
{
    auto value = propertyOf(c, window, format.property, XCB_GET_PROPERTY_TYPE_ANY, true);
    if (!value) {
        format.done = true;
    } else if (xcb_get_property_value_length(value.get()) == 0) {
        format.answered = true;
        format.done = true;
    } else {
        format.format.type = atomName(c, value->type);
        format.format.unitBits = value->format;
        format.format.data += bytesOf(value.get());
    }
    if (std::all_of(pending.begin(), pending.end(),
                    [](const PendingFormat& f) { return f.done; })) {
        finishRead();
    }
}

void X11TransferDesktop::Connection::finishRead()
{
    if (!reading) {
        return;
    }
    reading = false;
    readDeadline.stop();
    ClipboardContent content;
    bool anyAnswered = false;
    for (PendingFormat& format : pending) {
        anyAnswered = anyAnswered || format.answered;
        if (format.answered) {
            content.push_back(std::move(format.format));
        }
    }
    content = clipboardcontent::contentOnly(std::move(content));
    const bool complete = targetsAnswered && (pending.empty() || anyAnswered);
    qCDebug(lcTransferX11) << "clipboard read:" << content.size() << "of" << pending.size()
                           << "formats" << (complete ? "" : "(incomplete)");
    pending.clear();
    emit owner.clipboardRead(complete ? content : ClipboardContent{}, complete);
}

X11TransferDesktop::X11TransferDesktop(QObject* parent)
    : TransferDesktop(parent), m_x(std::make_unique<Connection>(*this))
{}

X11TransferDesktop::~X11TransferDesktop() = default;

bool X11TransferDesktop::isConnected() const
{
    return m_x->c != nullptr && xcb_connection_has_error(m_x->c) == 0;
}

bool X11TransferDesktop::canTypeKeys()
{
    if (!isConnected()) {
        return false;
    }
    if (!m_x->hasXTest) {
        const XTestLibrary& library = xtestLibrary();
        const xcb_query_extension_reply_t* xtest =
            library.id != nullptr ? xcb_get_extension_data(m_x->c, library.id) : nullptr;
        m_x->hasXTest = xtest != nullptr && xtest->present != 0;
    }
    return *m_x->hasXTest;
}

TransferDesktop::Window X11TransferDesktop::activeWindow()
{
    Window active;
    if (!isConnected()) {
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

bool X11TransferDesktop::isOwnWindow(WindowId window) const
{
    const std::uint32_t client = window & ~m_x->idMask;
    return isConnected() && window != 0 &&
           (client == (m_x->qtBase & ~m_x->idMask) || client == (m_x->ownBase & ~m_x->idMask));
}

bool X11TransferDesktop::sameClient(WindowId first, WindowId second) const
{
    return isConnected() && first != 0 && second != 0 &&
           (first & ~m_x->idMask) == (second & ~m_x->idMask);
}

bool X11TransferDesktop::isUserWindow(const Window& window)
{
    if (!isConnected() || window.id == 0 || isOwnWindow(window.id)) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    const xcb_window_t id = window.id;
    // Watched from now on, so that its end is known however long the user takes.
    if (m_x->watched != id) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
        m_x->watched = id;
    }
    const auto clients =
        cardinalsOf(propertyOf(c, m_x->root, m_x->atoms.clientList, XCB_ATOM_WINDOW).get());
    const auto pid = cardinalsOf(propertyOf(c, id, m_x->atoms.wmPid, XCB_ATOM_CARDINAL).get());
    auto wmClass = propertyOf(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto types = cardinalsOf(propertyOf(c, id, m_x->atoms.windowType, XCB_ATOM_ATOM).get());

    // A window that is gone answers with no properties at all; one that the window manager does
    // not list among its clients is the manager's own (its panel, its desktop).
    const bool listed =
        clients.empty() || std::find(clients.begin(), clients.end(), id) != clients.end();
    const bool samePid = (pid.empty() ? 0 : qint64(pid.front())) == window.pid;
    const bool sameProgram = wmClass && bytesOf(wmClass.get()) == window.program;
    const bool panel = std::any_of(types.begin(), types.end(), [&](std::uint32_t type) {
        return type == m_x->atoms.typeDock || type == m_x->atoms.typeDesktop;
    });
    return wmClass != nullptr && wmClass->type != XCB_NONE && listed && samePid && sameProgram &&
           !panel;
}

void X11TransferDesktop::requestActivation(WindowId window)
{
    if (!isConnected() || window == 0) {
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

bool X11TransferDesktop::modifiersHeld()
{
    if (!isConnected()) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    const auto keymapCookie = xcb_query_keymap(c);
    const auto mapCookie = xcb_get_modifier_mapping(c);
    ReplyPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, keymapCookie, nullptr));
    ReplyPtr<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, mapCookie, nullptr));
    if (!keymap || !map) {
        return false;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int i = 0; i < 8 * perModifier; ++i) {
        // Row 1 is Lock: a Caps Lock that is on is not a key being held.
        const xcb_keycode_t code = codes[i];
        if (code != 0 && i / perModifier != 1 &&
            (keymap->keys[code / 8] & (1 << (code % 8))) != 0) {
            return true;
        }
    }
    return false;
}

bool X11TransferDesktop::sendPaste()
{
    if (!canTypeKeys()) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, std::uint8_t(count)), nullptr));
    if (!mapping) {
        return false;
    }
    const int per = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    auto keycodeOf = [&](xcb_keysym_t wanted, int column) -> xcb_keycode_t {
        for (int i = 0; i < count; ++i) {
            if (column < per && syms[i * per + column] == wanted) {
                return xcb_keycode_t(first + i);
            }
        }
        return 0;
    };
    const xcb_keycode_t control = keycodeOf(keysymControlL, 0);
    // "v" without Shift in the first group, then in the second: programs match Ctrl shortcuts in
    // every group of the layout, so that Ctrl+V works under a Cyrillic group too.
    xcb_keycode_t v = keycodeOf(keysymV, 0);
    if (v == 0) {
        v = keycodeOf(keysymV, 2);
    }
    if (v == 0) {
        // A layout with no "v" at all: a keycode without symbols is lent to "v" for this one
        // keystroke, and given back by endPaste() once the receiver has read the clipboard.
        for (int i = count - 1; i >= 0 && v == 0; --i) {
            const bool unused = std::all_of(syms + i * per, syms + (i + 1) * per,
                                            [](xcb_keysym_t s) { return s == 0; });
            if (unused) {
                v = xcb_keycode_t(first + i);
            }
        }
        if (v == 0 || per < 2) {
            return false;
        }
        std::vector<xcb_keysym_t> lent(std::size_t(per), 0);
        lent[0] = keysymV;
        lent[1] = keysymUpperV;
        xcb_change_keyboard_mapping(c, 1, v, std::uint8_t(per), lent.data());
        m_x->borrowedKey = v;
        m_x->keysymsPerKeycode = std::uint8_t(per);
        qCDebug(lcTransferX11) << "no key for \"v\" on this layout; keycode" << v << "lent to it";
    }
    if (control == 0) {
        return false;
    }
    for (auto [type, code] : {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, v},
                              std::pair{XCB_KEY_RELEASE, v}, std::pair{XCB_KEY_RELEASE, control}}) {
        xtestLibrary().fakeInput(c, std::uint8_t(type), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A round trip, so that the server has queued the four events before the caller goes on.
    ReplyPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync != nullptr;
}

void X11TransferDesktop::endPaste()
{
    if (!isConnected() || m_x->borrowedKey == 0) {
        return;
    }
    std::vector<xcb_keysym_t> none(m_x->keysymsPerKeycode, 0);
    xcb_change_keyboard_mapping(m_x->c, 1, m_x->borrowedKey, m_x->keysymsPerKeycode, none.data());
    xcb_flush(m_x->c);
    m_x->borrowedKey = 0;
}

void X11TransferDesktop::readClipboard(std::chrono::milliseconds budget)
{
    if (!isConnected()) {
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, false); });
        return;
    }
    xcb_connection_t* c = m_x->c;
    m_x->pending.clear();
    m_x->targetsAnswered = false;
    m_x->reading = true;
    ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, m_x->atoms.clipboard), nullptr));
    const ClipboardContent own = m_x->ownContent();
    if (owner && owner->owner == m_x->window && !own.empty()) {
        // Still the content this process put back: nothing to ask anybody.
        m_x->targetsAnswered = true;
        m_x->reading = false;
        QTimer::singleShot(0, this, [this, own] { emit clipboardRead(own, true); });
        return;
    }
    if (!owner || owner->owner == XCB_NONE) {
        m_x->reading = false;
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, true); });
        return;
    }
    xcb_convert_selection(c, m_x->window, m_x->atoms.clipboard, m_x->atoms.targets,
                          m_x->atoms.readTargets, XCB_CURRENT_TIME);
    xcb_flush(c);
    m_x->readDeadline.start(budget);
}

bool X11TransferDesktop::offer(const ClipboardContent& content)
{
    if (!isConnected()) {
        return false;
    }
    const xcb_timestamp_t time = m_x->now();
    bool taken = true;
    // Held while the clipboard changes hands, so that a request answered on the serving thread
    // meets the new content the moment this process owns the clipboard with it.
    const std::lock_guard lock(m_x->serverMutex);
    if (content.empty()) {
        // An empty content empties the clipboard, unless another program has taken it since.
        if (m_x->server->owns()) {
            m_x->server->release(time);
        }
    } else {
        taken = m_x->server->take(content, time);
    }
    return taken;
}

bool X11TransferDesktop::ownsClipboard() const
{
    return isConnected() && m_x->ownsClipboard();
}

void X11TransferDesktop::keepClipboardAfterExit()
{
    if (!isConnected() || m_x->ownContent().empty()) {
        return;
    }
    // The event loop has ended: from here on this thread alone reads the connection, and serves.
    m_x->stopServing();
    xcb_connection_t* c = m_x->c;
    ReplyPtr<xcb_get_selection_owner_reply_t> manager(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, m_x->atoms.clipboardManager), nullptr));
    if (!manager || manager->owner == XCB_NONE) {
        keepServedByChild(m_x->server->content());
        return;
    }
    // The freedesktop clipboard manager convention: ask the manager to convert SAVE_TARGETS; it
    // reads every target from this process and answers once it holds them. Until then this
    // process serves its requests here, the event loop having ended.
    // (the freedesktop.org clipboard-manager convention: CLIPBOARD_MANAGER and SAVE_TARGETS)
    xcb_convert_selection(c, m_x->window, m_x->atoms.clipboardManager, m_x->atoms.saveTargets,
                          XCB_NONE, m_x->now());
    xcb_flush(c);
    const int fd = xcb_get_file_descriptor(c);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(managerTimeoutMs);
    bool answered = false;
    bool saved = false;
    while (!answered && std::chrono::steady_clock::now() < deadline &&
           xcb_connection_has_error(c) == 0) {
        EventPtr event;
        if (!m_x->kept.empty()) {
            event = std::move(m_x->kept.front());
            m_x->kept.pop_front();
        } else {
            event.reset(xcb_poll_for_event(c));
        }
        if (!event) {
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 20);
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
            notify->selection == m_x->atoms.clipboardManager) {
            answered = true;
            // A manager that could not save says so with no property.
            saved = notify->property != XCB_NONE;
            break;
        }
        m_x->handle(event.get());
    }
    qCDebug(lcTransferX11) << (saved ? "clipboard handed to the clipboard manager"
                                     : "the clipboard manager did not take the clipboard");
    if (!saved && m_x->server->owns()) {
        keepServedByChild(m_x->server->content());
    }
}
