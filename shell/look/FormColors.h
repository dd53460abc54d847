#pragma once

#include <QColor>

// The colours of the main window's look, fixed so that it looks the same on every desktop.
namespace formcolors {

// The window's light green (14024661).
inline QColor window()
{
    return QColor(213, 255, 213);
}
// The column heads (clMaroon).
inline QColor maroon()
{
    return QColor(128, 0, 0);
}
// The calculate button's reminder face (clRed).
inline QColor red()
{
    return QColor(255, 0, 0);
}
inline QColor fieldBackground()
{
    return QColor(255, 255, 255);
}
inline QColor highlight()
{
    return QColor(49, 106, 197);
}
inline QColor buttonFace()
{
    return QColor(236, 233, 216);
}
inline QColor buttonShadow()
{
    return QColor(172, 168, 153);
}
inline QColor text()
{
    return QColor(0, 0, 0);
}

// A shade of a colour for flat frames: each channel moved `amount` towards black.
inline QColor shade(const QColor& color, int amount)
{
    return QColor(qMax(color.red() - amount, 0), qMax(color.green() - amount, 0),
                  qMax(color.blue() - amount, 0));
}

// A light tint of a colour (hover faces): mixed with white, `percent` of the colour kept.
inline QColor tint(const QColor& color, int percent)
{
    const auto mix = [percent](int c) { return 255 - (255 - c) * percent / 100; };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

} // namespace formcolors
