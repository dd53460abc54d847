#include "shell/startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace startup {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";

QString runtimeFolder()
{
    // XDG_RUNTIME_DIR (the user's own, mode 0700); without it Qt makes /tmp/runtime-<user>.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString fileNamePart(QString text)
{
    for (QChar& c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.')) {
            c = QLatin1Char('_');
        }
    }
    return text;
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent),
      m_socketPath(runtimeFolder() + QStringLiteral("/paradon-") + key + QStringLiteral(".socket")),
      m_lock(runtimeFolder() + QStringLiteral("/paradon-") + key + QStringLiteral(".lock"))
{
    // The lock is held for the whole run; only a dead holder makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close(); // removes the socket file
    }
}

QString SingleInstance::keyForCurrentDisplay()
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb")) {
        // ":0" and ":0.1" are the same X server and the same user's desktop.
        display = qEnvironmentVariable("DISPLAY");
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
        if (colon >= 0 && dot > colon) {
            display.truncate(dot);
        }
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    }
    return fileNamePart(display.isEmpty() ? platform : platform + QLatin1Char('-') + display);
}

SingleInstance::Role SingleInstance::start()
{
    if (m_lock.tryLock(0)) {
        listen();
        return Role::First;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        // No lock file can be made there: run as a copy of its own rather than not at all.
        std::fprintf(stderr, "paradon: %s kilitlenemedi; Paradon ayrı bir kopya olarak açılıyor\n",
                     qPrintable(QDir::toNativeSeparators(m_lock.fileName())));
        return Role::First;
    }
    return askRunningCopy() ? Role::Forwarded : Role::NoAnswer;
}

void SingleInstance::listen()
{
    // A copy that crashed left its socket file behind; the lock says no copy runs now.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        std::fprintf(stderr, "paradon: %s dinlenemiyor (%s); sonraki açılışlar ayrı kopya olur\n",
                     qPrintable(m_socketPath), qPrintable(m_server->errorString()));
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this,
                    [this, connection] { answer(connection); });
            answer(connection);
        }
    });
}

void SingleInstance::answer(QLocalSocket* connection)
{
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() > 64) {
            connection->abort(); // not a launch of ours
        }
        return;
    }
    const QByteArray request = connection->readLine();
    if (request == kShowRequest) {
        emit showRequested();
        connection->write(kShownAnswer);
        connection->flush();
    }
    connection->disconnectFromServer();
}

bool SingleInstance::askRunningCopy()
{
    // The running copy listens right after taking the lock, before it builds its windows, and
    // answers once its event loop runs; a copy that is just starting gets a few seconds.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(kShowRequest);
            if (!socket.waitForBytesWritten(1000)) {
                return false;
            }
            while (!socket.canReadLine() && !deadline.hasExpired()) {
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
                    break;
                }
            }
            return socket.canReadLine() && socket.readLine() == kShownAnswer;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace startup
