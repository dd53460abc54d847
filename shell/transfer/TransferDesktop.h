#pragma once

#include "shell/transfer/ClipboardContent.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>


// What the value transfer needs from the desktop it runs on: the clipboard, the windows, and
// keystrokes. One implementation per platform (X11, the desktop portal); tests use one that
// records calls. Every call returns at once; what takes the desktop time is reported by a signal.
class TransferDesktop : public QObject {
    Q_OBJECT

public:
    // A top-level window as the desktop names it; 0 is no window.
    using WindowId = std::uint32_t;
    // A window and the program that made it, as seen when it was active: an id alone may be
    // handed to another program's window once this one is gone.
    struct Window {
        WindowId id = 0;
        qint64 pid = 0;
        QByteArray program;

        bool operator==(const Window&) const = default;
    };

    using QObject::QObject;

    // Whether synthetic keystrokes can be typed on this desktop at all.
    virtual bool canTypeKeys() = 0;
    // The window the desktop reports as active now; id 0 when there is none.
    virtual Window activeWindow() = 0;
    // Whether the window was made by this process.
    virtual bool isOwnWindow(WindowId window) const = 0;
    // Whether the two windows belong to one client of the desktop (one program's connection).
    virtual bool sameClient(WindowId first, WindowId second) const = 0;
    // Whether the window still exists as the same window of the same program, and is one a user
    // types in (not the window manager's panel or desktop). Watches it for windowClosed().
    virtual bool isUserWindow(const Window& window) = 0;
    // Asks the window manager to activate the window; activeWindowChanged() follows.
    virtual void requestActivation(WindowId window) = 0;
    // Whether the user holds a modifier key (Shift, Ctrl, Alt, ...; not a Caps Lock that is on).
    virtual bool modifiersHeld() = 0;
    // Types Ctrl down, V down, V up, Ctrl up into the window with the keyboard focus; false when
    // the keys could not be handed to the desktop.
    virtual bool sendPaste() = 0;
    // Undoes what sendPaste() changed for its keystroke (a key borrowed for "v"), once the
    // receiver has handled it.
    virtual void endPaste() = 0;

    // Whether this process can put the user's clipboard back while another program has the
    // keyboard focus. Where it cannot (a Wayland desktop without data control, such as GNOME or
    // Plasma), the number is typed as characters instead and the clipboard is left alone.
    virtual bool canRestoreClipboard() { return true; }
    // Whether the user refused this desktop's consent to type keys (for this run).
    virtual bool typingRefused() const { return false; }
    // Readies typeText(); a desktop may first ask the user's consent. typingPrepared() follows.
    virtual void prepareTyping()
    {
        QMetaObject::invokeMethod(
            this, [this] { emit typingPrepared(canTypeKeys()); }, Qt::QueuedConnection);
    }
    // Starts typing each character of the text as a key press and release into the window with
    // the keyboard focus; textTyped() follows once the desktop has taken every key, or failed.
    virtual void typeText(const QString&)
    {
        QMetaObject::invokeMethod(
            this, [this] { emit textTyped(false); }, Qt::QueuedConnection);
    }

    // Starts reading every format of the clipboard, all within budget; clipboardRead() follows.
    virtual void readClipboard(std::chrono::milliseconds budget) = 0;
    // Makes this process the clipboard's owner with the content; an empty content empties the
    // clipboard if this process owns it. False when the clipboard could not be taken.
    virtual bool offer(const ClipboardContent& content) = 0;
    // Whether the content offered last is still the clipboard's (no other program took it).
    virtual bool ownsClipboard() const = 0;
    // At exit: hands the content this process still owns to the desktop's clipboard manager,
    // or keeps it served after this process has gone.
    virtual void keepClipboardAfterExit() = 0;

signals:
    // The desktop's active window changed.
    void activeWindowChanged();
    // A window that isUserWindow() was asked about is gone.
    void windowClosed(TransferDesktop::WindowId window);
    // The read started by readClipboard() ended: complete is false when the clipboard's owner
    // did not say in time what it offers, or answered for none of it (content is then empty).
    void clipboardRead(const ClipboardContent& content, bool complete);
    // requestor asked for the offered content; forContent is false for a question such as
    // TARGETS that reads none of it.
    void clipboardRequested(TransferDesktop::WindowId requestor, bool forContent);
    // The preparation started by prepareTyping() ended: ready is false when nothing can be typed
    // (the user refused, or the desktop offers no way).
    void typingPrepared(bool ready);
    // The typing started by typeText() ended: done is false when a key could not be handed to
    // the desktop (no key is then left held down).
    void textTyped(bool done);
};
