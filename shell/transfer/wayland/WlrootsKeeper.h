#pragma once

#include "shell/transfer/ClipboardContent.h"

#include <functional>

namespace wlroots {

// The child's side of ClipboardKeeper on a wlroots compositor: serves the content through data
// control, on a connection of its own, until another program takes the clipboard; ready says
// whether it took the clipboard.
void serveKept(const ClipboardContent& content, const std::function<void(bool)>& ready);

} // namespace wlroots
