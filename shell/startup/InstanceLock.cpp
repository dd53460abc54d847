#include "shell/startup/InstanceLock.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace startup {

namespace {

QByteArray commandName(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().trimmed();
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open at `fd` (it may have been removed or replaced since
// it was opened).
bool pathNames(const QByteArray& path, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           sameFile(opened, named);
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0) {
        return;
    }
    // Removed while still held: a launch that opened it just now finds, once it holds it, that
    // the path no longer names it, and starts over with a fresh file.
    const QByteArray path = QFile::encodeName(m_path);
    if (pathNames(path, m_fd)) {
        ::unlink(path.constData());
    }
    ::close(m_fd);
}

qint64 InstanceLock::recordedPid(const QByteArray& content)
{
    const qsizetype end = content.indexOf('\n');
    const QByteArray line = end < 0 ? content : content.left(end);
    if (line.isEmpty() || line.size() > 10) {
        return 0;
    }
    for (char c : line) {
        if (c < '0' || c > '9') {
            return 0;
        }
    }
    return line.toLongLong();
}

bool InstanceLock::isParadon(qint64 pid)
{
    if (pid <= 0 || pid == ::getpid()) {
        return false;
    }
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    const QByteArray name = commandName(pid);
    return !name.isEmpty() && name == commandName(::getpid());
}

bool InstanceLock::heldByParadon(int fd) const
{
    // The holder writes its id right after taking the lock: an empty file is given a moment.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char buffer[64];
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, 0);
        const qint64 pid = recordedPid(QByteArray(buffer, count > 0 ? count : 0));
        if (pid > 0) {
            return isParadon(pid);
        }
        QThread::msleep(40);
    }
    return false;
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0) {
        return Result::Taken;
    }
    const QByteArray path = QFile::encodeName(m_path);
    // A few rounds: each ends by removing a stale file, or by finding the path changed by
    // another launch at the same moment.
    for (int round = 0; round < 4; ++round) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              0600);
        if (fd < 0) {
            if (errno == ELOOP) {
                ::unlink(path.constData());
                continue;
            }
            return Result::Failed;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            return Result::Failed;
        }
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            ::close(fd);
            if (S_ISDIR(status.st_mode) || ::unlink(path.constData()) != 0) {
                return Result::Failed;
            }
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!pathNames(path, fd)) {
                ::close(fd); // removed by its holder or replaced meanwhile
                continue;
            }
            const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(fd, 0) != 0 ||
                ::pwrite(fd, content.constData(), size_t(content.size()), 0) != content.size()) {
                ::close(fd);
                return Result::Failed;
            }
            m_fd = fd;
            return Result::Taken;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return Result::Failed;
        }
        if (heldByParadon(fd)) {
            ::close(fd);
            return Result::Held;
        }
        // Held by something that is not a running Paradon: a process that inherited the
        // descriptor from one that has ended, or another program. The file is left to it.
        if (pathNames(path, fd)) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    return Result::Failed;
}

} // namespace startup
