#include "shell/accessibility/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace {

QAccessibleInterface* notificationAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(Announcer::staticMetaObject.className()) ||
        !object->isWidgetType()) {
        return nullptr;
    }
    // The name is the message (QAccessibleWidget reads the accessible name).
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

} // namespace

Announcer::Announcer(QWidget* window) : QWidget(window)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(notificationAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("announcer"));
    // Nothing to see, to click or to focus: it is there for screen readers only.
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (isVisibleTo(parentWidget())) {
            hide();
        }
    });
}

void Announcer::say(const QString& message)
{
    // Screen readers speak a notification when it is shown: the same message after another
    // Enter is news again, so it is hidden first and shown again.
    hide();
    setAccessibleName(message);
    show();
}

QString Announcer::message() const
{
    return isVisibleTo(parentWidget()) ? accessibleName() : QString();
}
