#pragma once

#include <QString>

namespace wayland {

// What tells a Wayland session apart, whatever platform Qt itself runs on: under XWayland
// (QT_QPA_PLATFORM=xcb, or Qt's Wayland plugin missing) Qt sees an X server, but the programs
// the user works in are mostly Wayland clients that no X11 keystroke or window reaches. The
// session's own rule is SessionFacts' (shell/desktop), which the display check and the single
// instance read too; Qt's platform is added here.
struct SessionFacts {
    QString platformName;   // QGuiApplication::platformName()
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString sessionType;    // XDG_SESSION_TYPE, set by the login manager
};

// Whether these facts describe a Wayland session.
bool isWaylandSession(const SessionFacts& facts);
// The facts of this process (needs the QGuiApplication).
SessionFacts currentSession();
// isWaylandSession(currentSession()).
bool isWaylandSession();

} // namespace wayland
