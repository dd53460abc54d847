#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// Where top-level windows go on the screen. Positions are of the frame's top-left corner, as
// QWidget::move takes them; a window that is not mapped yet has no frame, so its margins are
// borrowed from a window of the program that has one.
namespace screenplacement {

// The top-left corner that moves `frame` the least and keeps it inside `available`; where it is
// larger than `available`, its top-left corner (title bar and close box) stays inside.
QPoint keptInside(const QRect& frame, const QRect& available);
// `frame` made no larger than `available` (a window larger than the screen shrinks to it), then
// moved the least that keeps it inside.
QRect fittedInside(const QRect& frame, const QRect& available);
// The top-left corner that centres `frame` in `available`.
QPoint centred(const QRect& frame, const QRect& available);
// `window`'s frame margins; while it has none (before the window manager first framed it),
// those of another visible window of the program (the desktop frames each alike), or none.
QMargins frameMargins(const QWidget* window);
// `window`'s frame as it will be at its current place and size.
QRect expectedFrame(const QWidget* window);
// The available area of the screen `window` is on (or the primary one); empty without one.
QRect availableArea(const QWidget* window);

} // namespace screenplacement
