#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Pictures decoded when the program is built: the banners are JPEG files, and decoding them
// with libjpeg at every start cost more than the rest of the window's pictures together. The
// build decodes them once (decode_picture) and the program carries the pixels as they came
// from libjpeg, a small header before them.
namespace pictures {

// The stored form of an RGB32 or Grayscale8 image; empty for any other format.
QByteArray encodeDecoded(const QImage& image);

// The image stored in `data`, or a null image when `data` is no such picture (another format,
// cut short, sizes past its end). The image shares `data`'s bytes where they are aligned as
// QImage needs, so `data` must outlive it; otherwise it holds a copy.
QImage readDecoded(QByteArrayView data);

} // namespace pictures
