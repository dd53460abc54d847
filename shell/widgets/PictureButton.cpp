#include "shell/widgets/PictureButton.h"

#include "shell/look/FormColors.h"

#include <QBitmap>
#include <QPainter>
#include <QStyle>

PictureButton::PictureButton(const QString& text, const QPixmap& glyph, QWidget* parent)
    : FormButton(text, parent), m_glyph(glyph)
{}

void PictureButton::setNormalColor(const QColor& color)
{
    if (color == m_normalColor) {
        return;
    }
    m_normalColor = color;
    update();
}

QColor PictureButton::faceColor() const
{
    // Hot and pressed faces are the highlight's tints; only the normal face is switched.
    if (isDown()) {
        return formcolors::tint(formcolors::highlight(), 45);
    }
    if (underMouse()) {
        return formcolors::tint(formcolors::highlight(), 25);
    }
    return m_normalColor.isValid() ? m_normalColor : formcolors::buttonFace();
}

QPixmap PictureButton::transparentGlyph(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return pixmap;
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(borderColor());
    painter.setBrush(faceColor());
    painter.drawRect(frame);

    const int spacing = 4;
    // The "&" that marks the access key takes no room.
    const int captionWidth =
        fontMetrics().horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
    const int glyphWidth = m_glyph.isNull() ? 0 : m_glyph.width() + spacing;
    const int left = (width() - glyphWidth - captionWidth) / 2;
    const int shift = isDown() ? 1 : 0;
    if (!m_glyph.isNull()) {
        painter.drawPixmap(left + shift, (height() - m_glyph.height()) / 2 + shift, m_glyph);
    }
    drawCaption(painter, QRect(left + glyphWidth + shift, shift, captionWidth, height()));
    if (hasFocus()) {
        painter.setPen(QPen(formcolors::text(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(2, 2, -2, -2));
    }
}
