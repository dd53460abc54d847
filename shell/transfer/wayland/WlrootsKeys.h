#pragma once

#include "shell/transfer/roles/KeyRole.h"

class WlrootsConnection;

// The keys of a compositor that offers a virtual keyboard: Ctrl+V on a keyboard of this
// process's own, with a keymap of its own made at the first F2.
class WlrootsKeys : public KeyRole {
    Q_OBJECT

public:
    // w must outlive this object.
    explicit WlrootsKeys(WlrootsConnection& w, QObject* parent = nullptr);

    bool canTypeKeys() override;
    bool modifiersHeld() override;
    bool sendPaste() override;
    void endPaste() override;

private:
    WlrootsConnection* m_w;
};
