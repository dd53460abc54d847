#pragma once

#include "shell/transfer/ClipboardContent.h"

#include <chrono>
#include <functional>

// Keeps a content on the clipboard after the program has gone, as command-line clipboard tools
// (xclip, wl-copy) do: a child process serves it on a connection of its own until another
// program takes the clipboard or the display goes away. The forking, the hand-over of
// ownership and the child's clean slate are the same on every display protocol; only the
// serving differs.
class ClipboardKeeper {
public:
    // Runs in the child: connects anew, takes the clipboard with the content, calls ready() once
    // with whether it owns it, then serves until the clipboard is lost; returning ends the child.
    using Serve =
        std::function<void(const ClipboardContent& content, const std::function<void(bool)>& ready)>;

    // Forks the child and waits until it owns the clipboard: until then this process keeps it,
    // as exiting first would empty it. True when the child reported owning it in time.
    static bool keepInChild(const ClipboardContent& content, const Serve& serve);

    // How long the child waits for a reader that takes nothing more before it drops that
    // reader's transfer: a reader that stops must neither hold the others up nor keep the
    // child alive once another program owns the clipboard.
    static constexpr std::chrono::milliseconds stalledReaderTimeout{5000};
};
