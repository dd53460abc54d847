#pragma once

#include <cstdint>
#include <string>

namespace startup {

// Brings an X11 window forward for a launch that carried a startup id (DESKTOP_STARTUP_ID,
// "..._TIME<timestamp>"), on a connection of its own to $DISPLAY: asks the window manager to
// activate it with the launch's timestamp (a window manager that prevents focus stealing lets
// a window forward only for a user action newer than the window's own), and tells the launcher
// that the launch has ended ("remove", so that its busy feedback stops).
// (freedesktop.org startup notification: the "remove" message, _NET_STARTUP_INFO_BEGIN/_INFO).
void activateX11Window(std::uint32_t window, const std::string& startupId);

// The timestamp in a startup id ("_TIME" and digits); 0 when it has none.
std::uint32_t startupIdTime(const std::string& startupId);

} // namespace startup
