/*
 * Reads the session's display variables once into plain strings and answers questions about them
 * without touching the environment again; an unset variable becomes an empty string.
 */
#include "shell/desktop/SessionFacts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

SessionFacts SessionFacts::fromEnvironment()
{
    return SessionFacts{environment("DISPLAY"), environment("WAYLAND_DISPLAY"),
                        environment("WAYLAND_SOCKET"), environment("XDG_SESSION_TYPE"),
                        environment("XDG_RUNTIME_DIR")};
}

bool SessionFacts::isWayland() const
{
    if (!waylandDisplay.empty()) {
        return true;
    }
    std::string type = sessionType;
    // The session type is compared case-insensitively, so "Wayland" counts as well.
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return type == "wayland";
}

std::string SessionFacts::waylandName() const
{
    return waylandDisplay.empty() ? "wayland-0" : waylandDisplay;
}

std::string SessionFacts::waylandSocketPath() const
{
    const std::string name = waylandName();
    // waylandName is never empty, so front() always has a character to read.
    if (name.front() == '/') {
        return name;
    }
    return runtimeFolder.empty() ? std::string() : runtimeFolder + "/" + name;
}

std::string SessionFacts::xServer() const
{
    const std::size_t colon = display.rfind(':');
    // The screen's dot is looked for only after the last colon, so dots in a host name stay:
    // "a.b:0.1" gives "a.b:0".
    const std::size_t dot = colon == std::string::npos ? colon : display.find('.', colon);
    return dot == std::string::npos ? display : display.substr(0, dot);
}
