// The user's clipboard on a wlroots desktop (sway) for the F2 benchmark, owned the way real
// programs (GTK, Qt, browsers) own it: every read answered at once in this process. wl-copy
// forks and runs cat for each read, so a transfer that saves every type of the clipboard would
// be timed against wl-copy's fork pace rather than against its own work.
//
// Takes the clipboard through wlroots' data control with a text, in the types wl-copy offers
// for a text, or with a file's bytes under one type; prints "owner ready" once the compositor
// has the selection, and serves until another program takes the clipboard or SIGTERM comes.
//
//   clipboard_owner_wayland --text TEXT
//   clipboard_owner_wayland --type MIME_TYPE FILE
#include "wlr-data-control-unstable-v1-client.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

struct Owner {
    std::vector<std::string> types;
    std::string bytes;

    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* dataControl = nullptr;
    zwlr_data_control_offer_v1* selection = nullptr; // the clipboard as the device last told it
    bool done = false;
};

// A reader slower than the pipe is waited for, though not for ever: a reader that stops
// reading must not keep the clipboard from every other reader.
constexpr int readerPatienceMs = 5000;

// The whole content written to the reader's pipe, then the pipe closed. The pipe is made
// non-blocking so that content larger than the pipe waits for room by poll, with a bound.
void sourceSend(void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd)
{
    const std::string& bytes = static_cast<Owner*>(data)->bytes;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += std::size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd room{fd, POLLOUT, 0};
            if (poll(&room, 1, readerPatienceMs) <= 0) {
                break;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    close(fd);
}

// Another program took the clipboard: the owner's work is over.
void sourceCancelled(void* data, zwlr_data_control_source_v1* source)
{
    zwlr_data_control_source_v1_destroy(source);
    static_cast<Owner*>(data)->done = true;
}

const zwlr_data_control_source_v1_listener sourceListener{sourceSend, sourceCancelled};

// The device's offers (ours included, as the compositor reports the selection back) are only
// let go.
void deviceDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}

void deviceSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    auto& owner = *static_cast<Owner*>(data);
    if (owner.selection != nullptr) {
        zwlr_data_control_offer_v1_destroy(owner.selection);
    }
    owner.selection = offer;
}

void deviceFinished(void* data, zwlr_data_control_device_v1*)
{
    static_cast<Owner*>(data)->done = true;
}

void devicePrimary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    if (offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

const zwlr_data_control_device_v1_listener deviceListener{deviceDataOffer, deviceSelection,
                                                          deviceFinished, devicePrimary};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto& owner = *static_cast<Owner*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && owner.seat == nullptr) {
        owner.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        owner.dataControl = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_data_control_manager_v1_interface, std::min(version, 1u)));
    }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

bool readArguments(int argc, char** argv, Owner& owner)
{
    if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
        owner.bytes = argv[2];
        owner.types = {"text/plain;charset=utf-8", "text/plain", "TEXT", "STRING", "UTF8_STRING"};
        return true;
    }
    if (argc == 4 && std::strcmp(argv[1], "--type") == 0) {
        std::ifstream file(argv[3], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "clipboard_owner_wayland: cannot read %s\n", argv[3]);
            return false;
        }
        owner.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        owner.types = {argv[2]};
        return true;
    }
    std::fputs("usage: clipboard_owner_wayland --text TEXT | --type MIME_TYPE FILE\n", stderr);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Owner owner;
    if (!readArguments(argc, argv, owner)) {
        return 2;
    }
    // A reader that closes its end early must not end the owner; SIGTERM ends the loop below
    // through a descriptor, so that it is never lost between two looks.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const int signals = signalfd(-1, &stopping, SFD_CLOEXEC);

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("clipboard_owner_wayland: no Wayland display\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &owner);
    wl_display_roundtrip(display);
    if (owner.seat == nullptr || owner.dataControl == nullptr) {
        std::fputs("clipboard_owner_wayland: the compositor lacks a seat or data control\n",
                   stderr);
        return 1;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(owner.dataControl, owner.seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, &owner);
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(owner.dataControl);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &owner);
    for (const std::string& type : owner.types) {
        zwlr_data_control_source_v1_offer(source, type.c_str());
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    if (wl_display_roundtrip(display) < 0 || owner.done) {
        std::fputs("clipboard_owner_wayland: the clipboard was not taken\n", stderr);
        return 1;
    }
    std::puts("owner ready");
    std::fflush(stdout);

    const int connection = wl_display_get_fd(display);
    while (!owner.done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return 1;
            }
        }
        wl_display_flush(display);
        pollfd watched[2]{{connection, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(watched, signals < 0 ? 1 : 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return 1;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                return 1;
            }
        } else {
            wl_display_cancel_read(display);
            if ((watched[0].revents & (POLLHUP | POLLERR)) != 0) {
                return 1;
            }
        }
        if (wl_display_dispatch_pending(display) < 0) {
            std::fputs("clipboard_owner_wayland: the connection broke\n", stderr);
            return 1;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            break;
        }
    }
    wl_display_disconnect(display);
    return 0;
}
