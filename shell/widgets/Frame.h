#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <QtMath>

namespace widgets {

// Frames are drawn on the screen's pixel grid: at 125 % a layout pixel is 1.25 screen pixels,
// and a one-pixel bar drawn through the scale covers one or two pixels depending on where it
// falls, so that one side of a frame came out twice as wide as the other. Every frame side is
// the scale rounded once (1 pixel at 125 %, 2 at 150 % and 200 %), and every edge is the layout's
// edge times the scale, rounded, as Qt rounds a widget's place and size.
class DevicePixels {
public:
    explicit DevicePixels(QPainter& painter) : m_painter(painter)
    {
        const QTransform toDevice = painter.deviceTransform();
        m_scale = toDevice.m11();
        m_origin = toDevice.map(QPointF(0, 0));
    }

    // Whether the painter draws layout pixels one to one (100 %, or no scale at all).
    bool unscaled() const { return qFuzzyCompare(m_scale, 1.0); }
    // One layout pixel's line on the screen, in whole screen pixels.
    int line() const { return qMax(1, qRound(m_scale)); }
    // `rect` (layout pixels, in the painter's coordinates) on the screen's pixel grid.
    QRect map(const QRect& rect) const
    {
        const int left = qRound(m_origin.x() + rect.left() * m_scale);
        const int top = qRound(m_origin.y() + rect.top() * m_scale);
        const int right = qRound(m_origin.x() + (rect.left() + rect.width()) * m_scale);
        const int bottom = qRound(m_origin.y() + (rect.top() + rect.height()) * m_scale);
        // A rectangle a layout pixel wide (the group boxes that are lines) is at least a line.
        return QRect(left, top, qMax(right - left, line()), qMax(bottom - top, line()));
    }
    // The scale between layout pixels and screen pixels.
    qreal scale() const { return m_scale; }

    // Draws in screen pixels until the painter is restored: call between save() and restore().
    void drawInScreenPixels() const
    {
        const QTransform device =
            m_painter.worldTransform().inverted() * m_painter.deviceTransform();
        m_painter.setWorldTransform(device.inverted());
    }

private:
    QPainter& m_painter;
    qreal m_scale = 1;
    QPointF m_origin;
};

// A frame one scaled layout pixel wide just inside `outer`, or `inset` such frames further in,
// its top and left sides in `topLeft`, its bottom and right sides in `bottomRight`; filled as
// four bars: solid fills take the raster engine's fastest path, where an outline is stroked as a
// path (tens of thousands of instructions a frame, and every field of the window has one).
inline void drawFrame(QPainter& painter, const QRect& outer, const QColor& topLeft,
                      const QColor& bottomRight, int inset = 0)
{
    if (outer.width() <= 0 || outer.height() <= 0) {
        return;
    }
    const DevicePixels device(painter);
    QRect frame = outer;
    int line = 1;
    const bool scaled = !device.unscaled();
    if (scaled) {
        painter.save();
        frame = device.map(outer);
        line = device.line();
        device.drawInScreenPixels();
    }
    frame.adjust(inset * line, inset * line, -inset * line, -inset * line);
    if (frame.width() <= 0 || frame.height() <= 0) {
        if (scaled) {
            painter.restore();
        }
        return;
    }
    // The corners top right and bottom left belong to the bottom and right sides, as a
    // raised or lowered bevel has them.
    const int inner = qMax(0, frame.height() - 2 * line);
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), line), topLeft);
    painter.fillRect(QRect(frame.left(), frame.top() + line, line, inner), topLeft);
    painter.fillRect(QRect(frame.left(), frame.bottom() + 1 - line, frame.width(), line),
                     bottomRight);
    painter.fillRect(QRect(frame.right() + 1 - line, frame.top(), line, frame.height()),
                     bottomRight);
    if (scaled) {
        painter.restore();
    }
}

// A one-colour frame one scaled layout pixel wide just inside `outer`: at 100 % the pixels
// QPainter::drawRect draws with a one-pixel pen around outer.adjusted(0, 0, -1, -1).
inline void drawFrame(QPainter& painter, const QRect& outer, const QColor& color)
{
    drawFrame(painter, outer, color, color);
}

} // namespace widgets
