#include "shell/widgets/FormLabel.h"

#include "shell/look/Appearance.h"
#include "shell/widgets/LinkAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

namespace {

// What accessibility tools see of a FormLabel: static text whose value is the label's text,
// named by its accessible name, or by its text where the text is a result; a link where it is one.
class FormLabelAccessible : public LinkAccessible {
public:
    explicit FormLabelAccessible(FormLabel* label)
        : LinkAccessible(
              label, QAccessible::StaticText, [label] { return label->isLink(); },
              [label] { label->follow(); })
    {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* label = static_cast<const FormLabel*>(widget());
        switch (kind) {
        case QAccessible::Name:
            if (label->nameFromText() && !label->text().isEmpty()) {
                return label->spokenText().isEmpty() ? label->text() : label->spokenText();
            }
            return label->accessibleName();
        case QAccessible::Description:
            if (label->nameFromText()) {
                return label->accessibleName();
            }
            return label->accessibleDescription();
        case QAccessible::Value:
            return label->text();
        default:
            return LinkAccessible::text(kind);
        }
    }
};

QAccessibleInterface* formLabelAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("FormLabel") && object->isWidgetType()) {
        return new FormLabelAccessible(static_cast<FormLabel*>(object));
    }
    return nullptr;
}

} // namespace

FormLabel::FormLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(formLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void FormLabel::setLink(bool link)
{
    m_link = link;
    // Tab only: a click follows the link and leaves the focus where it was.
    setFocusPolicy(link ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void FormLabel::follow()
{
    emit clicked();
}

void FormLabel::keyPressEvent(QKeyEvent* event)
{
    if (m_link && LinkAccessible::followsLink(*event)) {
        follow();
        return;
    }
    QLabel::keyPressEvent(event);
}

void FormLabel::announceText()
{
    // QLabel tells accessibility tools of a new text only when it has no accessible name of its
    // own, and its setText is not ours to extend; the text a result label paints is the one a
    // screen reader is told of.
    if (!m_nameFromText || text() == m_announced) {
        return;
    }
    m_announced = text();
    if (QAccessible::isActive()) {
        QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
    }
}

void FormLabel::paintEvent(QPaintEvent* event)
{
    announceText();
    paintText(event);
    if (hasFocus()) {
        QPainter painter(this);
        LinkAccessible::drawFocusMark(painter, *this);
    }
}

void FormLabel::paintText(QPaintEvent* event)
{
    // An empty label (the breakdown at start) draws no text, and asking about its font would
    // load a font that nothing shows yet.
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    if (!m_overstrikeKnown) {
        m_overstrike = appearance::overstrikeFont(font());
        m_overstrikeKnown = true;
    }
    const QString shown = shownText();
    if (appearance::scaled()) {
        paintScaled(shown);
        return;
    }
    if (!m_overstrike && shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(m_overstrike ? *m_overstrike : font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int flags = static_cast<int>(alignment());
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown, foregroundRole());
    if (m_overstrike) {
        style()->drawItemText(&painter, area.translated(1, 0), flags, palette(), isEnabled(), shown,
                              foregroundRole());
    }
}

void FormLabel::paintScaled(const QString& shown)
{
    // At other scales the text is laid out here, not by QLabel: its font keeps the width the
    // text has at 100 % (appearance::scaledFont), and wrapped lines keep the distance they have
    // at 100 %, where the outline face's own lines are three layout pixels closer.
    QString laidOut = shown;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QString measured = shown;
    measured.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // A single line keeps the ink it has where QLabel places it at 100 %.
    const QFont drawn = wordWrap() || shown.contains(QLatin1Char('\n'))
                            ? appearance::scaledFont(font(), measured)
                            : appearance::scaledFont(font(), measured, area, int(alignment()));
    const qreal lineSpacing = qMax(appearance::referenceLineSpacing(font()),
                                   QFontMetricsF(drawn).lineSpacing());

    // The lines are broken by a layout and drawn one by one in the painter's font.
    QTextLayout layout(laidOut, drawn);
    QTextOption option;
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        QString part = laidOut.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        // The space a line breaks at takes no room at its end.
        while (part.endsWith(QLatin1Char(' '))) {
            part.chop(1);
        }
        lines.append(part);
    }
    layout.endLayout();
    const qreal height = lines.size() * lineSpacing;
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter) {
        top += (area.height() - height) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        top += area.height() - height;
    }
    QPainter painter(this);
    painter.setFont(drawn);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    const QFontMetricsF metrics(drawn);
    // Each line in the middle of its 100 % line's height.
    qreal baseline = top + (lineSpacing - metrics.height()) / 2 + metrics.ascent();
    for (const QString& line : std::as_const(lines)) {
        const qreal width = metrics.horizontalAdvance(line);
        qreal left = area.left();
        if (alignment() & Qt::AlignHCenter) {
            left += (area.width() - width) / 2;
        } else if (alignment() & Qt::AlignRight) {
            left += area.width() - width;
        }
        if (font().bold()) {
            // The layout's bold text is the bitmap face a layout pixel heavier: the outline,
            // filled and stroked, is that weight, each stem drawn once.
            QPainterPath path;
            path.addText(QPointF(left, baseline), drawn, line);
            const QColor colour = painter.pen().color();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, colour);
            painter.strokePath(path, QPen(colour, appearance::kBoldWidening, Qt::SolidLine,
                                          Qt::RoundCap, Qt::RoundJoin));
        } else {
            painter.drawText(QPointF(left, baseline), line);
        }
        baseline += lineSpacing;
    }
}

QSize FormLabel::sizeHint() const
{
    if (!appearance::scaled() || wordWrap() || text().isEmpty()) {
        return QLabel::sizeHint();
    }
    const int frame = 2 * (frameWidth() + margin());
    return {qCeil(appearance::referenceWidth(font(), text())) + frame,
            qCeil(appearance::referenceLineSpacing(font())) + frame};
}

QSize FormLabel::minimumSizeHint() const
{
    if (!appearance::scaled() || wordWrap() || text().isEmpty()) {
        return QLabel::minimumSizeHint();
    }
    return sizeHint();
}

void FormLabel::setLineBreakBefore(const QString& part)
{
    m_breakBefore = part;
    update();
}

QString FormLabel::shownText() const
{
    QString shown = text();
    const qsizetype at = m_breakBefore.isEmpty() ? -1 : shown.indexOf(m_breakBefore);
    if (at > 0) {
        // The space before the part would end the first line; the break takes its place.
        const qsizetype spaceAt = shown.at(at - 1) == QLatin1Char(' ') ? at - 1 : at;
        shown.replace(spaceAt, at - spaceAt, QStringLiteral("\n"));
    }
    return shown;
}

void FormLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_overstrikeKnown = false;
    }
    QLabel::changeEvent(event);
}

void FormLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        follow();
    }
}
