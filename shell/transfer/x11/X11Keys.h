#pragma once

#include "shell/transfer/roles/KeyRole.h"

class X11Connection;

// The keys of an X11 display, through XTest (libxcb-xtest, opened at the first F2): Ctrl+V, with
// a keycode lent to "v" where the keyboard layout has none.
class X11Keys : public KeyRole {
    Q_OBJECT

public:
    // x must outlive this object.
    explicit X11Keys(X11Connection& x, QObject* parent = nullptr);

    bool canTypeKeys() override;
    bool modifiersHeld() override;
    bool sendPaste() override;
    void endPaste() override;

private:
    X11Connection* m_x;
};
