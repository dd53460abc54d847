#pragma once

#include <QByteArrayView>
#include <QImage>

namespace pictures {

// Decodes the uncompressed BMP pictures the program carries, as Qt's BMP reader decodes them:
// 24 bits a pixel to RGB32, 32 bits with an alpha mask (BGRA) to ARGB32; a null image for any
// other BMP or data that is none.
QImage decodeBmp(QByteArrayView data);

} // namespace pictures
