#pragma once

#include "shell/transfer/roles/ClipboardRole.h"

class WlrootsConnection;

// The clipboard through data control: every MIME type read and served byte for byte through
// pipes, served by the connection's reading thread, and kept by a child process after exit.
// Data control works without the focus, so the user's content can always be put back.
class WlrootsClipboard : public ClipboardRole {
    Q_OBJECT

public:
    // w must outlive this object.
    explicit WlrootsClipboard(WlrootsConnection& w, QObject* parent = nullptr);
    ~WlrootsClipboard() override;

    bool canRestoreUnfocused() const override { return true; }
    void readClipboard(std::chrono::milliseconds budget) override;
    bool offer(const ClipboardContent& content) override;
    bool ownsClipboard() const override;
    void keepClipboardAfterExit() override;

private:
    WlrootsConnection* m_w;
};
