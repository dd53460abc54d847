#pragma once

#include <QAccessible>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>
#include <optional>

// Stands in front of Qt's AT-SPI bridge on the accessibility bus and keeps malformed property
// calls away from it.
//
// Qt 6.4's bridge (the QDBusVirtualObject it registers at /org/a11y/atspi/accessible, with
// sub-paths, on its private "a11y" connection) reads every org.freedesktop.DBus.Properties call
// as interface + property name, arguments().at(0) and at(1), without counting them. GetAll has
// one argument, so a screen reader's GetAll on the root object or on any widget reads past the
// end of the argument list and brings the program down. Qt itself cannot be patched here, so
// once the bridge has registered, this object takes its place at the same path: every message
// goes on to Qt's object unchanged, except GetAll, which the guard answers itself, and any other
// Properties call with fewer arguments than Qt reads, which is answered with a D-Bus error.
//
// GetAll's answer is made of Qt's own: for each property that Qt's introspection of the object
// lists under the interface, a Get sent to the program itself over the bus, which the bridge
// answers as it answers a screen reader. Qt's object replies on the connection it is handed, to
// the message's sender, so a Get can only be put to it as a real call; and values built here
// instead would drift from what Get says.
//
// The bridge connects to the accessibility bus after an asynchronous query on the session bus
// and registers when accessibility turns on, possibly long after start-up; so the guard watches
// QAccessible's activation and looks for the registration a few times after each activation.
// With accessibility off it does nothing at all.
class AtSpiPropertiesGuard : public QDBusVirtualObject, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    // Sets the guard up for the program's lifetime (owned by the application object); does
    // nothing where NO_AT_BRIDGE turns Qt's bridge off.
    static void install();

    ~AtSpiPropertiesGuard() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Whether a Properties call has fewer arguments than Qt 6.4's bridge reads from it.
    static bool tooFewArgumentsForQt(const QDBusMessage& message);
    // The names of the properties that a D-Bus introspection lists under the interface; nullopt
    // when the interface is not in it.
    static std::optional<QStringList> propertiesIn(const QString& introspection,
                                                   const QString& interface);

private:
    AtSpiPropertiesGuard();

    void accessibilityActiveChanged(bool active) override;
    // Takes the place of Qt's object once it is registered; stops looking when done, or after
    // kMaxAttempts tries.
    void tryToWrap();
    // Replies to GetAll (one argument) with an a{sv} of every property Get answers for.
    void answerGetAll(const QDBusMessage& message, const QDBusConnection& connection);

    QTimer m_retry;
    int m_attempts = 0;
    QPointer<QDBusVirtualObject> m_qtAdaptor;
};
