/*
 * Keeps a Wayland connection of its own for the transfer roles. The constructor binds the globals
 * over two round trips and starts a reading thread. That thread alone reads the socket. It
 * dispatches the serving queue itself, so sources answer while the main thread waits, and posts
 * dispatch() for the default queue. flush() arms a write notifier while the socket is full. The
 * destructor stops the thread before it destroys each object ahead of the connection.
 */
#include "shell/transfer/wayland/WlrootsConnection.h"

Q_LOGGING_CATEGORY(lcTransferWayland, "paradon.transfer.wayland", QtWarningMsg)

using namespace wlroots;

// Writes from offset on until the data ends, the pipe fills or the reader is gone, advancing
// offset and lastProgress so that a later call resumes there. Example: 100 000 bytes into a pipe
// with room for 65 536 leave offset at 65 536 and return Full.
PipeWrite wlroots::writeWhatThePipeTakes(int fd, const QByteArray& data, qsizetype& offset,
                                         std::chrono::steady_clock::time_point& lastProgress)
{
    while (offset < data.size()) {
        const ssize_t written =
            ::write(fd, data.constData() + offset, std::size_t(data.size() - offset));
        if (written > 0) {
            offset += written;
            lastProgress = std::chrono::steady_clock::now();
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return PipeWrite::Full;
        } else {
            // EPIPE (SIGPIPE is blocked on the reading thread and ignored in the keeper): the
            // reader is gone.
            return PipeWrite::Gone;
        }
    }
    return PipeWrite::Written;
}

// These tables are positional: libwayland calls a listener's entries by event index, so each entry
// must stand in the protocol's event order.
const wl_registry_listener WlrootsConnection::registryListener = {
    &WlrootsConnection::global,
    &WlrootsConnection::globalRemove,
};
const zwlr_foreign_toplevel_manager_v1_listener
    WlrootsConnection::toplevelManagerListener = {
        &WlrootsConnection::toplevelAdded,
        &WlrootsConnection::managerFinished,
};
const zwlr_foreign_toplevel_handle_v1_listener
    WlrootsConnection::toplevelListener = {
        &WlrootsConnection::title, &WlrootsConnection::appId, &WlrootsConnection::outputEnter, &WlrootsConnection::outputLeave,
        &WlrootsConnection::state, &WlrootsConnection::done,  &WlrootsConnection::closed,      &WlrootsConnection::parent,
};
const zwlr_data_control_device_v1_listener WlrootsConnection::deviceListener = {
    &WlrootsConnection::dataOffer,
    &WlrootsConnection::selectionChanged,
    &WlrootsConnection::deviceFinished,
    &WlrootsConnection::primarySelection,
};
const zwlr_data_control_offer_v1_listener WlrootsConnection::offerListener = {
    &WlrootsConnection::offerType,
};
const zwlr_data_control_source_v1_listener WlrootsConnection::sourceListener = {
    &WlrootsConnection::send,
    &WlrootsConnection::cancelled,
};

// Called for each global the compositor announces; only these four interfaces are bound, all at
// version 1.
void WlrootsConnection::global(void* data, wl_registry* registry,
                                                std::uint32_t name, const char* interface,
                                                std::uint32_t version)
{
    auto* self = static_cast<WlrootsConnection*>(data);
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

WlrootsConnection::WlrootsConnection()
{
    // Its own connection, also where Qt runs on XWayland: the programs the user works in are
    // Wayland clients that only the compositor reaches.
    display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The first round trip has the compositor announce its globals, so global() has bound them
    // before the check below.
    wl_display_roundtrip(display);
    // Without a seat or data control, no device is made and no thread is started; a missing
    // virtual keyboard is only reported.
    if (seat == nullptr || dataControl == nullptr) {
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

    // Ends a read as silent when no pipe has made progress for the silence; readable() restarts it
    // on each wake-up.
    readDeadline.setSingleShot(true);
    QObject::connect(&readDeadline, &QTimer::timeout, &context,
                     [this] { finishRead(clipboardcontent::ReadStop::Silent); });
    const int fd = wl_display_get_fd(display);
    writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writeNotifier->setEnabled(false);
    QObject::connect(writeNotifier.get(), &QSocketNotifier::activated, &context, [this] { flush(); });
    // Through a wrapper bound to serveQueue, the sources' events are dispatched by the reading
    // thread, not the main one.
    serveQueue = wl_display_create_queue(display);
    serveManager = static_cast<zwlr_data_control_manager_v1*>(wl_proxy_create_wrapper(dataControl));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(serveManager), serveQueue);
    // The wake pipe is how the destructor stops the thread; without it, no thread reads the
    // socket.
    if (::pipe2(wakeReader, O_CLOEXEC) == 0) {
        reader = std::thread([this] { readLoop(); });
    }
}

// Objects go before the connection they live on.
WlrootsConnection::~WlrootsConnection()
{
    // A byte on the wake pipe makes the loop leave; joining before anything is destroyed keeps the
    // thread off freed objects.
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
    for (auto& read : draining) {
        read->notifier.reset();
        ::close(read->fd);
    }
    draining.clear();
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
    // The wrapper goes before its queue, as libwayland wants every proxy on a queue destroyed
    // before the queue.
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

// Posted by the reading thread: runs the default queue's handlers, flushes the requests they made,
// then runs the calls they left for after dispatch.
void WlrootsConnection::dispatch()
{
    // Cleared first, so that events read while this runs post another dispatch instead of waiting
    // unseen.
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

void WlrootsConnection::runAfterDispatch()
{
    // Swapped out before the calls run, so a call that queues another leaves it for the next
    // dispatch.
    std::vector<std::function<void()>> calls;
    calls.swap(afterDispatch);
    for (auto& call : calls) {
        call();
    }
}

void WlrootsConnection::flush()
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

void WlrootsConnection::readLoop()
{
    // Blocked on this thread, SIGPIPE no longer ends the process when a reader closes its pipe;
    // the write fails with EPIPE instead.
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
        // -1 waits without end; each outgoing write shortens it to the time left before its reader
        // counts as stalled. Example: were the limit 10 s, a reader last served 4 s ago gives 6
        // 000 ms.
        auto timeout = std::chrono::milliseconds(-1);
        const auto now = std::chrono::steady_clock::now();
        for (const Outgoing& out : outgoing) {
            // Each waits for room in its pipe (a closed reader shows as POLLERR), or its stall.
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
        // After a prepare, libwayland needs either a read or a cancel; the socket is read only
        // when it reported data.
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
            // The socket and the wake pipe come first, so outgoing[i] polls at fds[i + 2]; nothing
            // adds to outgoing between building fds and here.
            if (fds[i + 2].revents != 0) {
                writeOutgoing(outgoing[i]);
            } else if (std::chrono::steady_clock::now() - outgoing[i].lastProgress >=
                       readerStallLimit) {
                ::close(outgoing[i].fd);
                outgoing[i].fd = -1;
            }
        }
        // Closed writes, whether done, gone or stalled, leave only after the index loop, which
        // keeps the indexes aligned.
        std::erase_if(outgoing, [](const Outgoing& out) { return out.fd < 0; });
        // The serving queue's events just read run here; send() may add writes, which the next
        // turn polls.
        wl_display_dispatch_queue_pending(display, serveQueue);
        postDispatch();
        if (failed) {
            break;
        }
    }
    // Writes left when the thread ends are cut short, and their readers meet the end of the data
    // early.
    for (Outgoing& out : outgoing) {
        ::close(out.fd);
    }
    outgoing.clear();
}

void WlrootsConnection::postDispatch()
{
    // At most one dispatch() waits in the main thread's queue: later turns find the flag set and
    // post nothing until dispatch() clears it.
    if (!dispatchPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            &context, [this] { dispatch(); }, Qt::QueuedConnection);
    }
}
