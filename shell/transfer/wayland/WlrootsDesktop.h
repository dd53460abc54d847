#pragma once

#include "shell/transfer/roles/ClipboardRole.h"
#include "shell/transfer/roles/KeyRole.h"
#include "shell/transfer/roles/WindowRole.h"

#include <memory>

// What a compositor offers through wlroots' protocols (sway and its kin; KWin offers data
// control alone), on a Wayland connection of the layer's own, so that it serves whether Qt itself
// runs on Wayland or on XWayland. A thread of its own reads that connection and serves the
// clipboard this process offers: Qt reads the clipboard synchronously when this program's own
// window pastes, and would otherwise wait for an answer its own event loop was to give.
// Everything else runs on the event loop, and a clipboard owner that answers slowly holds up
// nothing.
//
// Its source files hold every Wayland header; no Qt header here sees one. They are cut by role:
// WlrootsConnection (the connection and its reading thread), WlrootsWindows, WlrootsKeys and
// WlrootsClipboard (reading, serving and keeping the clipboard).
namespace wlroots {

// The roles the compositor in WAYLAND_DISPLAY supplies; each is null where it offers no
// protocol for it. `connection` keeps what they share until they are gone.
struct Roles {
    std::shared_ptr<void> connection;
    // Foreign toplevels.
    std::unique_ptr<WindowRole> windows;
    // A virtual keyboard.
    std::unique_ptr<KeyRole> keys;
    // Data control.
    std::unique_ptr<ClipboardRole> clipboard;
};
Roles compositorRoles();

} // namespace wlroots
