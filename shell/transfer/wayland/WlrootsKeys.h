#pragma once

#include "shell/transfer/roles/KeyRole.h"

class WlrootsConnection;

// The keys of a compositor that offers a virtual keyboard: Ctrl+V, or characters typed one by
// one, on a keyboard of this process's own, with a keymap of its own made at the first F2.
class WlrootsKeys : public KeyRole {
    Q_OBJECT

public:
    // w must outlive this object.
    explicit WlrootsKeys(WlrootsConnection& w, QObject* parent = nullptr);

    void getReady() override;
    bool canTypeKeys() override;
    bool modifiersHeld() override;
    bool sendPaste() override;
    void endPaste() override;
    void typeText(const QString& text) override;

private:
    WlrootsConnection* m_w;
};
