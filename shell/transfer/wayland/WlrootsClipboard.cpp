#include "shell/transfer/wayland/WlrootsClipboard.h"

#include "shell/transfer/wayland/WlrootsConnection.h"

#include "shell/transfer/ClipboardKeeper.h"
#include "shell/transfer/wayland/WlrootsKeeper.h"

using namespace wlroots;

WlrootsClipboard::WlrootsClipboard(WlrootsConnection& w, QObject* parent)
    : ClipboardRole(parent), m_w(&w)
{
    m_w->clipboard = this;
}

WlrootsClipboard::~WlrootsClipboard()
{
    m_w->clipboard = nullptr;
}

void WlrootsConnection::dataOffer(void* data, zwlr_data_control_device_v1*,
                                                   zwlr_data_control_offer_v1* offer)
{
    auto* self = static_cast<WlrootsConnection*>(data);
    self->introduced[offer] = {};
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, self);
}

void WlrootsConnection::offerType(void* data, zwlr_data_control_offer_v1* offer,
                                                   const char* type)
{
    auto* self = static_cast<WlrootsConnection*>(data);
    const auto found = self->introduced.find(offer);
    if (found != self->introduced.end()) {
        found->second.append(QByteArray(type));
    }
}

void WlrootsConnection::selectionChanged(void* data, zwlr_data_control_device_v1*,
                                                          zwlr_data_control_offer_v1* offer)
{
    auto* self = static_cast<WlrootsConnection*>(data);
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

void WlrootsConnection::primarySelection(void* data, zwlr_data_control_device_v1*,
                                                          zwlr_data_control_offer_v1* offer)
{
    // Bound at version 1, the compositor sends none; an offer that came all the same goes.
    auto* self = static_cast<WlrootsConnection*>(data);
    if (offer != nullptr) {
        self->introduced.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void WlrootsConnection::deviceFinished(void* data, zwlr_data_control_device_v1*)
{
    auto* self = static_cast<WlrootsConnection*>(data);
    zwlr_data_control_device_v1_destroy(self->device);
    self->device = nullptr;
    self->selection = {};
}

void WlrootsConnection::send(void* data, zwlr_data_control_source_v1* source,
                                              const char* type, int fd)
{
    // On the reading thread: the main thread may be waiting for this very content (Qt pasting
    // into this program's own window reads the clipboard synchronously).
    auto* self = static_cast<WlrootsConnection*>(data);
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
    // Written as the reader takes it, never waiting for a reader that takes its time. The read
    // is reported once every byte is written; the steps leave the receiver a quiet spell after it
    // (GTK cancels a read of a selection that is gone before it has finished).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    qCDebug(lcTransferWayland) << "clipboard request for" << name;
    self->outgoing.push_back({fd, format->data, 0, std::chrono::steady_clock::now()});
    self->writeOutgoing(self->outgoing.back());
}

void WlrootsConnection::cancelled(void* data, zwlr_data_control_source_v1* source)
{
    // On the reading thread. A source the main thread replaced is the main thread's to destroy.
    auto* self = static_cast<WlrootsConnection*>(data);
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

void WlrootsConnection::writeOutgoing(Outgoing& out)
{
    switch (writeWhatThePipeTakes(out.fd, out.data, out.offset, out.lastProgress)) {
    case PipeWrite::Full:
        return;
    case PipeWrite::Gone:
        ::close(out.fd);
        out.fd = -1;
        return;
    case PipeWrite::Written:
        break;
    }
    // Every byte written: closed at once, so that the reader meets the end of the data as soon as
    // it has taken the bytes, as from any other owner.
    finishOutgoing(out);
}

void WlrootsConnection::finishOutgoing(Outgoing& out)
{
    ::close(out.fd);
    out.fd = -1;
    QMetaObject::invokeMethod(
        &context,
        [this] {
            if (clipboard != nullptr) {
                // Data control does not say who reads.
                emit clipboard->clipboardRequested(0, true);
            }
        },
        Qt::QueuedConnection);
}

namespace {

// The most one wake-up of a read takes from its pipe before the event loop runs again: a large
// content arrives over several, with the window answering in between.
constexpr qsizetype bytesPerWakeUp = qsizetype(4) << 20;
// How long a drained owner may stay silent before its pipe is closed all the same (looked at
// when the next read begins).
constexpr auto drainSilence = std::chrono::seconds(10);

// Reads what the pipe holds, up to limit bytes, into data (or nowhere); true once the pipe has
// ended, with answered telling whether it ended with the end of the data. tooLarge is set when
// the data would have grown past what a saved content may hold.
bool readPipe(int fd, QByteArray* data, qsizetype limit, bool& answered, bool& tooLarge)
{
    char buffer[65536];
    for (qsizetype taken = 0; taken < limit;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            if (data != nullptr && !clipboardcontent::appendRead(*data, buffer, got)) {
                // Past what a saved content may hold: the read stops taking.
                tooLarge = true;
                data = nullptr;
            }
            taken += got;
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return false;
        }
        // The end of the data (0), or an error that ends it.
        answered = got == 0;
        return true;
    }
    return false;
}

void closeRead(WlrootsConnection::PendingRead& read)
{
    if (read.notifier) {
        read.notifier->setEnabled(false);
        read.notifier.release()->deleteLater();
    }
    if (read.fd >= 0) {
        ::close(read.fd);
        read.fd = -1;
    }
}

} // namespace

void WlrootsConnection::readable(PendingRead& read)
{
    if (read.draining) {
        drain(read);
        return;
    }
    read.lastProgress = std::chrono::steady_clock::now();
    bool formatTooLarge = false;
    if (readPipe(read.fd, &read.data, bytesPerWakeUp, read.answered, formatTooLarge)) {
        read.done = true;
        read.notifier->setEnabled(false);
    }
    qsizetype bytes = 0;
    for (const auto& p : pending) {
        bytes += p->data.size();
    }
    const bool tooLarge = formatTooLarge || bytes > clipboardcontent::maxSavedBytes;
    if (!tooLarge && !std::all_of(pending.begin(), pending.end(),
                                  [](const auto& p) { return p->done; })) {
        readDeadline.start(readSilence);
        return;
    }
    // Not inside the notifier's own signal: finishing deletes it. By then the deadline may have
    // ended this read and another one begun, which is not this one's to finish.
    const auto stop = tooLarge ? clipboardcontent::ReadStop::TooLarge
                               : clipboardcontent::ReadStop::Ended;
    QTimer::singleShot(0, &context, [this, stop, number = readNumber] {
        if (reading && readNumber == number) {
            finishRead(stop);
        }
    });
}

void WlrootsConnection::drain(PendingRead& read)
{
    bool answered = false;
    bool tooLarge = false;
    if (!readPipe(read.fd, nullptr, bytesPerWakeUp, answered, tooLarge)) {
        read.lastProgress = std::chrono::steady_clock::now();
        return;
    }
    qCDebug(lcTransferWayland) << "a given-up read of" << read.type << "ended";
    closeRead(read);
    // Not inside the notifier's own signal: the read goes with its notifier.
    QTimer::singleShot(0, &context, [this] {
        std::erase_if(draining, [](const auto& r) { return r->fd < 0; });
    });
}

void WlrootsConnection::finishRead(clipboardcontent::ReadStop stop)
{
    if (!reading) {
        return;
    }
    reading = false;
    readDeadline.stop();
    ClipboardContent answered;
    for (const auto& read : pending) {
        if (read->answered) {
            answered.push_back(ClipboardFormat{read->type, read->type, 8, read->data});
        }
    }
    const clipboardcontent::ReadEnd end =
        clipboardcontent::endOfRead(std::move(answered), pending.size(), true, stop);
    qCDebug(lcTransferWayland) << "clipboard read:" << end.content.size() << "of" << pending.size()
                               << "types," << clipboardcontent::describe(stop)
                               << (end.complete ? "" : "(incomplete)");
    // The reads still open are read to their end, their data thrown away.
    for (auto& read : pending) {
        if (!read->done && read->fd >= 0) {
            read->draining = true;
            read->data = QByteArray();
            read->lastProgress = std::chrono::steady_clock::now();
            draining.push_back(std::move(read));
        }
    }
    cancelRead();
    if (clipboard != nullptr) {
        emit clipboard->clipboardRead(end.content, end.complete);
    }
}

void WlrootsConnection::cancelRead()
{
    for (auto& read : pending) {
        if (read) {
            closeRead(*read);
        }
    }
    pending.clear();
    reading = false;
}

void WlrootsClipboard::readClipboard(std::chrono::milliseconds silence)
{
    m_w->cancelRead();
    // An owner silent since its read was given up (one that is stopped) writes no more.
    std::erase_if(m_w->draining, [](const auto& read) {
        if (std::chrono::steady_clock::now() - read->lastProgress < drainSilence) {
            return false;
        }
        closeRead(*read);
        return true;
    });
    if (!m_w->hasClipboard()) {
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
    // Every type at once, each through a pipe of its own, read as the owner writes; the read
    // ends when every pipe has, or when no owner has written for the silence.
    m_w->reading = true;
    m_w->readSilence = silence;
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
        auto read = std::make_unique<WlrootsConnection::PendingRead>();
        read->type = type;
        read->fd = fds[0];
        read->notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        WlrootsConnection::PendingRead* raw = read.get();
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
    m_w->readDeadline.start(silence);
}

bool WlrootsClipboard::offer(const ClipboardContent& content)
{
    if (!m_w->hasClipboard()) {
        return false;
    }
    zwlr_data_control_source_v1* created = nullptr;
    if (!content.empty()) {
        // Made on the serving queue: its requests for content are answered on the reading
        // thread.
        created = zwlr_data_control_manager_v1_create_data_source(m_w->serveManager);
        zwlr_data_control_source_v1_add_listener(created, &WlrootsConnection::sourceListener,
                                                 m_w);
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

bool WlrootsClipboard::ownsClipboard() const
{
    return m_w->hasClipboard() && m_w->ownContent() != nullptr;
}

void WlrootsClipboard::keepClipboardAfterExit()
{
    // On Wayland a clipboard's content lives in the program that offers it and dies with it.
    // A clipboard manager, where the user runs one, has already copied it when it appeared;
    // whether one runs cannot be asked. So a child process of its own keeps serving the
    // content until another program takes the clipboard, as wl-copy does; with a manager
    // running, that costs one idle process until the next copy.
    const auto own = m_w->ownContent();
    if (!m_w->hasClipboard() || !own || own->empty()) {
        return;
    }
    const bool kept = ClipboardKeeper::keepInChild(*own, wlroots::serveKept);
    qCDebug(lcTransferWayland) << (kept ? "clipboard kept by a child process"
                                        : "the child could not keep the clipboard");
}
