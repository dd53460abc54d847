/*
 * Tells a Wayland session first from Qt's platform name, then from the environment through the
 * shell's own SessionFacts rule.
 */
#include "shell/transfer/wayland/WaylandSession.h"

#include "shell/desktop/SessionFacts.h"

#include <QGuiApplication>

namespace wayland {

bool isWaylandSession(const SessionFacts& facts)
{
    if (facts.platformName.startsWith(QLatin1String("wayland"))) {
        return true;
    }
    ::SessionFacts environment;
    environment.waylandDisplay = facts.waylandDisplay.toStdString();
    environment.sessionType = facts.sessionType.toStdString();
    return environment.isWayland();
}

SessionFacts currentSession()
{
    const ::SessionFacts environment = ::SessionFacts::fromEnvironment();
    return SessionFacts{QGuiApplication::platformName(),
                        QString::fromStdString(environment.waylandDisplay),
                        QString::fromStdString(environment.sessionType)};
}

bool isWaylandSession()
{
    return isWaylandSession(currentSession());
}

} // namespace wayland
