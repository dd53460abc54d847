#pragma once

#include <QAccessibleWidget>
#include <functional>

class QKeyEvent;
class QPainter;

// What accessibility tools see of a control that can open an address: while it is a link, a link
// whose press action follows it as a click does; otherwise a control of its plain role. Asked each
// time, as Qt keeps an object's interface from the first time anyone asks, which can be before the
// control is made a link.
class LinkAccessible : public QAccessibleWidget {
public:
    LinkAccessible(QWidget* widget, QAccessible::Role plainRole, std::function<bool()> isLink,
                   std::function<void()> follow);

    QAccessible::Role role() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Whether a key follows a focused link: Enter, Return or Space, without Ctrl, Alt or Meta.
    static bool followsLink(const QKeyEvent& event);
    // Marks the link that has the keyboard focus with a dotted frame just inside its edge.
    static void drawFocusMark(QPainter& painter, const QWidget& link);

private:
    QAccessible::Role m_plainRole;
    std::function<bool()> m_isLink;
    std::function<void()> m_follow;
};
