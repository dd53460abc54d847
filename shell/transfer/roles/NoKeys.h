#pragma once

#include "shell/transfer/roles/KeyRole.h"

// The keys of a desktop that offers no way to type them: F2 leaves the number on the clipboard
// and says so.
class NoKeys : public KeyRole {
    Q_OBJECT

public:
    using KeyRole::KeyRole;

    bool canTypeKeys() override { return false; }
    bool modifiersHeld() override { return false; }
    bool sendPaste() override { return false; }
    void endPaste() override {}
};
