#include "shell/accessibility/FrameAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace frameaccessible {
namespace {

constexpr char kFrameProperty[] = "paradonAccessibleFrame";

QAccessibleInterface* frameAccessible(const QString& className, QObject* object)
{
    // Only for the marked window's own class: its parent classes are asked next, and a
    // QWidget's interface must stay Qt's.
    if (!object->isWidgetType() || className != QLatin1String(object->metaObject()->className()) ||
        !object->property(kFrameProperty).toBool()) {
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void exposeAsFrame(QWidget& window)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(frameAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    window.setProperty(kFrameProperty, true);
}

} // namespace frameaccessible
