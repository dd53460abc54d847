/*
 * Decodes a BMP held in memory without Qt's image reader. decodeBmp reads the file and info
 * headers through u32 and u16 as little-endian fields at fixed offsets. It accepts only 24-bit
 * uncompressed pictures, and 32-bit bit-field pictures whose masks are BGRA, then copies each row
 * into a QImage, flipping the row order for bottom-up files. Every failed check returns a null
 * image.
 */
#include "shell/look/BmpImage.h"

#include <cstdint>
#include <cstring>

namespace pictures {

namespace {

// BMP fields are little-endian, and the data need not be aligned for wider loads.
std::uint32_t u32(QByteArrayView data, qsizetype at)
{
    // No bounds check here: decodeBmp reads only offsets it has already checked lie within `data`.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + at;
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint16_t u16(QByteArrayView data, qsizetype at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + at;
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

constexpr qsizetype kFileHeader = 14;
constexpr qsizetype kInfoHeader = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr int kLargest = 4096;

} // namespace

QImage decodeBmp(QByteArrayView data)
{
    // 54 bytes is the smallest file holding both headers, and it covers every field read below up
    // to offset 33.
    if (data.size() < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') {
        return {};
    }
    const std::uint32_t bitsAt = u32(data, 10);
    const std::uint32_t headerSize = u32(data, 14);
    const auto width = static_cast<std::int32_t>(u32(data, 18));
    const auto signedHeight = static_cast<std::int32_t>(u32(data, 22));
    const std::uint16_t planes = u16(data, 26);
    const std::uint16_t bits = u16(data, 28);
    const std::uint32_t compression = u32(data, 30);
    // A negative height stores the rows top down.
    const bool bottomUp = signedHeight > 0;
    // Widened to qint64 before negating, so even the most negative int32 turns positive, and the
    // kLargest limit then rejects it.
    const qint64 height = bottomUp ? signedHeight : -qint64(signedHeight);
    if (headerSize < kInfoHeader || planes != 1 || width <= 0 || width > kLargest || height <= 0 ||
        height > kLargest) {
        return {};
    }
    QImage::Format format = QImage::Format_Invalid;
    if (bits == 24 && compression == kRgb) {
        format = QImage::Format_RGB32;
    } else if (bits == 32 && compression == kBitFields && headerSize >= kInfoHeader + 16 &&
               data.size() >= kFileHeader + kInfoHeader + 16 && u32(data, 54) == 0x00ff0000u &&
               u32(data, 58) == 0x0000ff00u && u32(data, 62) == 0x000000ffu &&
               u32(data, 66) == 0xff000000u) {
        // The masks say B, G, R, A in memory: ARGB32's own order on a little-endian machine.
        format = QImage::Format_ARGB32;
    } else {
        return {};
    }
    // Rows are padded to a multiple of four bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, 12 bytes, of which 9 are pixels and 3 padding.
    const qsizetype stride = ((qsizetype(width) * bits + 31) / 32) * 4;
    // The pixels must start past both headers, and every padded row must lie within the data; with
    // both sides at most 4096, the product cannot overflow.
    if (bitsAt < kFileHeader + headerSize || qsizetype(bitsAt) + stride * height > data.size()) {
        return {};
    }
    QImage image(width, int(height), format);
    if (image.isNull()) {
        return {};
    }
    const auto* source = reinterpret_cast<const unsigned char*>(data.data()) + bitsAt;
    for (qint64 y = 0; y < height; ++y) {
        // In a bottom-up file the first stored row is the picture's last: for height 4, y 0 reads
        // stored row 3.
        const unsigned char* row = source + stride * (bottomUp ? height - 1 - y : y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        if (bits == 24) {
            for (int x = 0; x < width; ++x, row += 3) {
                // Stored as B, G, R; qRgb makes the pixel opaque.
                line[x] = qRgb(row[2], row[1], row[0]);
            }
        } else {
            for (int x = 0; x < width; ++x, row += 4) {
                line[x] = qRgba(row[2], row[1], row[0], row[3]);
            }
        }
    }
    return image;
}

} // namespace pictures
