#pragma once

#include <string>

// What this process's environment says of the desktop session it runs in, in one place for the
// display check (before Qt starts), the single instance's key and the transfer's choice of
// layers. Free of any toolkit: the display check runs before Qt could abort on a missing display.
struct SessionFacts {
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string waylandSocket;  // WAYLAND_SOCKET: a connection handed down already made
    std::string sessionType;    // XDG_SESSION_TYPE, set by the login manager
    std::string runtimeFolder;  // XDG_RUNTIME_DIR

    // Read from this process's environment.
    static SessionFacts fromEnvironment();

    // Whether the session is a Wayland one, whatever platform Qt itself runs on (under XWayland
    // Qt sees an X server, but the programs the user works in are mostly Wayland clients).
    // Either variable is enough: login managers set the session type, compositors set the
    // display, and not every launcher passes both on to the programs it starts.
    bool isWayland() const;
    // The Wayland display's name: WAYLAND_DISPLAY, "wayland-0" where unset (as libwayland-client).
    std::string waylandName() const;
    // The path of the Wayland display's socket: the name where absolute, else in the runtime
    // folder; empty where the name is relative and there is no runtime folder.
    std::string waylandSocketPath() const;
    // The X server that DISPLAY names, without its screen: ":0.1" and ":0" are one server and one
    // user's desktop.
    std::string xServer() const;
};
