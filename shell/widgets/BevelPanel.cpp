#include "shell/widgets/BevelPanel.h"

#include "shell/widgets/Frame.h"

#include <QPainter>

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent)
    : QWidget(parent), m_outer(outer), m_inner(inner)
{}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // The outer bevel runs along the panel's own edges, the inner one just inside it; each is
    // a scaled layout pixel wide, on the screen's pixel grid.
    int inset = 0;
    for (const Bevel bevel : {m_outer, m_inner}) {
        if (bevel == Bevel::None) {
            continue;
        }
        const bool raised = bevel == Bevel::Raised;
        widgets::drawFrame(painter, rect(), raised ? light : dark, raised ? dark : light, inset);
        ++inset;
    }
}
