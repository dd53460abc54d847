#pragma once

#include <optional>
#include <string>

namespace startup {

// Why the window could not be shown on any display, as a message for the user; nothing when a
// display answers. Qt aborts the process when no platform plugin can connect, so this connects
// first, to the displays Qt would try and in the same order: the platforms in QT_QPA_PLATFORM,
// else Wayland (when WAYLAND_DISPLAY is set or the session is a Wayland one) and then X11.
// Platforms without a display server (offscreen, vnc, ...) always answer.
std::optional<std::string> displayProblem();

} // namespace startup
