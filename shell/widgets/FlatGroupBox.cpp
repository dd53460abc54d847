/*
 * Paints a captioned group frame. The one-pixel frame starts half a text line down, in a shade of
 * the window colour. The caption is drawn at x 8 over a fill of the window colour, which hides the
 * frame's top edge behind the text.
 */
#include "shell/widgets/FlatGroupBox.h"

#include "shell/look/Appearance.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/Frame.h"

#include <QPainter>
#include <QtMath>

FlatGroupBox::FlatGroupBox(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{}

QColor FlatGroupBox::frameColor() const
{
    return formcolors::shade(palette().color(QPalette::Window), 60);
}

void FlatGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The frame starts half a text line down, where the caption's middle is.
    const int top = fontMetrics().height() / 2;
    widgets::drawFrame(painter, QRect(0, top, width(), height() - top), frameColor());
    if (!m_title.isEmpty()) {
        QRect caption(8, 0, fontMetrics().horizontalAdvance(m_title), fontMetrics().height());
        if (appearance::scaled()) {
            painter.setFont(appearance::scaledFont(font(), m_title));
            // When scaled, the fill's width follows the text's reference width, so it covers the
            // text the scaled font draws.
            caption.setWidth(qCeil(appearance::referenceWidth(font(), m_title)));
        }
        // This fill blanks out the frame line where the caption sits.
        painter.fillRect(caption, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
}
