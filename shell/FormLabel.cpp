/*
 * A plain-text label that thickens bold text in a bitmap font: it draws the text twice in the
 * regular face, one pixel apart. Whether to do this is worked out once and kept until the font
 * changes. A left release inside the label emits clicked().
 */
#include "shell/FormLabel.h"

#include "shell/Appearance.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

FormLabel::FormLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void FormLabel::paintEvent(QPaintEvent* event)
{
    // An empty label (the breakdown at start) draws no text, and asking about its font would
    // load a font that nothing shows yet.
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // The font lookup runs at the first paint that has text, not at every paint.
    if (!m_overstrikeKnown) {
        m_overstrike = appearance::overstrikeFont(font());
        m_overstrikeKnown = true;
    }
    if (!m_overstrike) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(*m_overstrike);
    // The text area is the contents rectangle less the margin on each side.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int flags = static_cast<int>(alignment());
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
    // The second pass, one pixel to the right, widens every stroke.
    style()->drawItemText(&painter, area.translated(1, 0), flags, palette(), isEnabled(), text(),
                          foregroundRole());
}

void FormLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The next paint works out the overstrike face again for the new font.
        m_overstrikeKnown = false;
    }
    QLabel::changeEvent(event);
}

void FormLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release after the pointer was dragged off the label emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}
