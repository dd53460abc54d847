#include "shell/accessibility/AtSpiPropertiesGuard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QXmlStreamReader>
#include <memory>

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
// A Get that the program sends itself is answered within milliseconds; the limit only keeps a
// GetAll from waiting on a bridge that has gone, well inside a caller's usual 25 seconds.
constexpr int kGetTimeoutMs = 5000;

// One GetAll's Gets in flight, and the answer they add up to.
struct PendingGetAll {
    QDBusMessage request;
    QDBusConnection connection;
    QVariantMap values;
    qsizetype pending = 0;
};

} // namespace

void AtSpiPropertiesGuard::install()
{
    if (qEnvironmentVariableIsSet("NO_AT_BRIDGE")) {
        return;
    }
    new AtSpiPropertiesGuard();
}

AtSpiPropertiesGuard::AtSpiPropertiesGuard() : QDBusVirtualObject(QCoreApplication::instance())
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

std::optional<QStringList> AtSpiPropertiesGuard::propertiesIn(const QString& introspection,
                                                              const QString& interface)
{
    // Qt's bridge introspects an object as its interface elements alone, without the <node>
    // that QtDBus wraps them in on the bus; one root element makes either a document.
    QXmlStreamReader xml(QStringLiteral("<paradon>") + introspection +
                         QStringLiteral("</paradon>"));
    std::optional<QStringList> found;
    bool inside = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            inside = xml.attributes().value(QLatin1String("name")) == interface;
            if (inside && !found) {
                found = QStringList();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inside = false;
        } else if (inside && xml.isStartElement() && xml.name() == QLatin1String("property")) {
            found->append(xml.attributes().value(QLatin1String("name")).toString());
        }
    }
    return found;
}

void AtSpiPropertiesGuard::answerGetAll(const QDBusMessage& message,
                                        const QDBusConnection& connection)
{
    const QString interface = message.arguments().at(0).toString();
    const std::optional<QStringList> names = propertiesIn(introspect(message.path()), interface);
    if (!names) {
        connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
            QStringLiteral("No interface %1 at %2").arg(interface, message.path())));
        return;
    }
    auto answer = std::make_shared<PendingGetAll>(
        PendingGetAll{message, connection, QVariantMap(), names->size()});
    if (names->isEmpty()) {
        connection.send(message.createReply(QVariant::fromValue(answer->values)));
        return;
    }
    message.setDelayedReply(true);
    for (const QString& name : *names) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            connection.baseService(), message.path(), kPropertiesInterface, QStringLiteral("Get"));
        get << interface << name;
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(get, kGetTimeoutMs), this);
        connect(
            watcher, &QDBusPendingCallWatcher::finished, this,
            [answer, name](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // A property that Get does not answer is left out, so that the two agree.
                const QDBusMessage reply = call->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    answer->values.insert(name,
                                          reply.arguments().at(0).value<QDBusVariant>().variant());
                }
                if (--answer->pending == 0) {
                    answer->connection.send(
                        answer->request.createReply(QVariant::fromValue(answer->values)));
                }
            });
    }
}

bool AtSpiPropertiesGuard::handleMessage(const QDBusMessage& message,
                                         const QDBusConnection& connection)
{
    if (m_qtAdaptor && message.interface() == kPropertiesInterface &&
        message.member() == QLatin1String("GetAll") && message.arguments().size() == 1) {
        answerGetAll(message, connection);
        return true;
    }
    if (tooFewArgumentsForQt(message)) {
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("Too few arguments")));
        return true;
    }
    return m_qtAdaptor && m_qtAdaptor->handleMessage(message, connection);
}
