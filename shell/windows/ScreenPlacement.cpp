/*
 * Works out where top-level windows go, using rectangle arithmetic only. keptInside clamps a
 * frame's corner into an available area, and fittedInside and centred resize or recentre a frame
 * before clamping it the same way. frameMargins finds margins as the gap between frameGeometry and
 * geometry, borrowing them from another framed window until this one is framed; expectedFrame and
 * availableArea turn a widget into the rectangles the others take.
 */
#include "shell/windows/ScreenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace screenplacement {

QPoint keptInside(const QRect& frame, const QRect& available)
{
    // An empty area (no screen found) leaves the frame where it is.
    if (available.isEmpty()) {
        return frame.topLeft();
    }
    // Example: area 0..1920 wide, frame at 1800 and 300 wide gives min(1800, 1620) = 1620; a frame
    // 2000 wide gives min(1800, -80) = -80, raised to 0 so the left edge stays on screen.
    const int x = qMax(available.left(),
                       qMin(frame.left(), available.left() + available.width() - frame.width()));
    const int y = qMax(available.top(),
                       qMin(frame.top(), available.top() + available.height() - frame.height()));
    return {x, y};
}

QRect fittedInside(const QRect& frame, const QRect& available)
{
    if (available.isEmpty()) {
        return frame;
    }
    // The size is bounded first, so the clamp below can always fit the whole frame.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveTopLeft(keptInside(fitted, available));
    return fitted;
}

QPoint centred(const QRect& frame, const QRect& available)
{
    QRect result = frame;
    result.moveCenter(available.center());
    return keptInside(result, available);
}

QMargins frameMargins(const QWidget* window)
{
    const auto marginsOf = [](const QWidget* w) {
        const QRect frame = w->frameGeometry();
        const QRect client = w->geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    };
    const QMargins own = marginsOf(window);
    // Null margins mean the window manager has not framed this window yet.
    if (!own.isNull()) {
        return own;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows) {
        // Only windows the window manager frames: the tray icon's window is a top-level too.
        const Qt::WindowType kind = other->windowType();
        const bool framed = (kind == Qt::Window || kind == Qt::Dialog) &&
                            !other->windowFlags().testAnyFlags(Qt::FramelessWindowHint |
                                                               Qt::X11BypassWindowManagerHint);
        // Hidden or minimised windows may report no frame, so only shown ones are asked.
        if (other != window && framed && other->isVisible() && !other->isMinimized()) {
            const QMargins margins = marginsOf(other);
            if (!margins.isNull()) {
                return margins;
            }
        }
    }
    return {};
}

QRect expectedFrame(const QWidget* window)
{
    // pos() is the frame's corner whether the frame is known yet or not.
    return {window->pos(), window->size().grownBy(frameMargins(window))};
}

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace screenplacement
