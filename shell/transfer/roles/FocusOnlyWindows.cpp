/*
 * Reports the active window from this application's state alone, and every change of that state as
 * an active-window change.
 */
#include "shell/transfer/roles/FocusOnlyWindows.h"

#include <QGuiApplication>

FocusOnlyWindows::FocusOnlyWindows(QObject* parent) : WindowRole(parent)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &WindowRole::activeWindowChanged);
}

WindowRole::Window FocusOnlyWindows::activeWindow()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        // No pid or program is known.
        return {ownWindow, 0, {}};
    }
    return {otherWindow, 0, {}};
}
