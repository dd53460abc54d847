#pragma once

#include "shell/transfer/TransferDesktop.h"

#include <memory>

// The transfer's desktop on a wlroots compositor (sway and its kin). It talks to the compositor
// on a Wayland connection of its own, so that it serves whether Qt itself runs on Wayland or on
// XWayland. A thread of its own reads that connection and serves the clipboard this process
// offers: Qt reads the clipboard synchronously when this program's own window pastes, and would
// otherwise wait for an answer its own event loop was to give. Everything else runs on the
// event loop, and a clipboard owner that answers slowly holds up nothing. Keys go through a
// virtual keyboard, the clipboard through data control (every MIME type read and served byte
// for byte through pipes), and windows are the compositor's foreign toplevels.
//
// Its source files hold every Wayland header; no Qt header here sees one. They are cut by role:
// WlrootsConnection (the connection and its reading thread), WlrootsWindows, WlrootsKeys and
// WlrootsClipboard (reading, serving and keeping the clipboard).
class WlrootsTransferDesktop : public TransferDesktop {
    Q_OBJECT

public:
    // Connects to the compositor in WAYLAND_DISPLAY and looks at what it offers, in one round
    // trip, and where that is enough, learns its windows and clipboard in a second one; inert
    // (no keys, no clipboard) when that fails.
    explicit WlrootsTransferDesktop(QObject* parent = nullptr);
    ~WlrootsTransferDesktop() override;

    // Whether the compositor offers both a virtual keyboard and data control: without either
    // this desktop can do nothing the Qt clipboard fallback could not.
    bool isUsable() const;
    // Whether the compositor lists its windows (foreign toplevels); without it the window the
    // user worked in is "whatever has the focus when Paradon has not".
    bool listsWindows() const;

    bool canTypeKeys() override;
    Window activeWindow() override;
    bool isOwnWindow(WindowId window) const override;
    bool sameClient(WindowId first, WindowId second) const override;
    bool isUserWindow(const Window& window) override;
    void requestActivation(WindowId window) override;
    bool modifiersHeld() override;
    bool sendPaste() override;
    void endPaste() override;
    void readClipboard(std::chrono::milliseconds budget) override;
    bool offer(const ClipboardContent& content) override;
    bool ownsClipboard() const override;
    void keepClipboardAfterExit() override;

private:
    class Connection;
    std::unique_ptr<Connection> m_w;
};
