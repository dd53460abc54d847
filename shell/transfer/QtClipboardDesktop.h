#pragma once

#include "shell/transfer/TransferDesktop.h"

class QClipboard;
class QMimeData;

// The transfer's desktop where no platform layer of its own exists: the clipboard through Qt,
// and no windows or keystrokes, so that F2 leaves the number on the clipboard and says so.
class QtClipboardDesktop : public TransferDesktop {
    Q_OBJECT

public:
    // clipboard defaults to the application's.
    explicit QtClipboardDesktop(QClipboard* clipboard = nullptr, QObject* parent = nullptr);

    bool canTypeKeys() override { return false; }
    Window activeWindow() override { return {}; }
    bool isOwnWindow(WindowId) const override { return false; }
    bool sameClient(WindowId, WindowId) const override { return false; }
    bool isUserWindow(const Window&) override { return false; }
    void requestActivation(WindowId) override {}
    bool modifiersHeld() override { return false; }
    bool sendPaste() override { return false; }
    void endPaste() override {}
    void readClipboard(std::chrono::milliseconds budget) override;
    bool offer(const ClipboardContent& content) override;
    bool ownsClipboard() const override;
    void keepClipboardAfterExit() override {}

private:
    QClipboard* m_clipboard;
    // The content last offered, owned by the clipboard; compared by address only.
    const QMimeData* m_offered = nullptr;
};
