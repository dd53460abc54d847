#include "shell/widgets/BevelPanel.h"

#include <QPainter>

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent)
    : QWidget(parent), m_outer(outer), m_inner(inner)
{}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // QRect's right() and bottom() are the last pixel column and row: the outer bevel runs
    // along the panel's own edges.
    QRect frame = rect();
    for (const Bevel bevel : {m_outer, m_inner}) {
        if (bevel == Bevel::None) {
            continue;
        }
        const bool raised = bevel == Bevel::Raised;
        painter.setPen(raised ? light : dark);
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(raised ? dark : light);
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
        frame.adjust(1, 1, -1, -1);
    }
}
