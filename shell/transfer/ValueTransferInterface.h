#pragma once

#include <QString>

// The F2 value transfer as the main window sees it: the window hands over the plain number, the
// transfer types it into the program the user worked in before.
class ValueTransferInterface {
public:
    // The window that asks for a transfer. The transfer hides it while the keys go to the
    // program behind it, and asks for it back when nothing was typed after all.
    class Caller {
    public:
        virtual ~Caller() = default;
        // Hides the window, so that the window manager is free to activate the receiver.
        virtual void hideForTransfer() = 0;
        // Shows the window again after a transfer that typed nothing.
        virtual void showAfterTransfer() = 0;
    };

    virtual ~ValueTransferInterface() = default;

    // Types the number into the window that was active before the caller's window.
    virtual void transfer(Caller& caller, const QString& number) = 0;
    // Whether a transfer is under way: until it ends, a window it hid is its own to bring back
    // or to leave hidden.
    virtual bool isBusy() const { return false; }
};
