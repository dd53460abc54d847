#include "shell/widgets/LinkPicture.h"

#include <QMouseEvent>
#include <QPainter>

LinkPicture::LinkPicture(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkPicture::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void LinkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_ownSize || m_pixmap.isNull()) {
        painter.drawPixmap(rect(), m_pixmap);
        return;
    }
    const QSize own = m_pixmap.deviceIndependentSize().toSize();
    const QRect picture(QPoint(0, height() - own.height()), own);
    painter.drawPixmap(picture, m_pixmap);
    if (picture.top() > 0) {
        // Repeated as it is: smoothing would blend in the row below it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const qreal scale = m_pixmap.devicePixelRatio();
        painter.drawPixmap(QRect(0, 0, own.width(), picture.top()), m_pixmap,
                           QRectF(0, 0, m_pixmap.width(), scale));
    }
}

void LinkPicture::setDrawnAtOwnSize(bool ownSize)
{
    m_ownSize = ownSize;
    update();
}

void LinkPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}
