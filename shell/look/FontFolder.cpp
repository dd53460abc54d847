#include "shell/look/FontFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fontconfig/fontconfig.h>

namespace appearance {

namespace {

// Fills `folder` with a link to each font file and a copy of each font resource.
bool fill(const QString& folder, const QStringList& files)
{
    for (const QString& file : files) {
        const QString target = folder + QLatin1Char('/') + QFileInfo(file).fileName();
        if (file.startsWith(QLatin1Char(':'))) {
            if (!QFile::copy(file, target)) {
                return false;
            }
            // The copy keeps the resource's read-only mode; the folder must stay removable.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther);
        } else if (QFileInfo::exists(file) && !QFile::link(file, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool addFontFolder(const QString& name, const QStringList& files)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        return false;
    }
    // The folder is never changed once made: fontconfig goes by a folder's time alone to tell
    // whether its cache of it still holds. So its name tells the files it links as they were
    // (there or not, size, time): fonts-wine installed, removed or updated later gives a new
    // folder, and a cache made afresh.
    QByteArray linked;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!file.startsWith(QLatin1Char(':')) && info.exists()) {
            linked += QFile::encodeName(file) + ' ' + QByteArray::number(info.size()) + ' ' +
                      QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
        }
    }
    const QString folderName =
        name + QStringLiteral("-%1").arg(qChecksum(linked), 4, 16, QLatin1Char('0'));
    const QString parent = cache + QStringLiteral("/paradon");
    const QString folder = parent + QLatin1Char('/') + folderName;
    if (!QFileInfo::exists(folder)) {
        // Made under another name and renamed, so that a copy of the program starting at the
        // same time never sees it half made.
        const QString building =
            folder + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QDir(building).removeRecursively();
        if (!QDir().mkpath(building) || !fill(building, files)) {
            QDir(building).removeRecursively();
            return false;
        }
        if (!QDir().rename(building, folder)) {
            QDir(building).removeRecursively();
            if (!QFileInfo::exists(folder)) {
                return false;
            }
        }
        // Folders of other versions' fonts are of no more use.
        const QStringList others =
            QDir(parent).entryList({QStringLiteral("fonts-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& other : others) {
            if (other != folderName && !other.contains(QLatin1Char('.'))) {
                QDir(parent + QLatin1Char('/') + other).removeRecursively();
            }
        }
    }
    // Fonts found in a folder pass the desktop's rules of which fonts to use, and Debian's
    // default rules reject bitmap faces (70-no-bitmaps.conf), as the bitmap MS Sans Serif is.
    // Registered by file they would pass; accepted by their paths here, they pass the same.
    QString rules = QStringLiteral("<fontconfig><selectfont><acceptfont>");
    for (const QString& file : files) {
        rules += QStringLiteral("<pattern><patelt name=\"file\"><string>%1</string></patelt>"
                                "</pattern>")
                     .arg((folder + QLatin1Char('/') + QFileInfo(file).fileName()).toHtmlEscaped());
    }
    rules += QStringLiteral("</acceptfont></selectfont></fontconfig>");
    // The current configuration named, not left to the null pointer that the parser does not
    // take for it (fontconfig 2.14 crashes).
    FcConfig* config = FcConfigGetCurrent();
    FcConfigParseAndLoadFromMemory(
        config, reinterpret_cast<const FcChar8*>(rules.toUtf8().constData()), FcFalse);
    return FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(
                                             QFile::encodeName(folder).constData())) == FcTrue;
}

} // namespace appearance
