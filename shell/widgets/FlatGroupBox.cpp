#include "shell/widgets/FlatGroupBox.h"

#include "shell/look/FormColors.h"

#include <QPainter>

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
    painter.setPen(frameColor());
    if (width() == 1) {
        painter.drawLine(0, top, 0, height() - 1);
    } else {
        painter.drawRect(QRect(0, top, width() - 1, height() - 1 - top));
    }
    if (!m_title.isEmpty()) {
        const QRect caption(8, 0, fontMetrics().horizontalAdvance(m_title), fontMetrics().height());
        painter.fillRect(caption, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
}
