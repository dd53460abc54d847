#pragma once

#include "shell/transfer/ClipboardContent.h"
#include "shell/transfer/roles/WindowRole.h"

#include <QObject>
#include <chrono>

// The clipboard of a desktop as F2 needs it: every format read byte for byte, the number
// offered and served, the user's content put back, and what this process owns kept after it
// has gone. Every call returns at once; what takes the desktop time is reported by a signal.
class ClipboardRole : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether this process can put the user's clipboard back while another program has the
    // keyboard focus. Where it cannot (Qt's clipboard on a Wayland desktop), the number is typed
    // as characters instead and the clipboard is left alone.
    virtual bool canRestoreUnfocused() const = 0;
    // Does ahead of the first F2 what offering a content like this one needs every time (its
    // formats' names registered with the desktop).
    virtual void getReady(const ClipboardContent& offeredLater) { Q_UNUSED(offeredLater); }
    // Starts reading every format of the clipboard, all within budget; clipboardRead() follows.
    virtual void readClipboard(std::chrono::milliseconds budget) = 0;
    // Makes this process the clipboard's owner with the content; an empty content empties the
    // clipboard if this process owns it. False when the clipboard could not be taken.
    virtual bool offer(const ClipboardContent& content) = 0;
    // offer(), for the user's key press just now: where the desktop orders owners by time, the
    // clipboard is taken as of that key, and a program that took it since keeps it.
    virtual bool offerForKeyPress(const ClipboardContent& content) { return offer(content); }
    // Whether the content offered last is still the clipboard's (no other program took it).
    virtual bool ownsClipboard() const = 0;
    // At exit: hands the content this process still owns to the desktop's clipboard manager,
    // or keeps it served after this process has gone.
    virtual void keepClipboardAfterExit() = 0;

signals:
    // The read started by readClipboard() ended: complete is false when the clipboard's owner
    // did not say in time what it offers, or answered for none of it (content is then empty).
    void clipboardRead(const ClipboardContent& content, bool complete);
    // A reader asked for the offered content; forContent is false for a question such as
    // TARGETS that reads none of it. The reader is a window of the reading program where the
    // desktop names one (WindowRole::sameClient() tells whose it is), 0 where it does not.
    void clipboardRequested(WindowRole::WindowId reader, bool forContent);
};
