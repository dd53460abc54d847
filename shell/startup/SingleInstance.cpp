#include "shell/startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace startup {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";
// Longer than any request of ours: whoever sends more is not a launch of Paradon.
constexpr qsizetype kRequestLimit = 64;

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

// The socket address of `path`; false when the path does not fit into one.
bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size() + 1);
    return true;
}

} // namespace

struct SingleInstance::Connection {
    int fd = -1;
    QByteArray request;
    std::unique_ptr<QSocketNotifier> notifier;
};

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
    for (Connection& connection : m_connections) {
        if (connection.fd >= 0) {
            ::close(connection.fd);
        }
    }
    if (m_listener >= 0) {
        m_listenerNotifier.reset();
        ::close(m_listener);
        // Removed before the lock goes (the lock file is removed by its own destructor later).
        ::unlink(QFile::encodeName(m_socketPath).constData());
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
    sockaddr_un address;
    const QByteArray path = QFile::encodeName(m_socketPath);
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "paradon: %s: %s (%s); sonraki açılışlar ayrı kopya olur\n",
                     path.constData(), what, std::strerror(errno));
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    };
    if (!socketAddress(m_socketPath, address)) {
        errno = ENAMETOOLONG;
        return fail("soket yolu");
    }
    // A copy that crashed left its socket file behind; the lock says no copy runs now.
    ::unlink(path.constData());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0) {
        return fail("socket");
    }
    // Only this user may ask for the window (the runtime folder is the user's own as well).
    const mode_t oldMask = ::umask(077);
    const int bound =
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(oldMask);
    if (bound != 0) {
        return fail("bind");
    }
    if (::listen(m_listener, 8) != 0) {
        return fail("listen");
    }
    m_listenerNotifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_listenerNotifier.get(), &QSocketNotifier::activated, this,
            &SingleInstance::acceptLaunches);
}

void SingleInstance::acceptLaunches()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return; // EAGAIN: no more waiting launches
        }
        Connection& connection = m_connections.emplace_back();
        connection.fd = fd;
        connection.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection.notifier.get(), &QSocketNotifier::activated, this,
                [this, &connection] { readRequest(connection); });
    }
}

void SingleInstance::readRequest(Connection& connection)
{
    char buffer[kRequestLimit];
    const ssize_t count = ::read(connection.fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        drop(connection); // closed before a whole line
        return;
    }
    connection.request.append(buffer, count);
    if (connection.request.endsWith('\n')) {
        if (connection.request == kShowRequest) {
            emit showRequested();
            // Six bytes into an empty socket buffer: written whole, never blocks.
            [[maybe_unused]] const ssize_t written =
                ::write(connection.fd, kShownAnswer, sizeof kShownAnswer - 1);
        }
        drop(connection);
    } else if (connection.request.size() > kRequestLimit) {
        drop(connection);
    }
}

void SingleInstance::drop(Connection& connection)
{
    if (connection.fd < 0) {
        return;
    }
    // This runs inside the notifier's own signal: the notifier and the list entry go later.
    connection.notifier->setEnabled(false);
    connection.notifier.release()->deleteLater();
    ::close(connection.fd);
    connection.fd = -1;
    QMetaObject::invokeMethod(
        this, [this] { m_connections.remove_if([](const Connection& c) { return c.fd < 0; }); },
        Qt::QueuedConnection);
}

bool SingleInstance::askRunningCopy()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        return false;
    }
    // The running copy listens right after taking the lock, before it builds its windows, and
    // answers once its event loop runs; a copy that is just starting gets a few seconds.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            QThread::msleep(50);
            continue;
        }
        QByteArray answer;
        bool sent =
            ::write(fd, kShowRequest, sizeof kShowRequest - 1) == ssize_t(sizeof kShowRequest - 1);
        while (sent && !answer.endsWith('\n') && answer.size() <= kRequestLimit) {
            pollfd readable{fd, POLLIN, 0};
            const int remaining = int(std::clamp<qint64>(deadline.remainingTime(), 0, 5000));
            if (::poll(&readable, 1, remaining) <= 0) {
                break;
            }
            char buffer[kRequestLimit];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            answer.append(buffer, count);
        }
        ::close(fd);
        return answer == kShownAnswer;
    }
    return false;
}

} // namespace startup
