#include "shell/transfer/wayland/WlrootsKeeper.h"

#include "shell/transfer/wayland/WlrootsConnection.h"

#include "shell/transfer/ClipboardKeeper.h"

using namespace wlroots;

namespace {

// The child's side of ClipboardKeeper, as wl-copy does: serves the content on a connection of
// its own until another program takes the clipboard or the compositor goes away. Each reader
// has a pipe of its own, written as it takes the bytes, so that one that stops reading holds
// nobody else up; one that takes nothing for ClipboardKeeper::stalledReaderTimeout is dropped.
struct KeptReader {
    int fd = -1;
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
    std::chrono::steady_clock::time_point lastProgress;
};

struct Keeper {
    const ClipboardContent* content = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    bool cancelled = false;
    std::vector<KeptReader> readers;
};

// Writes what the pipe takes now; true once the reader is done with (all written, or gone).
bool writeKept(KeptReader& reader)
{
    // Full: the pipe takes more once the reader reads; written or gone: done with this reader.
    return writeWhatThePipeTakes(reader.fd, *reader.data, reader.offset, reader.lastProgress) !=
           PipeWrite::Full;
}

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
    auto* keeper = static_cast<Keeper*>(data);
    const auto format = std::find_if(keeper->content->begin(), keeper->content->end(),
                                     [&](const ClipboardFormat& f) { return f.name == type; });
    if (format == keeper->content->end()) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    KeptReader reader{fd, &format->data, 0, std::chrono::steady_clock::now()};
    if (writeKept(reader)) {
        ::close(fd);
    } else {
        keeper->readers.push_back(reader);
    }
}

void keeperCancelled(void* data, zwlr_data_control_source_v1*)
{
    static_cast<Keeper*>(data)->cancelled = true;
}

// One turn of the child's loop: waits for the compositor's events and for room in the readers'
// pipes, at most until the next reader would count as stalled. False once the connection broke.
bool serveOnce(wl_display* display, Keeper& keeper)
{
    using std::chrono::steady_clock;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    std::vector<pollfd> waits{{wl_display_get_fd(display), POLLIN, 0}};
    int timeoutMs = -1;
    const auto now = steady_clock::now();
    for (const KeptReader& reader : keeper.readers) {
        waits.push_back({reader.fd, POLLOUT, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            reader.lastProgress + ClipboardKeeper::stalledReaderTimeout - now);
        const int leftMs = int(std::max<std::int64_t>(left.count(), 0)) + 1;
        timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
    }
    if (::poll(waits.data(), nfds_t(waits.size()), timeoutMs) < 0 && errno != EINTR) {
        wl_display_cancel_read(display);
        return false;
    }
    if ((waits[0].revents & POLLIN) != 0) {
        if (wl_display_read_events(display) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display);
        if ((waits[0].revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
    }
    // Readers that ask now are added by the dispatch, after the ones polled above.
    const std::size_t polled = keeper.readers.size();
    std::vector<bool> done(polled, false);
    const auto later = steady_clock::now();
    for (std::size_t i = 0; i < polled; ++i) {
        KeptReader& reader = keeper.readers[i];
        if (waits[i + 1].revents != 0) {
            done[i] = writeKept(reader);
        }
        if (!done[i] && later - reader.lastProgress >= ClipboardKeeper::stalledReaderTimeout) {
            done[i] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keeper.readers.size(); ++i) {
        if (i < polled && done[i]) {
            ::close(keeper.readers[i].fd);
        } else {
            keeper.readers[kept++] = keeper.readers[i];
        }
    }
    keeper.readers.resize(kept);
    return wl_display_dispatch_pending(display) >= 0;
}

} // namespace

void wlroots::serveKept(const ClipboardContent& content, const std::function<void(bool)>& ready)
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
    // Once another program owns the clipboard, readers still taking their bytes get them to the
    // end; none of them can keep this process longer than its own stall allows.
    while ((!keeper.cancelled || !keeper.readers.empty()) && serveOnce(display, keeper)) {
    }
    for (const KeptReader& reader : keeper.readers) {
        ::close(reader.fd);
    }
    wl_display_disconnect(display);
}
