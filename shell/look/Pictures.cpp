#include "shell/look/Pictures.h"

#include "shell/look/BmpImage.h"
#include "shell/look/DecodedPicture.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QResource>

namespace pictures {

namespace {

QImage readFile(const QString& path, const char* format)
{
    if (qstrcmp(format, "pixels") == 0) {
        // A resource stored uncompressed lives as long as the program: the image is drawn
        // straight from it. A compressed one, or a file, is read and the image copied.
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
            return readDecoded(QByteArrayView(resource.data(), resource.size()));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return readDecoded(file.readAll()).copy();
    }
    if (qstrcmp(format, "bmp") == 0) {
        // Decoded here: Qt's reader would first read every image plugin's metadata through
        // the plugin loader, even for a format it decodes itself.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // The resources are stored uncompressed: mapped, they are read in place, not copied.
        const qint64 size = file.size();
        const uchar* mapped = file.map(0, size);
        const QByteArray whole = mapped != nullptr ? QByteArray() : file.readAll();
        const QByteArrayView data =
            mapped != nullptr ? QByteArrayView(mapped, size) : QByteArrayView(whole);
        QImage decoded = decodeBmp(data);
        if (!decoded.isNull()) {
            return decoded;
        }
    }
    // Left to guess the format, the reader first loads every image plugin (SVG with its module,
    // GIF, ICO, JPEG) and asks each whether it reads the file, a few milliseconds at start for
    // pictures that Qt decodes itself. Told the format and kept from guessing, it loads no plugin
    // for PNG and BMP.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// "name.ext" -> "name@2x.ext", Qt's own naming for a picture's twice-the-size drawing.
QString doubledPath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x")
                   : path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

} // namespace

QImage read(const QString& path, const char* format)
{
    // At 150 % the twice-the-size drawing scaled down is still finer than the 100 % one scaled
    // up. At 100 % it is never read: those pictures are what the layout was drawn with.
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application != nullptr && application->devicePixelRatio() > 1.0) {
        QImage doubled = readFile(doubledPath(path), format);
        if (!doubled.isNull()) {
            doubled.setDevicePixelRatio(2.0);
            return doubled;
        }
    }
    return readFile(path, format);
}

QPixmap pixmap(const QString& path, const char* format)
{
    return QPixmap::fromImage(read(path, format));
}

QIcon programIcon()
{
    // BMPs with alpha: Qt reads them without libpng and zlib, which nothing else at start needs.
    QIcon icon(pixmap(QStringLiteral(":/paradon/paradon.bmp"), "bmp"));
    // Title bars and trays that show 16 or 24 pixels get pictures drawn for that grid, not the
    // 48-pixel one shrunk into a blur. At other scales they are left out: Qt would pick them,
    // enlarged, where the twice-the-size drawing is wanted.
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || qFuzzyCompare(application->devicePixelRatio(), 1.0)) {
        icon.addPixmap(pixmap(QStringLiteral(":/paradon/paradon-16.bmp"), "bmp"));
        icon.addPixmap(pixmap(QStringLiteral(":/paradon/paradon-24.bmp"), "bmp"));
    }
    return icon;
}

} // namespace pictures
