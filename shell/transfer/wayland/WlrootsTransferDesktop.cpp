#include "shell/transfer/wayland/WlrootsTransferDesktop.h"

#include "shell/transfer/ClipboardKeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <virtual-keyboard-unstable-v1-client.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client.h>
#include <xkbcommon/xkbcommon.h>

// Every clipboard request and read, every window seen;
// QT_LOGGING_RULES="paradon.transfer.wayland.debug=true".
Q_LOGGING_CATEGORY(lcTransferWayland, "paradon.transfer.wayland", QtWarningMsg)

namespace {

// Data control says nothing of who reads: every reader is reported as this one.
constexpr TransferDesktop::WindowId anyReader = 0xffffffffU;
// Without foreign toplevels: the one window outside this program, and this program's.
constexpr TransferDesktop::WindowId outsideWindow = 1;
constexpr TransferDesktop::WindowId ownWindowWithoutList = 2;
// wl_keyboard.key_state and the keymap format of the virtual keyboard.
constexpr std::uint32_t keyReleased = 0;
constexpr std::uint32_t keyPressed = 1;
constexpr std::uint32_t keymapFormatXkbV1 = 1;
// A reader of this process's clipboard that takes nothing for this long is given up on.
constexpr std::chrono::seconds readerStallLimit{5};

// The names this process's toplevels carry as their app_id: Qt's Wayland plugin sets the desktop
// file name, else the executable's base name; sway gives XWayland windows their WM_CLASS class,
// which Qt's xcb plugin takes from the application name.
QStringList ownAppIds()
{
    QStringList ids;
    QString desktopName = QGuiApplication::desktopFileName();
    if (desktopName.endsWith(QLatin1String(".desktop"))) {
        desktopName.chop(8);
    }
    for (const QString& id :
         {desktopName, QFileInfo(QCoreApplication::applicationFilePath()).baseName(),
          QCoreApplication::applicationName()}) {
        if (!id.isEmpty()) {
            ids << id;
        }
    }
    return ids;
}

// The evdev code of the key that gives keysym at the first level of the keymap's first layout;
// 0 when no key does.
std::uint32_t evdevCodeOf(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        if (count == 1 && syms[0] == keysym && code >= 8) {
            // xkb keycodes are evdev codes shifted by 8 (the X11 convention xkbcommon keeps).
            return code - 8;
        }
    }
    return 0;
}

std::uint32_t millisecondsNow()
{
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void serveKeptContent(const ClipboardContent& content, const std::function<void(bool)>& ready);

} // namespace

// The connection and everything that lives on it.
class WlrootsTransferDesktop::Connection {
public:
    explicit Connection(WlrootsTransferDesktop& owner);
    ~Connection();

    struct Toplevel {
        WindowId id = 0;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        QString title;
        QString appId;
        bool activated = false;
        // What arrives before "done" applies at "done", all together.
        QString pendingTitle;
        QString pendingAppId;
        bool pendingActivated = false;
    };
    struct Offer {
        zwlr_data_control_offer_v1* offer = nullptr;
        QByteArrayList types;
    };
    struct PendingRead {
        QByteArray type;
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray data;
        bool done = false;
        bool answered = false;
    };
    // A format being written to a reader, on the reading thread.
    struct Outgoing {
        int fd = -1;
        QByteArray data;
        qsizetype offset = 0;
        std::chrono::steady_clock::time_point lastProgress;
    };

    WlrootsTransferDesktop& owner;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_data_control_manager_v1* dataControl = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    // The thread that reads the compositor's events (readLoop()): the main thread dispatches
    // what it queued, and serving the clipboard happens on it.
    std::thread reader;
    int wakeReader[2] = {-1, -1};
    std::atomic<bool> dispatchPosted{false};
    bool reportedBroken = false;
    // The clipboard's sources live on a queue of their own, dispatched by the reading thread.
    wl_event_queue* serveQueue = nullptr;
    zwlr_data_control_manager_v1* serveManager = nullptr;
    // Signals found while the compositor's events are dispatched go out once the dispatch is
    // over, so that a slot that calls back in never runs inside libwayland's dispatch.
    std::vector<std::function<void()>> afterDispatch;

    // Windows.
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    WindowId nextId = 1;
    WindowId activeId = 0;

    // Keys.
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::uint32_t controlCode = 0;
    std::uint32_t vCode = 0;
    std::uint32_t controlMask = 0;
    bool controlDown = false;
    bool vDown = false;

    // The clipboard as the compositor offers it; offers introduced but not yet the selection.
    std::map<zwlr_data_control_offer_v1*, QByteArrayList> introduced;
    Offer selection;
    // What this process offers, while it is the clipboard's: set by the main thread, served
    // and cancelled on the reading thread.
    mutable std::mutex sourceMutex;
    zwlr_data_control_source_v1* source = nullptr;
    std::shared_ptr<const ClipboardContent> offered;
    // The reading thread's own.
    std::vector<Outgoing> outgoing;
    // The clipboard read in progress.
    bool reading = false;
    std::uint64_t readNumber = 0;
    std::vector<std::unique_ptr<PendingRead>> pending;
    QTimer readDeadline;

    bool broken() const { return display == nullptr || wl_display_get_error(display) != 0; }
    bool usable() const
    {
        return !broken() && seat != nullptr && keyboardManager != nullptr && device != nullptr &&
               reader.joinable();
    }
    std::shared_ptr<const ClipboardContent> ownContent() const
    {
        const std::lock_guard lock(sourceMutex);
        return source != nullptr ? offered : nullptr;
    }

    void readLoop();
    void writeOutgoing(Outgoing& out);
    void postDispatch();
    void dispatch();
    void runAfterDispatch();
    void flush();
    void later(std::function<void()> call) { afterDispatch.push_back(std::move(call)); }

    Toplevel* toplevelOf(WindowId id) const;
    Toplevel* toplevelOf(zwlr_foreign_toplevel_handle_v1* handle) const;
    bool isOwn(const Toplevel& toplevel) const;
    void updateActive();

    bool makeKeyboard();

    void readable(PendingRead& read);
    void finishRead();
    void cancelRead();

    // The listeners: libwayland calls C functions with this object as data.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static void toplevelAdded(void* data, zwlr_foreign_toplevel_manager_v1*,
                              zwlr_foreign_toplevel_handle_v1* handle);
    static void managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*);
    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title);
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId);
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states);
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static void dataOffer(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer);
    static void selectionChanged(void* data, zwlr_data_control_device_v1*,
                                 zwlr_data_control_offer_v1* offer);
    static void deviceFinished(void* data, zwlr_data_control_device_v1*);
    static void primarySelection(void*, zwlr_data_control_device_v1*,
                                 zwlr_data_control_offer_v1* offer);
    static void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type);
    static void send(void* data, zwlr_data_control_source_v1* source, const char* type, int fd);
    static void cancelled(void* data, zwlr_data_control_source_v1* source);

    static const wl_registry_listener registryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener toplevelManagerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener toplevelListener;
    static const zwlr_data_control_device_v1_listener deviceListener;
    static const zwlr_data_control_offer_v1_listener offerListener;
    static const zwlr_data_control_source_v1_listener sourceListener;
};

const wl_registry_listener WlrootsTransferDesktop::Connection::registryListener = {
    &Connection::global,
    &Connection::globalRemove,
};
const zwlr_foreign_toplevel_manager_v1_listener
    WlrootsTransferDesktop::Connection::toplevelManagerListener = {
        &Connection::toplevelAdded,
        &Connection::managerFinished,
};
const zwlr_foreign_toplevel_handle_v1_listener
    WlrootsTransferDesktop::Connection::toplevelListener = {
        &Connection::title, &Connection::appId, &Connection::outputEnter, &Connection::outputLeave,
        &Connection::state, &Connection::done,  &Connection::closed,      &Connection::parent,
};
const zwlr_data_control_device_v1_listener WlrootsTransferDesktop::Connection::deviceListener = {
    &Connection::dataOffer,
    &Connection::selectionChanged,
    &Connection::deviceFinished,
    &Connection::primarySelection,
};
const zwlr_data_control_offer_v1_listener WlrootsTransferDesktop::Connection::offerListener = {
    &Connection::offerType,
};
const zwlr_data_control_source_v1_listener WlrootsTransferDesktop::Connection::sourceListener = {
    &Connection::send,
    &Connection::cancelled,
};

void WlrootsTransferDesktop::Connection::global(void* data, wl_registry* registry,
                                                std::uint32_t name, const char* interface,
                                                std::uint32_t version)
{
    auto* self = static_cast<Connection*>(data);
    // Version 1 of each is all the transfer uses; binding no higher keeps later events away.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr) {
        // The first seat: a desktop with several seats would need the user's seat, which no
        // protocol names to a client without focus.
        self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        self->dataControl = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1));
    }
    (void)version;
}

WlrootsTransferDesktop::Connection::Connection(WlrootsTransferDesktop& transferDesktop)
    : owner(transferDesktop)
{
    // Its own connection, also where Qt runs on XWayland: the programs the user works in are
    // Wayland clients that only the compositor reaches.
    display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    wl_display_roundtrip(display);
    if (seat == nullptr || keyboardManager == nullptr || dataControl == nullptr) {
        qCDebug(lcTransferWayland).nospace()
            << "the compositor offers" << (seat == nullptr ? " no seat" : "")
            << (keyboardManager == nullptr ? " no virtual keyboard" : "")
            << (dataControl == nullptr ? " no data control" : "");
        return;
    }
    device = zwlr_data_control_manager_v1_get_data_device(dataControl, seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
    if (toplevelManager != nullptr) {
        zwlr_foreign_toplevel_manager_v1_add_listener(toplevelManager, &toplevelManagerListener,
                                                      this);
    }
    // The second round trip brings the windows open now and the clipboard's current offer, so
    // that the window active at start is known to the first question.
    wl_display_roundtrip(display);
    afterDispatch.clear();

    readDeadline.setSingleShot(true);
    QObject::connect(&readDeadline, &QTimer::timeout, &owner, [this] { finishRead(); });
    const int fd = wl_display_get_fd(display);
    writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writeNotifier->setEnabled(false);
    QObject::connect(writeNotifier.get(), &QSocketNotifier::activated, &owner, [this] { flush(); });
    if (!toplevelManager) {
        // Without a list of windows, this program's focus is all there is to go by.
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &owner,
                         [this] { emit owner.activeWindowChanged(); });
    }
    serveQueue = wl_display_create_queue(display);
    serveManager = static_cast<zwlr_data_control_manager_v1*>(wl_proxy_create_wrapper(dataControl));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(serveManager), serveQueue);
    if (::pipe2(wakeReader, O_CLOEXEC) == 0) {
        reader = std::thread([this] { readLoop(); });
    }
}

// Objects go before the connection they live on.
WlrootsTransferDesktop::Connection::~Connection()
{
    if (reader.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(wakeReader[1], &stop, 1);
        reader.join();
    }
    for (int fd : wakeReader) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    writeNotifier.reset();
    cancelRead();
    if (display == nullptr) {
        return;
    }
    if (keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(keyboard);
    }
    for (auto& toplevel : toplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    }
    for (auto& [offer, types] : introduced) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
    if (selection.offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(selection.offer);
    }
    if (source != nullptr) {
        zwlr_data_control_source_v1_destroy(source);
    }
    if (serveManager != nullptr) {
        wl_proxy_wrapper_destroy(serveManager);
    }
    if (serveQueue != nullptr) {
        wl_event_queue_destroy(serveQueue);
    }
    if (device != nullptr) {
        zwlr_data_control_device_v1_destroy(device);
    }
    if (toplevelManager != nullptr) {
        zwlr_foreign_toplevel_manager_v1_stop(toplevelManager);
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(toplevelManager));
    }
    if (dataControl != nullptr) {
        zwlr_data_control_manager_v1_destroy(dataControl);
    }
    if (keyboardManager != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboardManager));
    }
    if (seat != nullptr) {
        wl_seat_destroy(seat);
    }
    wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

void WlrootsTransferDesktop::Connection::dispatch()
{
    dispatchPosted = false;
    if (broken()) {
        if (!reportedBroken && display != nullptr) {
            reportedBroken = true;
            qCWarning(lcTransferWayland) << "the connection to the compositor broke:"
                                         << std::strerror(wl_display_get_error(display));
        }
        return;
    }
    wl_display_dispatch_pending(display);
    flush();
    runAfterDispatch();
}

void WlrootsTransferDesktop::Connection::runAfterDispatch()
{
    std::vector<std::function<void()>> calls;
    calls.swap(afterDispatch);
    for (auto& call : calls) {
        call();
    }
}

void WlrootsTransferDesktop::Connection::flush()
{
    if (broken()) {
        return;
    }
    // A full socket takes the rest once it can: the write notifier waits for that.
    const bool full = wl_display_flush(display) < 0 && errno == EAGAIN;
    if (writeNotifier) {
        writeNotifier->setEnabled(full);
    }
}

WlrootsTransferDesktop::Connection::Toplevel*
WlrootsTransferDesktop::Connection::toplevelOf(WindowId id) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->id == id) {
            return toplevel.get();
        }
    }
    return nullptr;
}

WlrootsTransferDesktop::Connection::Toplevel*
WlrootsTransferDesktop::Connection::toplevelOf(zwlr_foreign_toplevel_handle_v1* handle) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->handle == handle) {
            return toplevel.get();
        }
    }
    return nullptr;
}

bool WlrootsTransferDesktop::Connection::isOwn(const Toplevel& toplevel) const
{
    // Foreign toplevels name no process. This program's windows are the ones whose app_id is
    // this program's and whose title is one of its windows' titles, as Qt set them; another
    // copy of Paradon counts as this one, which only keeps one copy from typing into another.
    const QStringList ids = ownAppIds();
    if (!ids.contains(toplevel.appId, Qt::CaseInsensitive)) {
        return false;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const QWindow* window) { return window->title() == toplevel.title; });
}

void WlrootsTransferDesktop::Connection::updateActive()
{
    WindowId active = 0;
    for (const auto& toplevel : toplevels) {
        if (toplevel->activated) {
            active = toplevel->id;
        }
    }
    if (active != activeId) {
        activeId = active;
        later([this] { emit owner.activeWindowChanged(); });
    }
}

void WlrootsTransferDesktop::Connection::toplevelAdded(void* data,
                                                       zwlr_foreign_toplevel_manager_v1*,
                                                       zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    // Ids are never reused, so that an id remembered for a closed window names no other.
    toplevel->id = self->nextId++;
    if (toplevel->id == anyReader) {
        toplevel->id = self->nextId++;
    }
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, self);
    self->toplevels.push_back(std::move(toplevel));
}

void WlrootsTransferDesktop::Connection::managerFinished(void* data,
                                                         zwlr_foreign_toplevel_manager_v1*)
{
    auto* self = static_cast<Connection*>(data);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(self->toplevelManager));
    self->toplevelManager = nullptr;
}

void WlrootsTransferDesktop::Connection::title(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* title)
{
    if (Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle)) {
        toplevel->pendingTitle = QString::fromUtf8(title);
    }
}

void WlrootsTransferDesktop::Connection::appId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* appId)
{
    if (Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle)) {
        toplevel->pendingAppId = QString::fromUtf8(appId);
    }
}

void WlrootsTransferDesktop::Connection::state(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               wl_array* states)
{
    Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle);
    if (toplevel == nullptr) {
        return;
    }
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    const std::size_t count = states->size / sizeof(std::uint32_t);
    toplevel->pendingActivated =
        std::find(values, values + count,
                  std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != values + count;
}

void WlrootsTransferDesktop::Connection::done(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    Toplevel* toplevel = self->toplevelOf(handle);
    if (toplevel == nullptr) {
        return;
    }
    toplevel->title = toplevel->pendingTitle;
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
    qCDebug(lcTransferWayland).nospace()
        << "window " << toplevel->id << " " << toplevel->appId << " " << toplevel->title
        << (toplevel->activated ? " active" : "");
    self->updateActive();
}

void WlrootsTransferDesktop::Connection::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    const auto found =
        std::find_if(self->toplevels.begin(), self->toplevels.end(),
                     [&](const auto& toplevel) { return toplevel->handle == handle; });
    if (found == self->toplevels.end()) {
        return;
    }
    const WindowId id = (*found)->id;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    self->toplevels.erase(found);
    qCDebug(lcTransferWayland) << "window" << id << "closed";
    self->later([self, id] { emit self->owner.windowClosed(id); });
    self->updateActive();
}

void WlrootsTransferDesktop::Connection::dataOffer(void* data, zwlr_data_control_device_v1*,
                                                   zwlr_data_control_offer_v1* offer)
{
    auto* self = static_cast<Connection*>(data);
    self->introduced[offer] = {};
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, self);
}

void WlrootsTransferDesktop::Connection::offerType(void* data, zwlr_data_control_offer_v1* offer,
                                                   const char* type)
{
    auto* self = static_cast<Connection*>(data);
    const auto found = self->introduced.find(offer);
    if (found != self->introduced.end()) {
        found->second.append(QByteArray(type));
    }
}

void WlrootsTransferDesktop::Connection::selectionChanged(void* data, zwlr_data_control_device_v1*,
                                                          zwlr_data_control_offer_v1* offer)
{
    auto* self = static_cast<Connection*>(data);
    if (self->selection.offer != nullptr && self->selection.offer != offer) {
        zwlr_data_control_offer_v1_destroy(self->selection.offer);
    }
    self->selection = {};
    if (offer != nullptr) {
        const auto found = self->introduced.find(offer);
        self->selection.offer = offer;
        if (found != self->introduced.end()) {
            self->selection.types = found->second;
            self->introduced.erase(found);
        }
    }
    qCDebug(lcTransferWayland) << "clipboard offers" << self->selection.types;
}

void WlrootsTransferDesktop::Connection::primarySelection(void* data, zwlr_data_control_device_v1*,
                                                          zwlr_data_control_offer_v1* offer)
{
    // Bound at version 1, the compositor sends none; an offer that came all the same goes.
    auto* self = static_cast<Connection*>(data);
    if (offer != nullptr) {
        self->introduced.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void WlrootsTransferDesktop::Connection::deviceFinished(void* data, zwlr_data_control_device_v1*)
{
    auto* self = static_cast<Connection*>(data);
    zwlr_data_control_device_v1_destroy(self->device);
    self->device = nullptr;
    self->selection = {};
}

void WlrootsTransferDesktop::Connection::send(void* data, zwlr_data_control_source_v1* source,
                                              const char* type, int fd)
{
    // On the reading thread: the main thread may be waiting for this very content (Qt pasting
    // into this program's own window reads the clipboard synchronously).
    auto* self = static_cast<Connection*>(data);
    std::shared_ptr<const ClipboardContent> content;
    {
        const std::lock_guard lock(self->sourceMutex);
        if (source == self->source) {
            content = self->offered;
        }
    }
    const QByteArray name(type);
    const auto format = content
                            ? std::find_if(content->begin(), content->end(),
                                           [&](const ClipboardFormat& f) { return f.name == name; })
                            : ClipboardContent::const_iterator{};
    if (!content || format == content->end()) {
        ::close(fd);
        return;
    }
    // Written as the reader takes it, never waiting for a reader that takes its time.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    self->outgoing.push_back({fd, format->data, 0, std::chrono::steady_clock::now()});
    self->writeOutgoing(self->outgoing.back());
    QMetaObject::invokeMethod(
        &self->owner,
        [self, name] {
            qCDebug(lcTransferWayland) << "clipboard request for" << name;
            emit self->owner.clipboardRequested(anyReader, true);
        },
        Qt::QueuedConnection);
}

void WlrootsTransferDesktop::Connection::cancelled(void* data, zwlr_data_control_source_v1* source)
{
    // On the reading thread. A source the main thread replaced is the main thread's to destroy.
    auto* self = static_cast<Connection*>(data);
    bool current = false;
    {
        const std::lock_guard lock(self->sourceMutex);
        current = source == self->source;
        if (current) {
            self->source = nullptr;
            self->offered.reset();
        }
    }
    if (current) {
        zwlr_data_control_source_v1_destroy(source);
    }
}

void WlrootsTransferDesktop::Connection::writeOutgoing(Outgoing& out)
{
    while (out.offset < out.data.size()) {
        const ssize_t written = ::write(out.fd, out.data.constData() + out.offset,
                                        std::size_t(out.data.size() - out.offset));
        if (written > 0) {
            out.offset += written;
            out.lastProgress = std::chrono::steady_clock::now();
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            if (written < 0 && errno == EAGAIN) {
                return;
            }
            // The reader went away (EPIPE; SIGPIPE is blocked on this thread): nothing to finish.
            break;
        }
    }
    ::close(out.fd);
    out.fd = -1;
}

void WlrootsTransferDesktop::Connection::readLoop()
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int fd = wl_display_get_fd(display);
    for (;;) {
        // libwayland's read protocol for a queue of its own: what is queued goes first, then
        // this thread alone reads the socket (the main thread only dispatches) and the events
        // land on their queues.
        while (wl_display_prepare_read_queue(display, serveQueue) != 0) {
            wl_display_dispatch_queue_pending(display, serveQueue);
        }
        wl_display_flush(display);
        std::vector<pollfd> fds{{fd, POLLIN, 0}, {wakeReader[0], POLLIN, 0}};
        auto timeout = std::chrono::milliseconds(-1);
        const auto now = std::chrono::steady_clock::now();
        for (const Outgoing& out : outgoing) {
            fds.push_back({out.fd, POLLOUT, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                out.lastProgress + readerStallLimit - now);
            timeout = timeout.count() < 0 ? left : std::min(timeout, left);
        }
        const int ready =
            ::poll(fds.data(), fds.size(),
                   timeout.count() < 0 ? -1 : int(std::max<qint64>(timeout.count(), 0)));
        if (ready < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            break;
        }
        if (fds[1].revents != 0) {
            wl_display_cancel_read(display);
            break;
        }
        bool failed = false;
        if (ready > 0 && fds[0].revents != 0) {
            failed = wl_display_read_events(display) < 0;
        } else {
            wl_display_cancel_read(display);
        }
        // A reader that took nothing for this long is given up on: its pipe is closed.
        for (std::size_t i = 0; i < outgoing.size(); ++i) {
            if (outgoing[i].fd < 0) {
                continue;
            }
            if (fds[i + 2].revents != 0) {
                writeOutgoing(outgoing[i]);
            } else if (std::chrono::steady_clock::now() - outgoing[i].lastProgress >=
                       readerStallLimit) {
                ::close(outgoing[i].fd);
                outgoing[i].fd = -1;
            }
        }
        std::erase_if(outgoing, [](const Outgoing& out) { return out.fd < 0; });
        wl_display_dispatch_queue_pending(display, serveQueue);
        postDispatch();
        if (failed) {
            break;
        }
    }
    for (Outgoing& out : outgoing) {
        ::close(out.fd);
    }
    outgoing.clear();
}

void WlrootsTransferDesktop::Connection::postDispatch()
{
    if (!dispatchPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            &owner, [this] { dispatch(); }, Qt::QueuedConnection);
    }
}

void WlrootsTransferDesktop::Connection::readable(PendingRead& read)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(read.fd, buffer, sizeof buffer);
        if (got > 0) {
            read.data.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        // The end of the data (0), or an error that ends it.
        read.answered = got == 0;
        read.done = true;
        read.notifier->setEnabled(false);
        break;
    }
    if (std::all_of(pending.begin(), pending.end(), [](const auto& p) { return p->done; })) {
        // Not inside the notifier's own signal: finishing deletes it. By then the deadline may
        // have ended this read and another one begun, which is not this one's to finish.
        QTimer::singleShot(0, &owner, [this, number = readNumber] {
            if (reading && readNumber == number) {
                finishRead();
            }
        });
    }
}

void WlrootsTransferDesktop::Connection::finishRead()
{
    if (!reading) {
        return;
    }
    reading = false;
    readDeadline.stop();
    ClipboardContent content;
    bool anyAnswered = false;
    for (const auto& read : pending) {
        anyAnswered = anyAnswered || read->answered;
        if (read->answered) {
            content.push_back(ClipboardFormat{read->type, read->type, 8, read->data});
        }
    }
    content = clipboardcontent::contentOnly(std::move(content));
    const bool complete = pending.empty() || anyAnswered;
    qCDebug(lcTransferWayland) << "clipboard read:" << content.size() << "of" << pending.size()
                               << "types" << (complete ? "" : "(incomplete)");
    cancelRead();
    emit owner.clipboardRead(complete ? content : ClipboardContent{}, complete);
}

void WlrootsTransferDesktop::Connection::cancelRead()
{
    for (auto& read : pending) {
        if (read->notifier) {
            read->notifier->setEnabled(false);
            read->notifier.release()->deleteLater();
        }
        if (read->fd >= 0) {
            ::close(read->fd);
        }
    }
    pending.clear();
    reading = false;
}

bool WlrootsTransferDesktop::Connection::makeKeyboard()
{
    if (keyboard != nullptr) {
        return true;
    }
    // A keymap of its own: the keys are this keyboard's, and the receiver reads them with the
    // keymap that comes with them. "us" has "v" and Control at their usual places; programs
    // match Ctrl shortcuts by keysym, so the user's own layout plays no part.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return false;
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (keymap == nullptr) {
        return false;
    }
    controlCode = evdevCodeOf(keymap, XKB_KEY_Control_L);
    vCode = evdevCodeOf(keymap, XKB_KEY_v);
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    controlMask = control == XKB_MOD_INVALID ? 0 : 1U << control;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (text == nullptr || controlCode == 0 || vCode == 0 || controlMask == 0) {
        std::free(text);
        return false;
    }
    // The compositor maps the keymap from a file: a memfd, sealed size included with the nul.
    const std::size_t size = std::strlen(text) + 1;
    const int fd = ::memfd_create("paradon-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t offset = 0; written && offset < size;) {
        const ssize_t n = ::write(fd, text + offset, size - offset);
        if (n > 0) {
            offset += std::size_t(n);
        } else if (!(n < 0 && errno == EINTR)) {
            written = false;
        }
    }
    std::free(text);
    if (!written) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, keymapFormatXkbV1, fd, std::uint32_t(size));
    // libwayland sent a duplicate of the descriptor.
    ::close(fd);
    flush();
    return !broken();
}

namespace {

// The child's side of ClipboardKeeper, as wl-copy does: serves the content on a connection of
// its own until another program takes the clipboard or the compositor goes away.
struct Keeper {
    const ClipboardContent* content = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    bool cancelled = false;
};

void keeperGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t)
{
    auto* keeper = static_cast<Keeper*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && keeper->seat == nullptr) {
        keeper->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        keeper->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void keeperGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void keeperSend(void* data, zwlr_data_control_source_v1*, const char* type, int fd)
{
    const auto* keeper = static_cast<Keeper*>(data);
    for (const ClipboardFormat& format : *keeper->content) {
        if (format.name == type) {
            // This process has nothing else to do: it writes until the reader has it all.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            for (qsizetype offset = 0; offset < format.data.size();) {
                const ssize_t n = ::write(fd, format.data.constData() + offset,
                                          std::size_t(format.data.size() - offset));
                if (n > 0) {
                    offset += n;
                } else if (!(n < 0 && errno == EINTR)) {
                    break;
                }
            }
            break;
        }
    }
    ::close(fd);
}

void keeperCancelled(void* data, zwlr_data_control_source_v1*)
{
    static_cast<Keeper*>(data)->cancelled = true;
}

void serveKeptContent(const ClipboardContent& content, const std::function<void(bool)>& ready)
{
    const wl_registry_listener registry{keeperGlobal, keeperGlobalRemove};
    const zwlr_data_control_source_v1_listener sourceEvents{keeperSend, keeperCancelled};
    Keeper keeper;
    keeper.content = &content;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        ready(false);
        return;
    }
    wl_registry* globals = wl_display_get_registry(display);
    wl_registry_add_listener(globals, &registry, &keeper);
    wl_display_roundtrip(display);
    if (keeper.seat == nullptr || keeper.manager == nullptr) {
        ready(false);
        return;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(keeper.manager, keeper.seat);
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(keeper.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceEvents, &keeper);
    for (const ClipboardFormat& format : content) {
        zwlr_data_control_source_v1_offer(source, format.name.constData());
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    const bool owns = wl_display_roundtrip(display) >= 0 && !keeper.cancelled;
    ready(owns);
    while (!keeper.cancelled && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
}

} // namespace

WlrootsTransferDesktop::WlrootsTransferDesktop(QObject* parent)
    : TransferDesktop(parent), m_w(std::make_unique<Connection>(*this))
{}

WlrootsTransferDesktop::~WlrootsTransferDesktop() = default;

bool WlrootsTransferDesktop::isUsable() const
{
    return m_w->usable();
}

bool WlrootsTransferDesktop::listsWindows() const
{
    return m_w->toplevelManager != nullptr;
}

bool WlrootsTransferDesktop::canTypeKeys()
{
    return m_w->usable();
}

TransferDesktop::Window WlrootsTransferDesktop::activeWindow()
{
    if (!m_w->usable()) {
        return {};
    }
    if (!listsWindows()) {
        // A compositor that lists no windows names none either: when this program has lost
        // the focus, the one window outside it is taken to be active. That is the window the
        // compositor gives the focus back to after the hide, the one the user worked in before
        // in every stacking compositor; which one it is, and whether it closed, is not known.
        const bool ownActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        return Window{ownActive ? ownWindowWithoutList : outsideWindow, 0, {}};
    }
    const Connection::Toplevel* active = m_w->toplevelOf(m_w->activeId);
    if (active == nullptr) {
        return {};
    }
    return Window{active->id, 0, active->appId.toUtf8()};
}

bool WlrootsTransferDesktop::isOwnWindow(WindowId window) const
{
    if (!m_w->usable() || window == 0) {
        return false;
    }
    if (!listsWindows()) {
        return window == ownWindowWithoutList;
    }
    const Connection::Toplevel* toplevel = m_w->toplevelOf(window);
    return toplevel != nullptr && m_w->isOwn(*toplevel);
}

bool WlrootsTransferDesktop::sameClient(WindowId first, WindowId second) const
{
    if (first == 0 || second == 0) {
        return false;
    }
    // Data control does not say who reads the clipboard, so every read counts as the
    // receiver's. A clipboard manager reads new content when it appears, before the keys are
    // typed, when the transfer is not yet waiting for the receiver.
    if (first == anyReader || second == anyReader) {
        return !isOwnWindow(first == anyReader ? second : first);
    }
    return first == second;
}

bool WlrootsTransferDesktop::isUserWindow(const Window& window)
{
    if (!m_w->usable() || window.id == 0 || isOwnWindow(window.id)) {
        return false;
    }
    if (!listsWindows()) {
        return window.id == outsideWindow;
    }
    // Layer-shell surfaces (panels, backgrounds) are no toplevels: every window listed is one a
    // user may type in. Closed windows leave the list at once.
    const Connection::Toplevel* toplevel = m_w->toplevelOf(window.id);
    return toplevel != nullptr && toplevel->appId.toUtf8() == window.program;
}

void WlrootsTransferDesktop::requestActivation(WindowId window)
{
    // Without a list of windows, the compositor gives the focus back on its own after the hide.
    Connection::Toplevel* toplevel = m_w->usable() ? m_w->toplevelOf(window) : nullptr;
    if (toplevel == nullptr) {
        return;
    }
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_w->seat);
    m_w->flush();
}

bool WlrootsTransferDesktop::modifiersHeld()
{
    // No protocol shows a client without focus the state of the user's keyboard. Nor does it
    // matter here: each keyboard of a wlroots seat keeps its own modifiers, and the compositor
    // hands the receiver the state of the keyboard that types along with its keys, so a Shift
    // still held on the user's keyboard does not turn Ctrl+V into Ctrl+Shift+V.
    return false;
}

bool WlrootsTransferDesktop::sendPaste()
{
    if (!m_w->usable() || !m_w->makeKeyboard()) {
        return false;
    }
    zwp_virtual_keyboard_v1* keyboard = m_w->keyboard;
    const std::uint32_t time = millisecondsNow();
    // The modifiers request keeps the compositor's state of this keyboard in step with its keys:
    // the receiver gets Control with the press of "v" and without it after.
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->controlCode, keyPressed);
    zwp_virtual_keyboard_v1_modifiers(keyboard, m_w->controlMask, 0, 0, 0);
    m_w->controlDown = true;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->vCode, keyPressed);
    m_w->vDown = true;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->vCode, keyReleased);
    m_w->vDown = false;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->controlCode, keyReleased);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    m_w->controlDown = false;
    m_w->flush();
    return !m_w->broken();
}

void WlrootsTransferDesktop::endPaste()
{
    // The keystroke releases every key it pressed; a key left down by a broken connection goes
    // with the connection. Only one that is down on a live connection is released here.
    if (m_w->keyboard == nullptr || m_w->broken() || (!m_w->controlDown && !m_w->vDown)) {
        return;
    }
    const std::uint32_t time = millisecondsNow();
    if (m_w->vDown) {
        zwp_virtual_keyboard_v1_key(m_w->keyboard, time, m_w->vCode, keyReleased);
    }
    if (m_w->controlDown) {
        zwp_virtual_keyboard_v1_key(m_w->keyboard, time, m_w->controlCode, keyReleased);
    }
    zwp_virtual_keyboard_v1_modifiers(m_w->keyboard, 0, 0, 0, 0);
    m_w->controlDown = m_w->vDown = false;
    m_w->flush();
}

void WlrootsTransferDesktop::readClipboard(std::chrono::milliseconds budget)
{
    m_w->cancelRead();
    if (!m_w->usable()) {
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, false); });
        return;
    }
    if (const auto own = m_w->ownContent()) {
        // Still the content this process put there: nothing to ask anybody.
        QTimer::singleShot(0, this, [this, own] { emit clipboardRead(*own, true); });
        return;
    }
    if (m_w->selection.offer == nullptr) {
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, true); });
        return;
    }
    // Every type at once, each through a pipe of its own, read as the owner writes; the one
    // budget bounds them all.
    m_w->reading = true;
    ++m_w->readNumber;
    QByteArrayList types;
    for (const QByteArray& type : m_w->selection.types) {
        if (!types.contains(type) && std::size_t(types.size()) < clipboardcontent::maxFormats) {
            types.append(type);
        }
    }
    for (const QByteArray& type : types) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            continue;
        }
        zwlr_data_control_offer_v1_receive(m_w->selection.offer, type.constData(), fds[1]);
        // libwayland sends a duplicate; the owner's end must close here for the end of data.
        ::close(fds[1]);
        auto read = std::make_unique<Connection::PendingRead>();
        read->type = type;
        read->fd = fds[0];
        read->notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        Connection::PendingRead* raw = read.get();
        connect(read->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { m_w->readable(*raw); });
        m_w->pending.push_back(std::move(read));
    }
    m_w->flush();
    if (m_w->pending.empty()) {
        m_w->reading = false;
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, true); });
        return;
    }
    m_w->readDeadline.start(budget);
}

bool WlrootsTransferDesktop::offer(const ClipboardContent& content)
{
    if (!m_w->usable()) {
        return false;
    }
    zwlr_data_control_source_v1* created = nullptr;
    if (!content.empty()) {
        // Made on the serving queue: its requests for content are answered on the reading
        // thread.
        created = zwlr_data_control_manager_v1_create_data_source(m_w->serveManager);
        zwlr_data_control_source_v1_add_listener(created, &Connection::sourceListener, m_w.get());
        for (const ClipboardFormat& format : content) {
            zwlr_data_control_source_v1_offer(created, format.name.constData());
        }
    }
    zwlr_data_control_source_v1* former = nullptr;
    {
        const std::lock_guard lock(m_w->sourceMutex);
        former = m_w->source;
        m_w->source = created;
        m_w->offered =
            created != nullptr ? std::make_shared<const ClipboardContent>(content) : nullptr;
    }
    // An empty content empties the clipboard, unless another program has taken it since.
    if (created != nullptr || former != nullptr) {
        zwlr_data_control_device_v1_set_selection(m_w->device, created);
    }
    // The former source is replaced: this process stops serving it now.
    if (former != nullptr) {
        zwlr_data_control_source_v1_destroy(former);
    }
    m_w->flush();
    return !m_w->broken();
}

bool WlrootsTransferDesktop::ownsClipboard() const
{
    return m_w->usable() && m_w->ownContent() != nullptr;
}

void WlrootsTransferDesktop::keepClipboardAfterExit()
{
    // On Wayland a clipboard's content lives in the program that offers it and dies with it.
    // A clipboard manager, where the user runs one, has already copied it when it appeared;
    // whether one runs cannot be asked. So a child process of its own keeps serving the
    // content until another program takes the clipboard, as wl-copy does; with a manager
    // running, that costs one idle process until the next copy.
    const auto own = m_w->ownContent();
    if (!m_w->usable() || !own || own->empty()) {
        return;
    }
    const bool kept = ClipboardKeeper::keepInChild(*own, serveKeptContent);
    qCDebug(lcTransferWayland) << (kept ? "clipboard kept by a child process"
                                        : "the child could not keep the clipboard");
}
