#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>

// The windows of a desktop as F2 needs them: which window the user worked in, whether it is still
// that window of that program, and activating it. Every call returns at once; what the desktop
// does on its own time is reported by a signal.
class WindowRole : public QObject {
    Q_OBJECT

public:
    // A top-level window as the desktop names it; 0 is no window.
    using WindowId = std::uint32_t;
    // A window and the program that made it, as seen when it was active: an id alone may be
    // handed to another program's window once this one is gone. pid 0 and an empty program
    // mean the desktop does not tell.
    struct Window {
        WindowId id = 0;
        qint64 pid = 0;
        QByteArray program;

        bool operator==(const Window&) const = default;
    };

    using QObject::QObject;

    // The window the desktop reports as active now; id 0 when there is none.
    virtual Window activeWindow() = 0;
    // Only the active window's id, where the desktop tells it quicker than the whole window.
    virtual WindowId activeWindowId() { return activeWindow().id; }
    // Whether the window was made by this process.
    virtual bool isOwnWindow(WindowId window) const = 0;
    // Whether the two windows belong to one client of the desktop (one program's connection).
    virtual bool sameClient(WindowId first, WindowId second) const = 0;
    // Whether the window still exists as the same window of the same program, and is one a user
    // types in (not the window manager's panel or desktop). Watches it for windowClosed().
    virtual bool isUserWindow(const Window& window) = 0;
    // isUserWindow(), where the desktop's events since the last look tell it without asking:
    // true only while nothing reported of the window since isUserWindow() last said true could
    // have changed that. The default asks.
    virtual bool seemsUserWindow(const Window& window) { return isUserWindow(window); }
    // Asks the desktop to activate the window; activeWindowChanged() follows.
    virtual void requestActivation(WindowId window) = 0;

signals:
    // The desktop's active window changed.
    void activeWindowChanged();
    // A window that isUserWindow() was asked about is gone.
    void windowClosed(WindowRole::WindowId window);
};
