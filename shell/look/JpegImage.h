#pragma once

#include <QByteArrayView>
#include <QImage>

namespace pictures {

// Decodes a JPEG picture with libjpeg: RGB32 for colour, Grayscale8 for greyscale, with
// libjpeg's default (accurate) decoding, as Qt's JPEG plugin decodes it; a null image for
// data that is not a greyscale or colour JPEG.
QImage decodeJpeg(QByteArrayView data);

} // namespace pictures
