#pragma once

#include <chrono>
#include <cstdint>

// The desktop's keystroke layer for the value transfer: which window is active, activating one,
// and typing Ctrl+V into it. X11 has one implementation (XTest); another desktop, such as a
// Wayland session, can get its own, and tests use one that records the calls.
class KeystrokeSender {
public:
    // A top-level window as the desktop names it; 0 is no window.
    using WindowId = std::uint32_t;

    virtual ~KeystrokeSender() = default;

    // Whether synthetic keystrokes can be typed on this desktop at all.
    virtual bool isAvailable() const = 0;
    // The window the desktop reports as active now, 0 when there is none or it can't be told.
    virtual WindowId activeWindow() const = 0;
    // Whether the window was made by this process.
    virtual bool isOwnWindow(WindowId window) const = 0;
    // Whether the two windows belong to one client of the display (one program's connection).
    virtual bool sameClient(WindowId first, WindowId second) const = 0;
    // Asks the window manager to activate the window, then waits at most timeout until it is
    // the active one; true once it is.
    virtual bool activateWindow(WindowId window, std::chrono::milliseconds timeout) = 0;
    // Waits at most timeout until the user holds no modifier key (Shift, Ctrl, Alt, ...); true
    // once none is held.
    virtual bool waitForModifiersReleased(std::chrono::milliseconds timeout) = 0;
    // Types Ctrl down, V down, V up, Ctrl up into the window with the keyboard focus; false when
    // the keys could not be handed to the desktop.
    virtual bool sendPaste() = 0;
};
