#pragma once

#include "shell/transfer/KeystrokeSender.h"

#include <cstdint>
#include <optional>

// Keystrokes on an X11 display through the XTest extension, and window activation through the
// window manager (EWMH _NET_ACTIVE_WINDOW). Its source file includes Xlib, whose macros (None,
// Bool, KeyPress, ...) clash with Qt's names, so this header takes the display as an opaque
// pointer and no Qt file sees Xlib.
class X11KeystrokeSender : public KeystrokeSender {
public:
    // display and connection are the application's Xlib Display* and its xcb_connection_t*, or
    // both nullptr where there is no X11 display; they must outlive this object. A caller that
    // has the _NET_ACTIVE_WINDOW atom already passes it and saves a round trip to the server.
    X11KeystrokeSender(void* display, void* connection, std::uint32_t activeWindowAtom = 0);

    bool isAvailable() const override;
    WindowId activeWindow() const override;
    bool isOwnWindow(WindowId window) const override;
    bool sameClient(WindowId first, WindowId second) const override;
    bool activateWindow(WindowId window, std::chrono::milliseconds timeout) override;
    bool waitForModifiersReleased(std::chrono::milliseconds timeout) override;
    bool sendPaste() override;

private:
    bool anyModifierHeld() const;

    void* m_display;
    // Whether the server has XTest, asked on the first keystroke rather than at start.
    mutable std::optional<bool> m_hasXTest;
    std::uint32_t m_resourceBase = 0;
    std::uint32_t m_resourceMask = 0;
    unsigned long m_activeWindowAtom = 0;
};
