/*
 * A widget that stretches its pixmap over its whole rectangle and emits clicked() when the left
 * button is released inside it.
 */
#include "shell/LinkPicture.h"

#include <QMouseEvent>
#include <QPainter>

LinkPicture::LinkPicture(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkPicture::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    // Asks for a repaint so the new picture appears.
    update();
}

void LinkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_pixmap);
}

void LinkPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}
