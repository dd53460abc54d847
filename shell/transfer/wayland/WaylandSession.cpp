#include "shell/transfer/wayland/WaylandSession.h"

#include <QGuiApplication>

namespace wayland {

bool isWaylandSession(const SessionFacts& facts)
{
    if (facts.platformName.startsWith(QLatin1String("wayland"))) {
        return true;
    }
    // Either variable is enough: login managers set the session type, compositors set the
    // display, and not every launcher passes both on to the programs it starts.
    if (!facts.waylandDisplay.isEmpty()) {
        return true;
    }
    return facts.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

SessionFacts currentSession()
{
    return SessionFacts{QGuiApplication::platformName(), qEnvironmentVariable("WAYLAND_DISPLAY"),
                        qEnvironmentVariable("XDG_SESSION_TYPE")};
}

bool isWaylandSession()
{
    return isWaylandSession(currentSession());
}

} // namespace wayland
