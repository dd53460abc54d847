#pragma once

#include "shell/transfer/roles/ClipboardRole.h"

class QClipboard;
class QMimeData;

// The clipboard through Qt, for desktops without a clipboard layer of F2's own. Qt reads the
// clipboard only as far as it offers it, and on Wayland a program may touch it only while it has
// the keyboard focus, so it cannot be put back once the receiver has the focus there.
class QtClipboard : public ClipboardRole {
    Q_OBJECT

public:
    // restoresUnfocused: whether this session lets a program without the focus set the clipboard
    // (X11 does, Wayland does not). clipboard defaults to the application's.
    explicit QtClipboard(bool restoresUnfocused, QClipboard* clipboard = nullptr,
                         QObject* parent = nullptr);

    bool canRestoreUnfocused() const override { return m_restoresUnfocused; }
    void readClipboard(std::chrono::milliseconds budget) override;
    bool offer(const ClipboardContent& content) override;
    bool ownsClipboard() const override;
    // On X11 Qt hands what it owns to the clipboard manager itself at exit.
    void keepClipboardAfterExit() override {}

private:
    bool m_restoresUnfocused;
    QClipboard* m_clipboard;
    // The content last offered, owned by the clipboard; compared by address only.
    const QMimeData* m_offered = nullptr;
};
