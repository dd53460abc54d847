#include "shell/desktop/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefile {

namespace {

// A file that others may write to may hold what they put there.
bool trusted(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

ReadResult readPrivateFile(const QString& path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a link at the path fails with ELOOP; O_NONBLOCK: a FIFO planted there does not
    // hang the open (it is refused below as no regular file).
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {ReadStatus::Missing, {}};
        }
        if (errno == ELOOP || errno == ENXIO) {
            removePrivateFile(path);
            return {ReadStatus::Refused, {}};
        }
        return {ReadStatus::Failed, {}};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return {ReadStatus::Failed, {}};
    }
    if (!trusted(status) || status.st_size > limit) {
        ::close(fd);
        if (!S_ISDIR(status.st_mode)) {
            removePrivateFile(path);
        }
        return {ReadStatus::Refused, {}};
    }
    // Read up to one byte past the limit: a file that grew since fstat is refused all the same.
    QByteArray content(limit + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < content.size()) {
        const ssize_t count = ::read(fd, content.data() + total, size_t(content.size() - total));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(fd);
            return {ReadStatus::Failed, {}};
        }
        if (count == 0) {
            break;
        }
        total += count;
    }
    ::close(fd);
    if (total > limit) {
        removePrivateFile(path);
        return {ReadStatus::Refused, {}};
    }
    content.truncate(total);
    return {ReadStatus::Read, content};
}

bool writePrivateFile(const QString& path, const QByteArray& content)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary =
        QFile::encodeName(path + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    // O_EXCL with O_NOFOLLOW: a fresh file of this process's own, never something already there.
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        return false;
    }
    qint64 total = 0;
    bool written = true;
    while (total < content.size()) {
        const ssize_t count = ::write(fd, content.constData() + total, size_t(content.size() - total));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            written = false;
            break;
        }
        total += count;
    }
    written = ::fchmod(fd, 0600) == 0 && written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // rename() replaces the entry at the path, a link included, and never writes through it.
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool removePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

} // namespace privatefile
