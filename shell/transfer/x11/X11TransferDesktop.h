#pragma once

#include "shell/transfer/TransferDesktop.h"

#include <memory>

// The transfer's desktop on an X11 display. It talks to the X server on a connection of its own,
// so that a clipboard owner that answers slowly or never holds up neither Qt's events nor the
// window's answers to the window manager. A thread of its own reads that connection and serves
// the clipboard this process offers: Qt reads the clipboard synchronously when this program's
// own window pastes, and would otherwise wait for an answer its own event loop was to give.
// Everything else runs on the event loop. The clipboard is read and served here byte for byte
// (every target with its own type), keystrokes go through XTest, and windows are told apart by
// id, process and WM_CLASS.
//
// Its source files hold every X11 header; no Qt header here sees one. They are cut by role:
// X11Connection (the connection and its serving thread), X11Windows, X11Keys, X11Clipboard
// (reading, offering and keeping the clipboard), SelectionServer (serving it) and XcbTools.
class X11TransferDesktop : public TransferDesktop {
    Q_OBJECT

public:
    // Connects to the display in DISPLAY; inert (no keys, no clipboard) when that fails.
    explicit X11TransferDesktop(QObject* parent = nullptr);
    ~X11TransferDesktop() override;

    // Whether the connection to the display stands.
    bool isConnected() const;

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
    std::unique_ptr<Connection> m_x;
};
