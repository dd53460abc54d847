#include "shell/transfer/portal/PortalKeys.h"

#include "shell/desktop/PrivateFile.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <chrono>

// The portal's answers; QT_LOGGING_RULES="paradon.transfer.portal.debug=true" prints them.
Q_LOGGING_CATEGORY(lcPortal, "paradon.transfer.portal", QtWarningMsg)

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint keyboardDevice = 1;
// The consent holds until the user withdraws it in the desktop's settings.
constexpr uint persistUntilRevoked = 2;
constexpr uint keyReleased = 0;
constexpr uint keyPressed = 1;
constexpr quint32 keysymControlL = 0xffe3;
constexpr quint32 keysymV = 0x0076;
// How long the keys wait for the focus to come back from the consent dialog; a user who went on to
// another window meanwhile is not waited for longer.
constexpr std::chrono::milliseconds focusBackLimit{1000};
// How long the portal may take to answer for one key before the typing is given up: the desktop
// takes a key within a few milliseconds; one that takes longer is hung, and the keys typed
// after would reach the user's document at any later time.
constexpr int keyAnswerLimitMs = 500;
// Response codes of a Request: 1 the user cancelled, 2 any other ending.
constexpr uint responseSuccess = 0;

QDBusMessage portalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(portalService, portalPath, remoteDesktop, method);
}

} // namespace

bool PortalKeys::portalOnBus(const QDBusConnection& bus)
{
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(portalService)) {
        return true;
    }
    const QDBusMessage activatable = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
           activatable.arguments().first().toStringList().contains(portalService);
}

QString PortalKeys::defaultTokenFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/portal-restore-token");
}

PortalKeys::PortalKeys(QDBusConnection bus, QString tokenFile,
                                             QObject* parent)
    : KeyRole(parent), m_bus(std::move(bus)), m_tokenFile(std::move(tokenFile))
{
    // Handle tokens are to be unique and hard to guess, so that no other program's call on the
    // same connection name can meet ours.
    m_tokenPrefix = QStringLiteral("paradon%1").arg(QRandomGenerator::global()->generate());
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                qCDebug(lcPortal) << (state == Qt::ApplicationActive ? "application active"
                                                                     : "application inactive");
                if (state == Qt::ApplicationActive && m_focusBack.isActive()) {
                    m_focusBack.stop();
                    finishPreparing(true);
                }
            });
    m_focusBack.setSingleShot(true);
    connect(&m_focusBack, &QTimer::timeout, this, [this] { finishPreparing(true); });
}

PortalKeys::~PortalKeys()
{
    // The program ends while typing: no key is left held down. The presses of these keys have
    // been answered for, so their releases cannot overtake them.
    if (m_typing) {
        releaseHeldKeys();
    }
    if (!m_session.isEmpty()) {
        m_bus.send(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
    }
}

bool PortalKeys::canTypeKeys()
{
    return m_state != State::Refused && m_state != State::Unavailable;
}

bool PortalKeys::modifiersHeld()
{
    // Wayland tells a program the modifiers only while it has the keyboard focus; once our window
    // has gone the last state it saw stands. Held now, they would change what the keysyms type.
    return (QGuiApplication::queryKeyboardModifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
}

void PortalKeys::prepareTyping()
{
    switch (m_state) {
    case State::Unknown:
        break;
    case State::Asking:
        // The answer that is awaited serves this call too.
        return;
    case State::Started:
    case State::Refused:
    case State::Unavailable:
        QMetaObject::invokeMethod(
            this, [this] { emit typingPrepared(m_state == State::Started); }, Qt::QueuedConnection);
        return;
    }
    m_state = State::Asking;
    // The version tells whether the consent can persist; an error here means the portal has no
    // RemoteDesktop at all (wlroots' portal, a portal without a backend for it).
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << remoteDesktop << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                versionRead(call->reply());
            });
}

void PortalKeys::versionRead(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        giveUp(State::Unavailable,
               qPrintable(QStringLiteral("no RemoteDesktop portal: ") + reply.errorMessage()));
        return;
    }
    m_version = reply.arguments().first().value<QDBusVariant>().variant().toUInt();
    qCDebug(lcPortal) << "RemoteDesktop version" << m_version;
    createSession();
}

void PortalKeys::createSession()
{
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"),
                   QStringLiteral("%1s%2").arg(m_tokenPrefix).arg(++m_tokens));
    callWithRequest(QStringLiteral("CreateSession"), {}, options,
                    [this](const QVariantMap& results) {
                        // Published as an object path, sent as a string by older portals.
                        const QVariant handle = results.value(QStringLiteral("session_handle"));
                        m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                        ? handle.value<QDBusObjectPath>().path()
                                        : handle.toString();
                        if (m_session.isEmpty()) {
                            giveUp(State::Unavailable, "the portal named no session");
                            return;
                        }
                        m_bus.connect(portalService, m_session, sessionInterface,
                                      QStringLiteral("Closed"), this, SLOT(noteSessionClosed()));
                        selectDevices();
                    });
}

void PortalKeys::selectDevices()
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), QVariant::fromValue(keyboardDevice));
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(persistUntilRevoked));
        const QString token = readToken();
        if (!token.isEmpty()) {
            options.insert(QStringLiteral("restore_token"), token);
        }
    }
    callWithRequest(QStringLiteral("SelectDevices"),
                    {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
                    [this](const QVariantMap&) { start(); });
}

void PortalKeys::start()
{
    // No parent window: a Wayland one would have to be exported through xdg-foreign first, and
    // the dialog stands on its own as well.
    callWithRequest(QStringLiteral("Start"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
                    [this](const QVariantMap& results) { started(results); });
}

void PortalKeys::started(const QVariantMap& results)
{
    // A restore token is spent once used; the new one, if any, replaces it.
    writeToken(results.value(QStringLiteral("restore_token")).toString());
    const QVariant devices = results.value(QStringLiteral("devices"));
    if (devices.isValid() && (devices.toUInt() & keyboardDevice) == 0) {
        giveUp(State::Refused, "the keyboard was not granted");
        return;
    }
    qCDebug(lcPortal) << "session started" << m_session;
    m_state = State::Started;
    // The consent dialog had the focus: the keys wait until the compositor has handed it back to
    // our window, so that once ours hides it goes on to the user's, not to what the dialog left.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        finishPreparing(true);
    } else {
        m_focusBack.start(focusBackLimit);
    }
}

void PortalKeys::callWithRequest(const QString& method, QVariantList arguments,
                                            QVariantMap options,
                                            std::function<void(const QVariantMap&)> then)
{
    const QString token = QStringLiteral("%1r%2").arg(m_tokenPrefix).arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    // The Request's path is known before the call, so the Response is subscribed to before it:
    // a portal that answers at once cannot send it unseen.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_requests.insert(expected, std::move(then));
    m_bus.connect(portalService, expected, requestInterface, QStringLiteral("Response"), this,
                  SLOT(noteResponse(uint, QVariantMap, QDBusMessage)));

    QDBusMessage call = portalCall(method);
    arguments << options;
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method, expected](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                const QDBusMessage reply = pending->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    m_requests.remove(expected);
                    giveUp(State::Unavailable,
                           qPrintable(method + QStringLiteral(" failed: ") + reply.errorMessage()));
                    return;
                }
                // Portals older than 0.9 chose the path themselves: follow the one named.
                const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
                if (handle != expected && m_requests.contains(expected)) {
                    m_bus.disconnect(portalService, expected, requestInterface,
                                     QStringLiteral("Response"), this,
                                     SLOT(noteResponse(uint, QVariantMap, QDBusMessage)));
                    m_requests.insert(handle, m_requests.take(expected));
                    m_bus.connect(portalService, handle, requestInterface,
                                  QStringLiteral("Response"), this,
                                  SLOT(noteResponse(uint, QVariantMap, QDBusMessage)));
                }
            });
}

void PortalKeys::noteResponse(uint response, const QVariantMap& results,
                                         const QDBusMessage& message)
{
    const QString path = message.path();
    if (!m_requests.contains(path)) {
        return;
    }
    m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                     SLOT(noteResponse(uint, QVariantMap, QDBusMessage)));
    const auto then = m_requests.take(path);
    qCDebug(lcPortal) << "response" << response << "on" << path;
    if (response != responseSuccess) {
        giveUp(State::Refused, "the user refused, or the desktop ended the dialog");
        return;
    }
    then(results);
}

void PortalKeys::noteSessionClosed()
{
    // The user stopped the session (GNOME's "stop sharing"): as a refusal, for the rest of the run.
    qCDebug(lcPortal) << "the desktop closed the session";
    m_session.clear();
    m_requests.clear();
    const bool preparing = m_state == State::Asking || m_focusBack.isActive();
    m_focusBack.stop();
    m_state = State::Refused;
    if (preparing) {
        finishPreparing(false);
    }
}

void PortalKeys::giveUp(State state, const char* reason)
{
    qCDebug(lcPortal) << reason;
    const bool wasAsking = m_state == State::Asking;
    m_state = state;
    m_requests.clear();
    if (state == State::Refused) {
        // A token passed in was spent by the refused dialog.
        writeToken({});
    }
    if (!m_session.isEmpty()) {
        m_bus.send(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
        m_session.clear();
    }
    if (wasAsking) {
        finishPreparing(false);
    }
}

void PortalKeys::finishPreparing(bool ready)
{
    emit typingPrepared(ready);
}

void PortalKeys::typeText(const QString& text)
{
    QList<QPair<quint32, uint>> keys;
    for (const char32_t character : text.toUcs4()) {
        keys.append({keysymOf(character), keyPressed});
        keys.append({keysymOf(character), keyReleased});
    }
    if (!startKeys(std::move(keys))) {
        QMetaObject::invokeMethod(
            this, [this] { emit textTyped(false); }, Qt::QueuedConnection);
    }
}

bool PortalKeys::sendPaste()
{
    return startKeys({{keysymControlL, keyPressed},
                      {keysymV, keyPressed},
                      {keysymV, keyReleased},
                      {keysymControlL, keyReleased}});
}

bool PortalKeys::startKeys(QList<QPair<quint32, uint>> keys)
{
    if (m_state != State::Started || m_session.isEmpty() || m_typing) {
        return false;
    }
    m_keys.clear();
    for (const auto& [keysym, state] : keys) {
        m_keys.append({keysym, state});
    }
    m_nextKey = 0;
    m_held.clear();
    m_typing = true;
    sendNextKey();
    return true;
}

void PortalKeys::sendNextKey()
{
    if (m_nextKey == m_keys.size()) {
        m_typing = false;
        emit textTyped(true);
        return;
    }
    const KeyEvent key = m_keys.at(m_nextKey);
    QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(key.keysym)
         << key.state;
    if (key.state == keyPressed) {
        // Held from now on as far as we know: a press that times out may still reach the
        // desktop later.
        m_held.append(key.keysym);
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, keyAnswerLimitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                keyAnswered(pending->reply());
            });
}

void PortalKeys::keyAnswered(const QDBusMessage& reply)
{
    if (!m_typing) {
        return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        abandonTyping(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
        return;
    }
    const KeyEvent key = m_keys.at(m_nextKey);
    if (key.state == keyReleased) {
        m_held.removeOne(key.keysym);
    }
    ++m_nextKey;
    sendNextKey();
}

void PortalKeys::abandonTyping(const QString& reason)
{
    qCDebug(lcPortal) << "typing given up after" << m_nextKey << "of" << m_keys.size()
                      << "key events:" << reason;
    releaseHeldKeys();
    m_typing = false;
    m_keys.clear();
    emit textTyped(false);
}

void PortalKeys::releaseHeldKeys()
{
    if (m_session.isEmpty()) {
        return;
    }
    const QDBusObjectPath session(m_session);
    for (const quint32 keysym : std::as_const(m_held)) {
        QDBusMessage key = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
        key << QVariant::fromValue(session) << QVariantMap() << int(keysym) << keyReleased;
        m_bus.send(key);
    }
    m_held.clear();
}

quint32 PortalKeys::keysymOf(char32_t character)
{
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) {
        return character;
    }
    return 0x01000000 | character;
}

QString PortalKeys::readToken() const
{
    // A token is a short line; anything larger, or not a plain file of the user's own, is no
    // token of ours and is removed, so that the portal asks for consent again.
    constexpr qint64 kTokenLimit = 4096;
    const privatefile::ReadResult result = privatefile::readPrivateFile(m_tokenFile, kTokenLimit);
    if (result.status == privatefile::ReadStatus::Refused) {
        qCDebug(lcPortal) << "the restore token file was not trusted and is removed:" << m_tokenFile;
    }
    return QString::fromUtf8(result.content).trimmed();
}

void PortalKeys::writeToken(const QString& token) const
{
    if (token.isEmpty()) {
        privatefile::removePrivateFile(m_tokenFile);
        return;
    }
    // The token lets the next run type keys without asking: for this user's eyes only.
    if (!privatefile::writePrivateFile(m_tokenFile, token.toUtf8())) {
        qCDebug(lcPortal) << "the restore token could not be kept in" << m_tokenFile;
    }
}
