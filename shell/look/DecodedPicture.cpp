/*
 * Stores an image's pixels behind a 32-byte header and reads them back. encodeDecoded writes the
 * magic, the order marker, the sizes, the row length and a format code, then the image's bytes as
 * they lie in memory. readDecoded checks that header against the data before it wraps the bytes in
 * a QImage or copies them. Only RGB32 and Grayscale8 are handled on both sides; anything else
 * gives an empty result.
 */
#include "shell/look/DecodedPicture.h"

#include <cstdint>
#include <cstring>

namespace pictures {

namespace {

// The fields are in the byte order of the machine that built the program, the machine that
// runs it; `order` tells a file written on another apart.
struct Header {
    char magic[8];
    std::uint32_t order;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerLine;
    std::uint32_t format;
    std::uint32_t reserved;
};
// The header is written and read as this struct's raw bytes, so it must have no padding: 8 + 6 × 4
// = 32.
static_assert(sizeof(Header) == 32);

constexpr char kMagic[8] = {'P', 'A', 'R', 'A', 'D', 'O', 'N', 'P'};
// A file written with the other byte order reads this back with its bytes reversed and is
// rejected.
constexpr std::uint32_t kOrder = 0x01020304;
constexpr std::uint32_t kRgb32 = 1;
constexpr std::uint32_t kGrayscale8 = 2;

} // namespace

QByteArray encodeDecoded(const QImage& image)
{
    // Zeroed so that reserved is stored as zero.
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.order = kOrder;
    if (image.format() == QImage::Format_RGB32) {
        header.format = kRgb32;
    } else if (image.format() == QImage::Format_Grayscale8) {
        header.format = kGrayscale8;
    } else {
        return {};
    }
    header.width = std::uint32_t(image.width());
    header.height = std::uint32_t(image.height());
    header.bytesPerLine = std::uint32_t(image.bytesPerLine());
    QByteArray stored(reinterpret_cast<const char*>(&header), sizeof header);
    // sizeInBytes includes each row's padding, bytesPerLine × height, which readDecoded requires
    // to equal the data after the header.
    stored.append(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return stored;
}

QImage readDecoded(QByteArrayView data)
{
    Header header;
    if (data.size() < qsizetype(sizeof header)) {
        return {};
    }
    std::memcpy(&header, data.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.order != kOrder) {
        return {};
    }
    QImage::Format format = QImage::Format_Invalid;
    std::uint64_t bytesPerPixel = 0;
    if (header.format == kRgb32) {
        format = QImage::Format_RGB32;
        bytesPerPixel = 4;
    } else if (header.format == kGrayscale8) {
        format = QImage::Format_Grayscale8;
        bytesPerPixel = 1;
    } else {
        return {};
    }
    // QImage's rows start on four-byte boundaries.
    const std::uint64_t width = header.width;
    const std::uint64_t height = header.height;
    const std::uint64_t bytesPerLine = header.bytesPerLine;
    // The fields are widened to 64 bits so the products cannot overflow, and the earlier size
    // check keeps the subtraction from wrapping. The data must hold exactly bytesPerLine × height
    // bytes, for instance two RGB32 rows 3 pixels wide: 12 × 2 = 24.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 ||
        bytesPerLine < width * bytesPerPixel || bytesPerLine % 4 != 0 ||
        std::uint64_t(data.size()) - sizeof header != bytesPerLine * height) {
        return {};
    }
    const auto* pixels = reinterpret_cast<const uchar*>(data.data()) + sizeof header;
    // Rows that do not start on a four-byte address are copied one by one without their padding;
    // aligned ones are shared.
    if (reinterpret_cast<std::uintptr_t>(pixels) % 4 != 0) {
        // QImage reads its rows as whole words.
        QImage copy(int(width), int(height), format);
        if (copy.isNull()) {
            return {};
        }
        for (int row = 0; row < int(height); ++row) {
            std::memcpy(copy.scanLine(row), pixels + row * bytesPerLine,
                        std::size_t(width * bytesPerPixel));
        }
        return copy;
    }
    // Built on const data, this QImage copies the pixels if it is ever written to.
    return QImage(pixels, int(width), int(height), qsizetype(bytesPerLine), format);
}

} // namespace pictures
