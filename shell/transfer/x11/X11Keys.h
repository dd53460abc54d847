#pragma once

#include "shell/transfer/roles/KeyRole.h"

#include <cstdint>
#include <vector>

class X11Connection;

// The keys of an X11 display, through XTest (libxcb-xtest, opened at the first F2): Ctrl+V, with
// a keycode lent to "v" where the keyboard layout has none, and characters typed one by one,
// each on a keycode lent to it where no key of the layout gives it in every group.
class X11Keys : public KeyRole {
    Q_OBJECT

public:
    // x must outlive this object.
    explicit X11Keys(X11Connection& x, QObject* parent = nullptr);

    void getReady() override;
    bool canTypeKeys() override;
    bool modifiersHeld() override;
    bool reportsModifierChanges() override;
    bool sendPaste() override;
    void endPaste() override;
    void typeText(const QString& text) override;

private:
    // Whether a modifier may be held: false where the key just pressed came without one and the
    // keyboard's state has not changed since, so that the server need not be asked.
    bool heldAtTheKeyPress();
    // Gives back the keycodes lent to typed characters.
    void returnLentKeys();

    X11Connection* m_x;
    std::vector<std::uint8_t> m_lentKeys;
};
