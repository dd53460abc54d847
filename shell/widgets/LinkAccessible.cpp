/*
 * Answers accessibility queries for a control that can become a link. Role, action list and press
 * action call the isLink callback on every query, so a control made a link after Qt cached its
 * interface is still reported as one. The two static helpers give link widgets one shared key rule
 * and one focus mark.
 */
#include "shell/widgets/LinkAccessible.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

LinkAccessible::LinkAccessible(QWidget* widget, QAccessible::Role plainRole,
                               std::function<bool()> isLink, std::function<void()> follow)
    : QAccessibleWidget(widget, plainRole), m_plainRole(plainRole), m_isLink(std::move(isLink)),
      m_follow(std::move(follow))
{}

QAccessible::Role LinkAccessible::role() const
{
    return m_isLink() ? QAccessible::Link : m_plainRole;
}

QStringList LinkAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // The press action is listed only while the control is an enabled link. doAction checks the
    // same two conditions, so a stale request falls through to the base class.
    if (m_isLink() && widget()->isEnabled()) {
        names.prepend(pressAction());
    }
    return names;
}

void LinkAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction() && m_isLink() && widget()->isEnabled()) {
        m_follow();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

bool LinkAccessible::followsLink(const QKeyEvent& event)
{
    const int key = event.key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void LinkAccessible::drawFocusMark(QPainter& painter, const QWidget& link)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(link.palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(link.rect().adjusted(0, 0, -1, -1));
    painter.restore();
}
