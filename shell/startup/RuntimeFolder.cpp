#include "shell/startup/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace startup {

namespace {

// Made with mode 0700 where missing; whatever was there already is checked, never trusted.
QString madePrivate(const QString& path)
{
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path) ? path : QString();
}

QString userName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QFile::decodeName(entry->pw_name) : QString::number(::geteuid());
}

} // namespace

bool isPrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    struct stat status {};
    // lstat: a link to a folder is not the folder; whoever made the link chose where it points.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        return runtime;
    }
    // The folder Qt uses without XDG_RUNTIME_DIR, so that launches with and without Qt's view of
    // it agree; another user may have made it first in the shared temporary folder, which the
    // owner check catches.
    if (QString folder = madePrivate(QDir::tempPath() + QStringLiteral("/runtime-") + userName());
        !folder.isEmpty()) {
        return folder;
    }
    // The user's home is the user's own: nobody else can have made a folder in it.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home)) {
            return {};
        }
        cache = home + QStringLiteral("/.cache");
    }
    QDir().mkpath(cache);
    return madePrivate(QDir::cleanPath(cache) + QStringLiteral("/paradon-runtime"));
}

} // namespace startup
