#pragma once

#include "shell/transfer/roles/ClipboardRole.h"

#include <cstdint>

class X11Connection;

// The clipboard of an X11 display, byte for byte (every target with its own type): read on the
// main thread, served by the connection's serving thread (SelectionServer), and at exit handed to
// the clipboard manager (SAVE_TARGETS), or kept by a child process where none runs.
class X11Clipboard : public ClipboardRole {
    Q_OBJECT

public:
    // x must outlive this object.
    explicit X11Clipboard(X11Connection& x, QObject* parent = nullptr);
    ~X11Clipboard() override;

    bool canRestoreUnfocused() const override { return true; }
    void getReady(const ClipboardContent& offeredLater) override;
    void readClipboard(std::chrono::milliseconds budget) override;
    bool offer(const ClipboardContent& content) override;
    bool offerForKeyPress(const ClipboardContent& content) override;
    bool ownsClipboard() const override;
    void keepClipboardAfterExit() override;

private:
    // Takes the clipboard as of the server time given (an X server timestamp).
    bool offerAt(const ClipboardContent& content, std::uint32_t time);

    X11Connection* m_x;
};
