/*
 * A push button painted by hand. Its face and border colours come from the pressed, hover and
 * focus state. The border is drawn unscaled, or on the screen's pixel grid when scaled, and the
 * caption is drawn over it. An access key clicks at once, and Enter clicks while the button has
 * the focus.
 */
#include "shell/widgets/FormButton.h"

#include "shell/look/Appearance.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/Frame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>

FormButton::FormButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setAttribute(Qt::WA_Hover);
}

QColor FormButton::faceColor() const
{
    // A pressed button takes a 20 shade of the face colour, and a hovered one a 50 tint.
    if (isDown()) {
        return formcolors::shade(formcolors::buttonFace(), 20);
    }
    if (underMouse()) {
        return formcolors::tint(formcolors::buttonFace(), 50);
    }
    return formcolors::buttonFace();
}

QColor FormButton::borderColor() const
{
    if (isDown() || underMouse() || hasFocus()) {
        return formcolors::highlight();
    }
    return formcolors::shade(formcolors::buttonShadow(), 30);
}

bool FormButton::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        // Qt's buttons take the focus and click 100 ms later; the original clicks at once and
        // leaves the focus where it is, which the calculate button relies on.
        if (!static_cast<QShortcutEvent*>(event)->isAmbiguous() && isEnabled()) {
            click();
            return true;
        }
    }
    return QPushButton::event(event);
}

void FormButton::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats are skipped, so holding Enter down clicks only once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void FormButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const widgets::DevicePixels device(painter);
    if (device.unscaled()) {
        painter.setPen(borderColor());
        painter.setBrush(faceColor());
        // The half-pixel inset centres the one-pixel pen on the outermost pixel row, so the border
        // stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    } else {
        // A border through the scale would straddle screen pixels (soft grey sides at 125 %):
        // it runs on the screen's grid instead, its straight sides whole pixels wide.
        painter.save();
        // The outline and pen width come from the device in screen pixels, and drawing then
        // switches to screen-pixel coordinates.
        const QRect outer = device.map(rect());
        const int line = device.line();
        device.drawInScreenPixels();
        painter.setPen(QPen(borderColor(), line));
        painter.setBrush(faceColor());
        // Insetting by half the pen width keeps the whole stroke inside the outer rectangle.
        const qreal half = line / 2.0;
        const qreal radius = 3 * device.scale();
        painter.drawRoundedRect(QRectF(outer).adjusted(half, half, -half, -half), radius, radius);
        painter.restore();
    }
    // Antialiasing is turned off again so the caption is not drawn with it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawCaption(painter, rect());
}

void FormButton::drawCaption(QPainter& painter, const QRect& area) const
{
    QPalette colors = palette();
    colors.setColor(QPalette::ButtonText, formcolors::text());
    if (appearance::scaled()) {
        // The '&' is not drawn, so it is left out of the text the scaled font is fitted to.
        painter.setFont(appearance::scaledFont(font(), QString(text()).remove(QLatin1Char('&'))));
    }
    // TextShowMnemonic turns the '&' into an underline on the access key.
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextShowMnemonic, colors,
                          isEnabled(), text(), QPalette::ButtonText);
}
