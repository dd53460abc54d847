#pragma once

// The X11 layer's own connection to the X server and what lives on it, shared by the layer's
// files: the windows (X11Windows.cpp), the keys (X11Keys.cpp), the clipboard read and served
// (X11Clipboard.cpp), and the connection with its serving thread (X11Connection.cpp).
#include "shell/transfer/x11/SelectionServer.h"
#include "shell/transfer/roles/ClipboardRole.h"
#include "shell/transfer/roles/WindowRole.h"
#include "shell/transfer/x11/XcbTools.h"

#include <xcb/xfixes.h>

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Every clipboard request and read; QT_LOGGING_RULES="paradon.transfer.x11.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTransferX11)

// The connection and everything that lives on it. The roles made on it (X11Windows, X11Keys,
// X11Clipboard) hold it; it tells the windows and clipboard roles what the display reports.
class X11Connection {
public:
    // Connects to the display in DISPLAY, where Qt runs on X11; inert (isConnected() false) when
    // that fails.
    X11Connection();
    ~X11Connection();

    // Whether the connection to the display stands.
    bool isConnected() const { return c != nullptr && xcb_connection_has_error(c) == 0; }

    // Lives on the main thread: what the serving thread hands over runs there, in order.
    QObject context;
    // The roles told of the display's events, while they exist.
    WindowRole* windows = nullptr;
    ClipboardRole* clipboard = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    x11::Atoms atoms;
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
    std::unique_ptr<x11::SelectionServer> server;
    // Server timestamps, seen by the serving thread for the main thread that asked.
    std::mutex timeMutex;
    std::condition_variable timeSeen;
    std::uint64_t timesSeen = 0;
    xcb_timestamp_t lastTime = XCB_CURRENT_TIME;
    // Events read by the main thread itself once the serving thread has ended (at exit).
    std::deque<x11::EventPtr> kept;

    // The keyboard's mapping of keycodes to keysyms and of modifiers to keycodes, as last asked;
    // the serving thread marks them stale as soon as the server says that either changed.
    struct KeyboardMapping {
        xcb_keycode_t first = 0;
        int count = 0;
        int per = 0;
        std::vector<xcb_keysym_t> syms;
        int perModifier = 0;
        std::vector<xcb_keycode_t> modifiers;
    };
    std::atomic<bool> keyboardMappingStale{true};
    std::optional<KeyboardMapping> keyboardMapping;
    // The mapping up to date, asked again only after a change; nullptr when the server did not
    // answer.
    const KeyboardMapping* currentKeyboardMapping();
    // The server time of the latest key press that Qt delivered to this program, the user's
    // action that an F2 acts on, and when it came. 0 until there is one.
    struct KeyPress {
        xcb_timestamp_t time = 0;
        std::chrono::steady_clock::time_point seen;
        // The core modifier state the key came with, and the keyboard state changes reported
        // since (where the keyboard extension's events are followed).
        std::uint16_t state = 0;
        std::uint64_t stateChangesBefore = 0;
    };
    std::uint64_t keyboardStateChanges = 0;
    KeyPress lastKeyPress;
    std::unique_ptr<QAbstractNativeEventFilter> qtConnectionWatch;
    // The keyboard extension's first event code, -1 where the server has none; asked at the
    // first F2. Its state events, read by Qt, are passed on to modifiersChanged.
    std::optional<int> xkbEventBase;
    std::function<void()> modifiersChanged;

    // The window watched for DestroyNotify, and whether it is the user's window last found so
    // (nothing since reported of it, of its properties or of the window manager's list of
    // clients could have changed that).
    xcb_window_t watched = XCB_NONE;
    std::optional<WindowRole::Window> watchedFound;
    // The active window as the serving thread read it at each change; 0 until first read.
    std::atomic<std::uint32_t> activeWindowId{0};
    std::atomic<bool> activeWindowKnown{false};
    std::uint32_t readActiveWindowId();
    // Where the clipboard's owners are followed (XFixes): the owner as last reported.
    xcb_window_t reportedOwner = XCB_NONE;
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
        // The size an INCR transfer announced: at least this many bytes will come.
        qsizetype announced = 0;
        // Whether its chunks came to more than a saved content may hold.
        bool tooLarge = false;
    };
    bool reading = false;
    bool targetsAnswered = false;
    // The formats the read asked for before the owner's list came, from the list learnt ahead.
    bool readAhead = false;
    std::vector<xcb_atom_t> readAheadTargets;
    std::vector<PendingFormat> pending;
    std::vector<xcb_atom_t> readProperties;
    // Restarted whenever the owner answers or sends a chunk: the read ends once the owner has
    // been silent this long.
    std::chrono::milliseconds readSilence{0};
    QTimer readDeadline;
    // Formats a read gave up before the owner answered, or in the middle of their INCR
    // transfer. An owner that answers later, or sends chunk after chunk, waits for each property
    // to be deleted before it goes on, and would serve nobody else meanwhile: what it sends is
    // deleted unread until its transfer ends. Their properties are not used again until then.
    struct Abandoned {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        bool incremental = false;
        std::chrono::steady_clock::time_point lastSeen;
    };
    std::vector<Abandoned> abandoned;

    void serveLoop();
    void stopServing();
    bool serve(const xcb_generic_event_t* event);
    void handle(const xcb_generic_event_t* event);
    // The clipboard's formats, learnt ahead of F2 from the owner's list whenever another program
    // takes the clipboard (XFixes tells every change of owner), so that F2 asks for them at once
    // beside the list, which then only confirms them.
    struct KnownTargets {
        xcb_window_t owner = XCB_NONE;
        std::vector<xcb_atom_t> targets;
    };
    std::optional<int> xfixesEventBase;
    // The owner whose list is asked for, and the time it took the clipboard (the request's own).
    xcb_window_t askedOwner = XCB_NONE;
    xcb_timestamp_t askedTime = XCB_CURRENT_TIME;
    std::optional<KnownTargets> knownTargets;
    // Starts following the clipboard's owners (XFixes), and learns the present owner's formats.
    void followClipboardOwners();
    bool followsOwners() const { return xfixesEventBase.value_or(-1) >= 0; }
    void clipboardOwnerChanged(xcb_window_t owner, xcb_timestamp_t time);
    void knownTargetsAnswered(const xcb_selection_notify_event_t& notify);
    // Atom names never change while the server runs: each is asked for once.
    QHash<xcb_atom_t, QByteArray> atomNames;
    QByteArray nameOf(xcb_atom_t atom);
    void learnNames(const std::vector<xcb_atom_t>& list);
    // The targets of an owner's list, in its order, each once, as many as a read may ask for.
    static std::vector<xcb_atom_t> listedTargets(xcb_get_property_reply_t* targets);
    void startFormatReads(const std::vector<xcb_atom_t>& listed);
    // The owner's list came for the read.
    void targetsListed(xcb_get_property_reply_t* list);
    // The formats still under way are left to end on their own, their answers thrown away.
    void abandonPending();
    void formatAnswered(const xcb_selection_notify_event_t& notify);
    void incrementalChunk(PendingFormat& format);
    // The owner answered or sent a chunk: the silence starts anew, unless the content has grown
    // too large to save.
    void progressed();
    void finishRead(clipboardcontent::ReadStop stop);
    // Deletes what the owner put in an abandoned format's property, so that it goes on to the
    // end of its transfer.
    void drainAbandoned(xcb_atom_t property, bool answered);
    // Properties for the formats of a read, none of them in use by an abandoned one.
    std::vector<xcb_atom_t> freeReadProperties(std::size_t count);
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
