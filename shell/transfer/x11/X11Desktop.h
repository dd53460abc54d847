#pragma once

#include "shell/transfer/TransferDesktop.h"

#include <optional>

// The three roles of an X11 display, on one connection of their own, so that a clipboard owner
// that answers slowly or never holds up neither Qt's events nor the window's answers to the
// window manager. A thread of its own reads that connection and serves the clipboard this
// process offers: Qt reads the clipboard synchronously when this program's own window pastes,
// and would otherwise wait for an answer its own event loop was to give. Everything else runs on
// the event loop.
//
// Its source files hold every X11 header; no Qt header here sees one. They are cut by role:
// X11Connection (the connection and its serving thread), X11Windows, X11Keys, X11Clipboard
// (reading, offering and keeping the clipboard), SelectionServer (serving it) and XcbTools.
namespace x11 {

// The roles on a connection to the display in DISPLAY; none where Qt does not run on X11 or the
// connection fails.
std::optional<TransferDesktop> x11Desktop();

} // namespace x11
