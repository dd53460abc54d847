/*
 * Maps a Qt key event onto the calculator's keys by key code alone, so Shift+Return still counts
 * as Enter.
 */
#include "shell/binding/KeyOfEvent.h"

#include <QKeyEvent>

calculator::Key calculatorKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return calculator::Key::Enter;
    case Qt::Key_F2:
        return calculator::Key::F2;
    default:
        return calculator::Key::Other;
    }
}
