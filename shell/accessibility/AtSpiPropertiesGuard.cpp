#include "shell/accessibility/AtSpiPropertiesGuard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace {

// The name of the connection Qt's bridge opens to the accessibility bus, and the path under
// which it answers for every accessible object (Qt 6.4, src/gui/accessible/linux).
const QString kConnectionName = QStringLiteral("a11y");
const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The bridge registers within a few milliseconds of turning on; looking for 5 seconds covers
// a loaded machine.
constexpr int kMaxAttempts = 50;
constexpr std::chrono::milliseconds kRetryInterval{100};

} // namespace

void AtSpiPropertiesGuard::install()
{
    if (qEnvironmentVariableIsSet("NO_AT_BRIDGE")) {
        return;
    }
    new AtSpiPropertiesGuard();
}

AtSpiPropertiesGuard::AtSpiPropertiesGuard()
    : QDBusVirtualObject(QCoreApplication::instance())
{
    m_retry.setInterval(kRetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &AtSpiPropertiesGuard::tryToWrap);
    QAccessible::installActivationObserver(this);
    // isActive() asks the platform, which creates the bridge; with no bus that is all it costs.
    if (QAccessible::isActive()) {
        accessibilityActiveChanged(true);
    }
}

AtSpiPropertiesGuard::~AtSpiPropertiesGuard()
{
    QAccessible::removeActivationObserver(this);
}

void AtSpiPropertiesGuard::accessibilityActiveChanged(bool active)
{
    if (active) {
        m_attempts = 0;
        // The bridge turns QAccessible on before it registers its object: look a moment later.
        m_retry.start();
    } else {
        m_retry.stop();
    }
}

void AtSpiPropertiesGuard::tryToWrap()
{
    QDBusConnection connection(kConnectionName);
    if (connection.isConnected()) {
        QObject* registered = connection.objectRegisteredAt(kAccessiblePath);
        if (registered == this) {
            m_retry.stop();
            return;
        }
        if (auto* adaptor = qobject_cast<QDBusVirtualObject*>(registered)) {
            connection.unregisterObject(kAccessiblePath, QDBusConnection::UnregisterNode);
            m_qtAdaptor = adaptor;
            if (!connection.registerVirtualObject(kAccessiblePath, this,
                                                  QDBusConnection::SubPath)) {
                // Give Qt's object its place back rather than leave the tree unanswered.
                connection.registerVirtualObject(kAccessiblePath, adaptor,
                                                 QDBusConnection::SubPath);
                m_qtAdaptor.clear();
            }
            m_retry.stop();
            return;
        }
    }
    if (++m_attempts >= kMaxAttempts) {
        m_retry.stop();
    }
}

QString AtSpiPropertiesGuard::introspect(const QString& path) const
{
    return m_qtAdaptor ? m_qtAdaptor->introspect(path) : QString();
}

bool AtSpiPropertiesGuard::tooFewArgumentsForQt(const QDBusMessage& message)
{
    if (message.interface() != kPropertiesInterface) {
        return false;
    }
    const QString member = message.member();
    qsizetype needed = 0;
    if (member == QLatin1String("Get") || member == QLatin1String("GetAll")) {
        needed = 2;
    } else if (member == QLatin1String("Set")) {
        needed = 3;
    }
    return message.arguments().size() < needed;
}

bool AtSpiPropertiesGuard::handleMessage(const QDBusMessage& message,
                                         const QDBusConnection& connection)
{
    if (tooFewArgumentsForQt(message)) {
        const bool getAll = message.member() == QLatin1String("GetAll");
        connection.send(message.createErrorReply(
            getAll ? QStringLiteral("org.freedesktop.DBus.Error.NotSupported")
                   : QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            getAll ? QStringLiteral("GetAll is not supported; ask for each property with Get")
                   : QStringLiteral("Too few arguments")));
        return true;
    }
    return m_qtAdaptor && m_qtAdaptor->handleMessage(message, connection);
}
