#include "shell/startup/SingleInstance.h"

#include "shell/desktop/SessionFacts.h"
#include "shell/startup/RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace startup {

namespace {

// "show\n", or "show TOKEN\n" with the launcher's activation token.
constexpr char kShowRequest[] = "show";
constexpr char kShownAnswer[] = "shown\n";
// Longer than any request of ours: whoever sends more is not a launch of Paradon.
constexpr qsizetype kRequestLimit = 512;
constexpr qsizetype kTokenLimit = 400;
constexpr int kBackOffFirstMs = 50;
constexpr int kBackOffLastMs = 1600;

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
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size() + 1);
    return true;
}

// An activation token as it may travel: printable ASCII without spaces, of a sane length.
bool isToken(const QByteArray& token)
{
    return token.size() <= kTokenLimit &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

void sleepMs(int ms)
{
    const timespec pause{0, long(ms) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

QString pathIn(const QString& folder, const QString& key, const char* suffix)
{
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("/paradon-") + key + QLatin1String(suffix);
}

} // namespace

struct SingleInstance::Connection {
    int fd = -1;
    QByteArray request;
    QDeadlineTimer deadline;
    std::unique_ptr<QSocketNotifier> notifier;
};

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QString folder = privateRuntimeFolder();
    m_socketPath = pathIn(folder, key, ".socket");
    if (!folder.isEmpty()) {
        m_lock = std::make_unique<InstanceLock>(pathIn(folder, key, ".lock"));
    }
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &SingleInstance::dropIdle);
    m_backOff.setSingleShot(true);
    connect(&m_backOff, &QTimer::timeout, this, [this] {
        if (m_listenerNotifier) {
            m_listenerNotifier->setEnabled(true);
        }
    });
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
        // Removed before the lock goes (the lock file goes with m_lock's destructor later).
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

QString SingleInstance::keyForCurrentDisplay()
{
    const QString platform = QGuiApplication::platformName();
    const SessionFacts session = SessionFacts::fromEnvironment();
    QString display;
    if (platform == QLatin1String("xcb")) {
        display = QString::fromStdString(session.xServer());
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        display = QString::fromStdString(session.waylandName());
        // A Wayland display's name is relative to XDG_RUNTIME_DIR, and the lock may lie in a
        // folder that sessions with other runtime folders share (when that one is not the user's
        // own): a digest of the display's whole path tells their "wayland-1"s apart.
        const QByteArray whole = QByteArray::fromStdString(session.waylandSocketPath().empty()
                                                               ? "/" + session.waylandName()
                                                               : session.waylandSocketPath());
        display += QLatin1Char('-') + QString::number(qChecksum(whole), 16);
    }
    return fileNamePart(display.isEmpty() ? platform : platform + QLatin1Char('-') + display);
}

SingleInstance::Role SingleInstance::start(const QString& activationToken)
{
    if (!m_lock) {
        std::fputs("paradon: kullanıcıya özel bir çalışma klasörü bulunamadı; Paradon ayrı bir "
                   "kopya olarak açılıyor\n",
                   stderr);
        return Role::First;
    }
    switch (m_lock->tryLock()) {
    case InstanceLock::Result::Taken:
        listen();
        return Role::First;
    case InstanceLock::Result::Failed:
        // No lock file can be made there: run as a copy of its own rather than not at all.
        std::fprintf(stderr, "paradon: %s kilitlenemedi; Paradon ayrı bir kopya olarak açılıyor\n",
                     qPrintable(QDir::toNativeSeparators(m_lock->path())));
        return Role::First;
    case InstanceLock::Result::Held:
        break;
    }
    if (askRunningCopy(activationToken)) {
        return Role::Forwarded;
    }
    // A copy that did not answer may be one that has ended meanwhile: then the lock is free.
    if (m_lock->tryLock() == InstanceLock::Result::Taken) {
        listen();
        return Role::First;
    }
    return Role::NoAnswer;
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
    if (::listen(m_listener, 32) != 0) {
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
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting connection stays readable: without a pause this would spin. The
                // oldest connections make room for the next try: a launch sends its request as
                // it connects and is served as it is accepted, so what is held is idle.
                int made = 0;
                for (Connection& oldest : m_connections) {
                    if (made == kConnectionLimit / 2) {
                        break;
                    }
                    if (oldest.fd >= 0) {
                        drop(oldest);
                        ++made;
                    }
                }
                m_backOffMs = std::min(m_backOffMs ? m_backOffMs * 2 : kBackOffFirstMs,
                                       kBackOffLastMs);
                m_listenerNotifier->setEnabled(false);
                m_backOff.start(m_backOffMs);
            }
            return; // EAGAIN: no more waiting launches
        }
        m_backOffMs = 0;
        qsizetype held = std::count_if(m_connections.begin(), m_connections.end(),
                                       [](const Connection& c) { return c.fd >= 0; });
        for (Connection& oldest : m_connections) {
            if (held < kConnectionLimit) {
                break;
            }
            if (oldest.fd >= 0) {
                drop(oldest);
                --held;
            }
        }
        Connection& connection = m_connections.emplace_back();
        connection.fd = fd;
        connection.deadline = QDeadlineTimer(kIdleTimeoutMs);
        connection.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection.notifier.get(), &QSocketNotifier::activated, this,
                [this, &connection] { readRequest(connection); });
        // A launch writes its request right after connecting: mostly it is there already.
        readRequest(connection);
        scheduleIdleCheck();
    }
}

void SingleInstance::readRequest(Connection& connection)
{
    if (connection.fd < 0) {
        return;
    }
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
    const qsizetype end = connection.request.indexOf('\n');
    if (end >= 0) {
        const QByteArray line = connection.request.left(end);
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = space < 0 ? line : line.left(space);
        const QByteArray token = space < 0 ? QByteArray() : line.mid(space + 1);
        if (end == connection.request.size() - 1 && verb == kShowRequest && isToken(token)) {
            emit showRequested(QString::fromLatin1(token));
            // Six bytes into an empty socket buffer: written whole, never blocks.
            [[maybe_unused]] const ssize_t written =
                ::send(connection.fd, kShownAnswer, sizeof kShownAnswer - 1, MSG_NOSIGNAL);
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
    // This may run inside the notifier's own signal: the notifier and the entry go later.
    connection.notifier->setEnabled(false);
    connection.notifier.release()->deleteLater();
    ::close(connection.fd);
    connection.fd = -1;
    QMetaObject::invokeMethod(
        this, [this] { m_connections.remove_if([](const Connection& c) { return c.fd < 0; }); },
        Qt::QueuedConnection);
}

void SingleInstance::dropIdle()
{
    for (Connection& connection : m_connections) {
        if (connection.fd >= 0 && connection.deadline.hasExpired()) {
            drop(connection);
        }
    }
    scheduleIdleCheck();
}

void SingleInstance::scheduleIdleCheck()
{
    qint64 next = -1;
    for (const Connection& connection : m_connections) {
        if (connection.fd >= 0) {
            const qint64 remaining = connection.deadline.remainingTime();
            next = next < 0 ? remaining : std::min(next, remaining);
        }
    }
    if (next < 0) {
        m_idleTimer.stop();
    } else if (!m_idleTimer.isActive() || m_idleTimer.remainingTime() > next) {
        m_idleTimer.start(int(std::max<qint64>(next, 0)) + 10);
    }
}

bool SingleInstance::askRunningCopy(const QString& activationToken)
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        return false;
    }
    QByteArray request(kShowRequest);
    if (!activationToken.isEmpty() && isToken(activationToken.toLatin1())) {
        request += ' ' + activationToken.toLatin1();
    }
    request += '\n';
    // The running copy listens right after taking the lock, before it builds its windows, and
    // answers once its event loop runs. Everything here is non-blocking and bounded by one
    // deadline: a copy that is stopped, or whose queue is full, costs this launch only that
    // time. SIGTERM and SIGINT keep their default action until this returns (see main).
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return false;
        }
        // A Unix socket connects at once or not at all: EAGAIN when the queue is full,
        // ECONNREFUSED or ENOENT while nothing listens yet.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            sleepMs(50);
            continue;
        }
        QByteArray answer;
        qsizetype sent = 0;
        while (!deadline.hasExpired() && !answer.endsWith('\n') && answer.size() <= kRequestLimit) {
            pollfd ready{fd, short(sent < request.size() ? POLLOUT : POLLIN), 0};
            const int remaining = int(std::clamp<qint64>(deadline.remainingTime(), 0, kAnswerTimeoutMs));
            const int polled = ::poll(&ready, 1, remaining);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0 || (ready.revents & (POLLERR | POLLNVAL))) {
                break;
            }
            if (sent < request.size()) {
                const ssize_t count = ::send(fd, request.constData() + sent,
                                             size_t(request.size() - sent), MSG_NOSIGNAL);
                if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                if (count <= 0) {
                    break;
                }
                sent += count;
                continue;
            }
            char buffer[64];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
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
