/*
 * Draws a picture widget that can act as a link. The first constructor installs a factory that
 * gives each LinkPicture a LinkAccessible, which reads isLink() and calls follow(). Clicks, Enter
 * or Space, and the accessible press action all go through follow(), which emits clicked().
 */
#include "shell/widgets/LinkPicture.h"

#include "shell/widgets/LinkAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QAccessibleInterface* linkPictureAccessible(const QString& className, QObject* object)
{
    // Qt passes each object's class name to the factory. Any other class gets nullptr, leaving it
    // to other factories or the default.
    if (className == QLatin1String("LinkPicture") && object->isWidgetType()) {
        auto* picture = static_cast<LinkPicture*>(object);
        return new LinkAccessible(
            picture, QAccessible::Client, [picture] { return picture->isLink(); },
            [picture] { picture->follow(); });
    }
    return nullptr;
}

} // namespace

LinkPicture::LinkPicture(QWidget* parent) : QWidget(parent)
{
    // The function-local static runs the installation once per process, however many pictures are
    // made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkPictureAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
}

void LinkPicture::setLink(bool link)
{
    m_link = link;
    // Tab only: a click follows the link and leaves the focus where it was.
    setFocusPolicy(link ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void LinkPicture::follow()
{
    emit clicked();
}

void LinkPicture::keyPressEvent(QKeyEvent* event)
{
    if (m_link && LinkAccessible::followsLink(*event)) {
        follow();
        return;
    }
    QWidget::keyPressEvent(event);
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
    } else {
        drawAtOwnSize(painter);
    }
    if (hasFocus()) {
        LinkAccessible::drawFocusMark(painter, *this);
    }
}

void LinkPicture::drawAtOwnSize(QPainter& painter)
{
    const QSize own = m_pixmap.deviceIndependentSize().toSize();
    // Anchored to the bottom edge: in a 57-high control, a 50-high picture starts at y 7, and rows
    // 0 to 6 repeat its top row.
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
        follow();
    }
}
