#include "shell/widgets/PictureButton.h"

#include "shell/look/Appearance.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/Frame.h"

#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QtMath>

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

namespace {

constexpr int kGlyphSpacing = 4;

} // namespace

int PictureButton::captionWidth() const
{
    // The "&" that marks the access key takes no room.
    const QString caption = QString(text()).remove(QLatin1Char('&'));
    if (appearance::scaled()) {
        return qCeil(appearance::referenceWidth(font(), caption));
    }
    return fontMetrics().horizontalAdvance(caption);
}

QRect PictureButton::glyphRect() const
{
    if (m_glyph.isNull()) {
        return {};
    }
    // In the layout's pixels: a picture drawn at twice its size has a device pixel ratio of 2.
    const QSize size = m_glyph.deviceIndependentSize().toSize();
    const int left = (width() - size.width() - kGlyphSpacing - captionWidth()) / 2;
    return {QPoint(left, (height() - size.height()) / 2), size};
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The face under the whole border: at a fractional scale the border lies on the screen's
    // pixel grid, the face's edges would not, and no pixel may stay between them.
    painter.fillRect(rect(), faceColor());
    widgets::drawFrame(painter, rect(), borderColor());

    const int caption = captionWidth();
    const QRect glyph = glyphRect();
    const int glyphWidth = m_glyph.isNull() ? 0 : glyph.width() + kGlyphSpacing;
    const int left = (width() - glyphWidth - caption) / 2;
    const int shift = isDown() ? 1 : 0;
    if (!m_glyph.isNull()) {
        painter.drawPixmap(glyph.topLeft() + QPoint(shift, shift), m_glyph);
    }
    drawCaption(painter, QRect(left + glyphWidth + shift, shift, caption, height()));
    if (hasFocus()) {
        painter.setPen(QPen(formcolors::text(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}
