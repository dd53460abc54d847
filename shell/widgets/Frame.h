#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace widgets {

// A one-pixel frame just inside `outer`, the pixels QPainter::drawRect draws with a one-pixel pen
// around outer.adjusted(0, 0, -1, -1), filled as four bars: solid fills take the raster engine's
// fastest path, where an outline is stroked as a path (tens of thousands of instructions a
// frame, and every field of the window has one).
inline void drawFrame(QPainter& painter, const QRect& outer, const QColor& color)
{
    if (outer.width() <= 0 || outer.height() <= 0) {
        return;
    }
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), 1), color);
    painter.fillRect(QRect(outer.left(), outer.bottom(), outer.width(), 1), color);
    if (outer.height() > 2) {
        painter.fillRect(QRect(outer.left(), outer.top() + 1, 1, outer.height() - 2), color);
        painter.fillRect(QRect(outer.right(), outer.top() + 1, 1, outer.height() - 2), color);
    }
}

} // namespace widgets
