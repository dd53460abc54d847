#include "shell/look/Pictures.h"

#include <QImageReader>

namespace pictures {

QImage read(const QString& path, const char* format)
{
    // Left to guess the format, the reader first loads every image plugin (SVG with its module,
    // GIF, ICO, JPEG) and asks each whether it reads the file, a few milliseconds at start for
    // pictures that Qt decodes itself. Told the format and kept from guessing, it loads no plugin
    // for PNG and BMP and only the JPEG one for JPEG.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap pixmap(const QString& path, const char* format)
{
    return QPixmap::fromImage(read(path, format));
}

QIcon programIcon()
{
    return QIcon(pixmap(QStringLiteral(":/paradon/paradon.png"), "png"));
}

} // namespace pictures
