// Build step: decodes a JPEG picture with libjpeg into the form the program carries
// (DecodedPicture.h).
//   decode_picture IN.jpg OUT
#include "shell/look/DecodedPicture.h"
#include "shell/look/JpegImage.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

// Exits with 2 for wrong arguments, 1 for a file that cannot be read, decoded or written, and 0 on
// success.
int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_picture IN.jpg OUT\n");
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "decode_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    // A failed decode gives a null image, whose format encodeDecoded rejects, so both failures
    // show as an empty result.
    const QByteArray stored = pictures::encodeDecoded(pictures::decodeJpeg(in.readAll()));
    if (stored.isEmpty()) {
        std::fprintf(stderr, "decode_picture: %s is no colour or greyscale JPEG\n", argv[1]);
        return 1;
    }
    // QSaveFile replaces OUT only on commit, so a failed write leaves any earlier OUT as it was.
    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(stored) != stored.size() || !out.commit()) {
        std::fprintf(stderr, "decode_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
