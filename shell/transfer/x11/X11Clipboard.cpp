#include "shell/transfer/x11/X11Clipboard.h"

#include "shell/transfer/x11/X11Connection.h"

#include "shell/transfer/ClipboardKeeper.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <poll.h>

using namespace x11;

namespace {

// How long the exit waits for the clipboard manager to take the content over.
constexpr int managerTimeoutMs = 2000;
// How long an abandoned format's owner may stay silent before its property is used again.
constexpr int abandonedTimeoutMs = 10000;

// The child's side of ClipboardKeeper: serves the content on a connection of its own until
// another program takes the clipboard and the INCR transfers still going are done, or the
// display goes. Each requestor's transfer goes at its own pace; one that takes no chunk for
// ClipboardKeeper::stalledReaderTimeout is dropped, so that it can hold this process no longer.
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
    const int fd = xcb_get_file_descriptor(c);
    while (owns && xcb_connection_has_error(c) == 0) {
        const auto untilStalled = server.dropStalled(ClipboardKeeper::stalledReaderTimeout);
        if (!server.owns() && !server.sending()) {
            break;
        }
        EventPtr event;
        if (!kept.empty()) {
            event = std::move(kept.front());
            kept.pop_front();
        } else {
            event.reset(xcb_poll_for_event(c));
        }
        if (!event) {
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, untilStalled.count() < 0 ? -1 : int(untilStalled.count()) + 1);
            continue;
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

X11Clipboard::X11Clipboard(X11Connection& x, QObject* parent) : ClipboardRole(parent), m_x(&x)
{
    m_x->clipboard = this;
}

X11Clipboard::~X11Clipboard()
{
    m_x->clipboard = nullptr;
}

std::vector<xcb_atom_t> X11Connection::freeReadProperties(std::size_t count)
{
    // An abandoned format whose owner has long stopped is let go: its property is free again.
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(abandoned, [&](const Abandoned& a) {
        return now - a.lastSeen > std::chrono::milliseconds(abandonedTimeoutMs);
    });
    std::vector<xcb_atom_t> free;
    for (std::size_t i = 0; free.size() < count; ++i) {
        if (i == readProperties.size()) {
            const QByteArray name = "PARADON_FORMAT_" + QByteArray::number(qsizetype(i));
            readProperties.push_back(atomOf(c, askForAtom(c, name.constData())));
        }
        const xcb_atom_t property = readProperties[i];
        if (std::none_of(abandoned.begin(), abandoned.end(),
                         [&](const Abandoned& a) { return a.property == property; })) {
            free.push_back(property);
        }
    }
    return free;
}

std::vector<xcb_atom_t> X11Connection::listedTargets(xcb_get_property_reply_t* targets)
{
    // A few more than the limit, so that the selection targets among them (TARGETS, MULTIPLE,
    // TIMESTAMP, ...) do not take the place of content.
    std::vector<xcb_atom_t> listed;
    for (std::uint32_t target : cardinalsOf(targets)) {
        if (target != XCB_ATOM_NONE && std::find(listed.begin(), listed.end(), target) == listed.end() &&
            listed.size() < clipboardcontent::maxFormats + 8) {
            listed.push_back(target);
        }
    }
    return listed;
}

QByteArray X11Connection::nameOf(xcb_atom_t atom)
{
    const auto known = atomNames.constFind(atom);
    if (known != atomNames.cend()) {
        return *known;
    }
    const QByteArray name = atomName(c, atom);
    if (!name.isEmpty()) {
        atomNames.insert(atom, name);
    }
    return name;
}

void X11Connection::learnNames(const std::vector<xcb_atom_t>& list)
{
    // Those not known yet, in one round trip.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (xcb_atom_t atom : list) {
        if (!atomNames.contains(atom)) {
            asked.emplace_back(atom, xcb_get_atom_name(c, atom));
        }
    }
    for (const auto& [atom, cookie] : asked) {
        ReplyPtr<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, cookie, nullptr));
        if (name) {
            atomNames.insert(atom, QByteArray(xcb_get_atom_name_name(name.get()),
                                              xcb_get_atom_name_name_length(name.get())));
        }
    }
}

void X11Connection::startFormatReads(const std::vector<xcb_atom_t>& listed)
{
    // The owner's list names its formats; the ones that describe the selection or act on it
    // (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...) are no content and never read.
    learnNames(listed);
    pending.clear();
    for (xcb_atom_t target : listed) {
        PendingFormat format;
        format.target = target;
        format.format.name = atomNames.value(target);
        if (!clipboardcontent::isSelectionTarget(format.format.name) &&
            pending.size() < clipboardcontent::maxFormats) {
            pending.push_back(format);
        }
    }
    // Properties of its own for each format, so that all are asked for at once and answered in
    // any order.
    const std::vector<xcb_atom_t> properties = freeReadProperties(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i].property = properties[i];
        xcb_convert_selection(c, window, atoms.clipboard, pending[i].target, pending[i].property,
                              XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    // The list of formats is the owner's first answer: the silence starts anew, unless every
    // format has ended already.
    progressed();
}

void X11Connection::abandonPending()
{
    const auto now = std::chrono::steady_clock::now();
    for (const PendingFormat& format : pending) {
        if (!format.done) {
            abandoned.push_back({format.target, format.property, format.incremental, now});
        }
    }
    pending.clear();
}

void X11Connection::targetsListed(xcb_get_property_reply_t* list)
{
    targetsAnswered = true;
    const std::vector<xcb_atom_t> listed = listedTargets(list);
    if (readAhead && listed == readAheadTargets) {
        // The formats asked for ahead are the owner's: the read goes on with them.
        readAhead = false;
        progressed();
        return;
    }
    if (readAhead) {
        // The owner's formats changed since they were learnt: those asked for ahead are let go.
        qCDebug(lcTransferX11) << "the clipboard's formats changed since they were learnt";
        readAhead = false;
        abandonPending();
    }
    startFormatReads(listed);
}

void X11Connection::followClipboardOwners()
{
    if (xfixesEventBase) {
        return;
    }
    xfixesEventBase = -1;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes == nullptr || xfixes->present == 0) {
        return;
    }
    // A client says which version it speaks before any other request of the extension.
    ReplyPtr<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version) {
        return;
    }
    xfixesEventBase = xfixes->first_event;
    xcb_xfixes_select_selection_input(c, window, atoms.clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.clipboard), nullptr));
    if (owner) {
        clipboardOwnerChanged(owner->owner, now());
    }
}

void X11Connection::clipboardOwnerChanged(xcb_window_t owner, xcb_timestamp_t time)
{
    reportedOwner = owner;
    knownTargets.reset();
    askedOwner = XCB_NONE;
    if (owner == XCB_NONE || owner == window || time == XCB_CURRENT_TIME) {
        return;
    }
    // Asked as of the time the owner took the clipboard: its answer carries that time, and
    // tells itself apart from the answers to a read, which carry none.
    askedOwner = owner;
    askedTime = time;
    xcb_convert_selection(c, window, atoms.clipboard, atoms.targets, atoms.knownTargets, time);
    xcb_flush(c);
}

void X11Connection::knownTargetsAnswered(const xcb_selection_notify_event_t& notify)
{
    if (notify.property == XCB_NONE) {
        if (notify.time == askedTime) {
            askedOwner = XCB_NONE;
        }
        return;
    }
    // Not deleted: an owner in the middle of an INCR transfer to this window may take any
    // deletion on it for the reader's call for the next chunk (xclip does).
    auto list = propertyOf(c, window, atoms.knownTargets, XCB_GET_PROPERTY_TYPE_ANY);
    if (askedOwner == XCB_NONE || notify.time != askedTime || !list || list->type == atoms.incr) {
        // An answer for an earlier owner, or a list too long to come at once: nothing learnt.
        return;
    }
    KnownTargets known{askedOwner, listedTargets(list.get())};
    learnNames(known.targets);
    knownTargets = std::move(known);
    askedOwner = XCB_NONE;
}

void X11Connection::formatAnswered(const xcb_selection_notify_event_t& notify)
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
            // The delete above asked the owner for the first chunk. The value is a lower bound
            // of the size.
            found->incremental = true;
            if (xcb_get_property_value_length(value.get()) >= 4) {
                found->announced =
                    qsizetype(*static_cast<const std::uint32_t*>(xcb_get_property_value(value.get())));
                if (found->announced <= clipboardcontent::maxSavedBytes) {
                    found->format.data.reserve(found->announced);
                }
            }
        } else {
            found->format.type = nameOf(value->type);
            found->format.unitBits = value->format;
            found->format.data = bytesOf(value.get());
            found->answered = true;
            found->done = true;
        }
    }
    progressed();
}

void X11Connection::incrementalChunk(PendingFormat& format)
{
    auto value = propertyOf(c, window, format.property, XCB_GET_PROPERTY_TYPE_ANY, true);
    if (!value) {
        format.done = true;
    } else if (xcb_get_property_value_length(value.get()) == 0) {
        format.answered = true;
        format.done = true;
    } else if (!clipboardcontent::appendRead(
                   format.format.data, static_cast<const char*>(xcb_get_property_value(value.get())),
                   xcb_get_property_value_length(value.get()))) {
        format.tooLarge = true;
    } else if (format.format.type.isEmpty()) {
        format.format.type = nameOf(value->type);
        format.format.unitBits = value->format;
    }
    progressed();
}

void X11Connection::progressed()
{
    if (!reading) {
        return;
    }
    qsizetype bytes = 0;
    bool tooLarge = false;
    for (const PendingFormat& format : pending) {
        bytes += std::max(format.format.data.size(), format.announced);
        tooLarge = tooLarge || format.tooLarge;
    }
    if (tooLarge || bytes > clipboardcontent::maxSavedBytes) {
        finishRead(clipboardcontent::ReadStop::TooLarge);
    } else if (targetsAnswered && std::all_of(pending.begin(), pending.end(),
                                              [](const PendingFormat& f) { return f.done; })) {
        finishRead(clipboardcontent::ReadStop::Ended);
    } else {
        readDeadline.start(readSilence);
    }
}

void X11Connection::finishRead(clipboardcontent::ReadStop stop)
{
    if (!reading) {
        return;
    }
    reading = false;
    readAhead = false;
    readDeadline.stop();
    ClipboardContent answered;
    const auto now = std::chrono::steady_clock::now();
    for (PendingFormat& format : pending) {
        if (format.answered) {
            answered.push_back(std::move(format.format));
        } else if (!format.done) {
            abandoned.push_back({format.target, format.property, format.incremental, now});
        }
    }
    const clipboardcontent::ReadEnd end =
        clipboardcontent::endOfRead(std::move(answered), pending.size(), targetsAnswered, stop);
    qCDebug(lcTransferX11) << "clipboard read:" << end.content.size() << "of" << pending.size()
                           << "formats," << clipboardcontent::describe(stop)
                           << (end.complete ? "" : "(incomplete)");
    pending.clear();
    if (clipboard != nullptr) {
        emit clipboard->clipboardRead(end.content, end.complete);
    }
}

void X11Connection::drainAbandoned(xcb_atom_t property, bool answered)
{
    const auto found = std::find_if(abandoned.begin(), abandoned.end(),
                                    [&](const Abandoned& a) { return a.property == property; });
    if (found == abandoned.end()) {
        return;
    }
    found->lastSeen = std::chrono::steady_clock::now();
    // Only the type and size: the bytes themselves are not wanted.
    ReplyPtr<xcb_get_property_reply_t> value(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!value || value->type == XCB_NONE) {
        // Nothing there: the owner refused, or what it sent was deleted already.
        if (answered && !found->incremental) {
            abandoned.erase(found);
        }
        return;
    }
    const bool start = value->type == atoms.incr;
    const bool last = found->incremental && !start && value->bytes_after == 0;
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    if (start) {
        found->incremental = true;
    } else if (!found->incremental || last) {
        qCDebug(lcTransferX11) << "an abandoned format's transfer ended";
        abandoned.erase(found);
    }
}

void X11Clipboard::readClipboard(std::chrono::milliseconds silence)
{
    if (!m_x->isConnected()) {
        QTimer::singleShot(0, this, [this] { emit clipboardRead({}, false); });
        return;
    }
    xcb_connection_t* c = m_x->c;
    m_x->pending.clear();
    m_x->targetsAnswered = false;
    m_x->reading = true;
    m_x->readSilence = silence;
    // Another program's, as XFixes last reported: asked at once. Should it have changed hands
    // in the meantime, its new owner answers (the list then differs from the one learnt), or
    // nobody does and the read is not complete. This process's own, or none, is asked of the
    // server.
    xcb_window_t owner = m_x->reportedOwner;
    if (!m_x->followsOwners() || owner == XCB_NONE || owner == m_x->window) {
        ReplyPtr<xcb_get_selection_owner_reply_t> asked(xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, m_x->atoms.clipboard), nullptr));
        owner = asked ? asked->owner : xcb_window_t(XCB_NONE);
        const ClipboardContent own = m_x->ownContent();
        if (owner == m_x->window && !own.empty()) {
            // Still the content this process put back: nothing to ask anybody.
            m_x->targetsAnswered = true;
            m_x->reading = false;
            QTimer::singleShot(0, this, [this, own] { emit clipboardRead(own, true); });
            return;
        }
        if (owner == XCB_NONE) {
            m_x->reading = false;
            QTimer::singleShot(0, this, [this] { emit clipboardRead({}, true); });
            return;
        }
    }
    xcb_convert_selection(c, m_x->window, m_x->atoms.clipboard, m_x->atoms.targets,
                          m_x->atoms.readTargets, XCB_CURRENT_TIME);
    m_x->readAhead = false;
    m_x->pending.clear();
    m_x->readDeadline.start(silence);
    if (m_x->knownTargets && m_x->knownTargets->owner == owner) {
        // The formats learnt when the owner took the clipboard are asked for beside its list,
        // which then confirms them.
        m_x->readAhead = true;
        m_x->readAheadTargets = m_x->knownTargets->targets;
        m_x->startFormatReads(m_x->readAheadTargets);
    }
    xcb_flush(c);
}

void X11Clipboard::getReady(const ClipboardContent& offeredLater)
{
    if (!m_x->isConnected()) {
        return;
    }
    {
        const std::lock_guard lock(m_x->serverMutex);
        m_x->server->learnAtoms(offeredLater);
    }
    m_x->followClipboardOwners();
}

bool X11Clipboard::offer(const ClipboardContent& content)
{
    if (!m_x->isConnected()) {
        return false;
    }
    return offerAt(content, m_x->now());
}

bool X11Clipboard::offerForKeyPress(const ClipboardContent& content)
{
    if (!m_x->isConnected()) {
        return false;
    }
    // The key's own time, where it is the one just pressed (an F2 from the tray's menu came by
    // no key): no round trip for a fresh one.
    const X11Connection::KeyPress& key = m_x->lastKeyPress;
    const bool recent = key.time != 0 && std::chrono::steady_clock::now() - key.seen <
                                             std::chrono::seconds(2);
    return offerAt(content, recent ? key.time : m_x->now());
}

bool X11Clipboard::offerAt(const ClipboardContent& content, std::uint32_t time)
{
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

bool X11Clipboard::ownsClipboard() const
{
    return m_x->isConnected() && m_x->ownsClipboard();
}

void X11Clipboard::keepClipboardAfterExit()
{
    if (!m_x->isConnected() || m_x->ownContent().empty()) {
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
