// The pictures as the program reads them: its own JPEG and BMP decoding gives the pixels Qt's
// readers give (the windows at 100 % are compared pixel for pixel with what they were), the
// banners it carries decoded are those pixels, and it refuses what is no such picture without
// ending the program.
#include "shell/look/Pictures.h"

#include "ShellTestMain.h"
#include "shell/look/BmpImage.h"
#include "shell/look/DecodedPicture.h"
#include "shell/look/JpegImage.h"

#include <QFile>
#include <QImageReader>
#include <QResource>
#include <QTest>
#include <cstring>

namespace {

// PARADON_RESOURCE_DIR is joined with "/" at compile time. For example,
// source("banner_sponsor.jpg") names that JPEG under the resource source directory, the file as it
// is before being built in.
QString source(const char* name)
{
    return QStringLiteral(PARADON_RESOURCE_DIR "/") + QLatin1String(name);
}

// If the file cannot be opened, this returns an empty array, and the failure then shows up as a
// decode that yields a null image. QFile also opens ":/" resource paths, which is how the carried
// pixels are read.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a source JPEG with the QImage format the program's decoder must produce and
    // the resource that holds its pixels already decoded.
    void decodesAsQtsReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QString>("carried");
        QTest::newRow("colour") << source("banner_sponsor.jpg") << QImage::Format_RGB32
                                << QStringLiteral(":/paradon/banner_sponsor.pixels");
        QTest::newRow("greyscale") << source("banner_gelistirici.jpg") << QImage::Format_Grayscale8
                                   << QStringLiteral(":/paradon/banner_gelistirici.pixels");
        QTest::newRow("colour, twice the size")
            << source("banner_sponsor@2x.jpg") << QImage::Format_RGB32
            << QStringLiteral(":/paradon/banner_sponsor@2x.pixels");
        QTest::newRow("greyscale, twice the size")
            << source("banner_gelistirici@2x.jpg") << QImage::Format_Grayscale8
            << QStringLiteral(":/paradon/banner_gelistirici@2x.pixels");
    }

    void decodesAsQtsReader()
    {
        QFETCH(QString, path);
        QFETCH(QImage::Format, format);
        QFETCH(QString, carried);
        const QImage decoded = pictures::decodeJpeg(contents(path));
        QImageReader reader(path, "jpeg");
        QImage expected = reader.read();
        QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));
        // Qt's reader takes "@2x" in the name for a device pixel ratio; the pixels are the point.
        expected.setDevicePixelRatio(1.0);
        // The reference is converted to the decoder's format so that the comparison matches pixels
        // in the same layout.
        expected = expected.convertToFormat(format);
        QCOMPARE(decoded.format(), format);
        QCOMPARE(decoded.size(), expected.size());
        QCOMPARE(decoded, expected);

        // What the program carries and draws: the same pixels. Those for 100 % are read in
        // place from its binary; those for larger scales are stored compressed.
        QResource resource(carried);
        QVERIFY(resource.isValid());
        // For an uncompressed resource, readDecoded must use the bytes in place: the image's
        // pixels start at the resource data plus 32, which is after the header. A compressed
        // resource has no directly usable bytes, and only the @2x pictures may be stored that way.
        if (resource.compressionAlgorithm() == QResource::NoCompression) {
            const QImage shown =
                pictures::readDecoded(QByteArrayView(resource.data(), resource.size()));
            QCOMPARE(shown, expected);
            QCOMPARE(shown.constBits(), resource.data() + 32);
        } else {
            QVERIFY(carried.contains(QLatin1String("@2x")));
        }
        // Reading through QFile yields a separate QByteArray, so this also covers pixels that do
        // not lie in the binary.
        const QByteArray read = contents(carried);
        QCOMPARE(pictures::readDecoded(read), expected);
    }

    // The picture the main window asks for, at 100 % and above it: the decoded banner, with the
    // twice-the-size one and its pixel ratio above 100 %.
    void readsTheBannerForTheScale()
    {
        // Above a device pixel ratio of 1, read returns the @2x picture at 594 x 44 with ratio 2.
        // Otherwise it returns 297 x 22 with ratio 1. A resource that does not exist yields a null
        // image.
        const QImage banner =
            pictures::read(QStringLiteral(":/paradon/banner_sponsor.pixels"), "pixels");
        const qreal ratio = qApp->devicePixelRatio();
        QCOMPARE(banner.size(), ratio > 1.0 ? QSize(594, 44) : QSize(297, 22));
        QCOMPARE(banner.devicePixelRatio(), ratio > 1.0 ? 2.0 : 1.0);
        QVERIFY(pictures::read(QStringLiteral(":/paradon/no_such.pixels"), "pixels").isNull());
    }

    // Rows whose start is not on a four-byte boundary (data handed over at an odd address) are
    // copied, not drawn from where they lie.
    void copiesUnalignedRows()
    {
        const QImage grey = pictures::decodeJpeg(contents(source("banner_gelistirici.jpg")));
        QVERIFY(!grey.isNull());
        const QByteArray stored = pictures::encodeDecoded(grey);
        // One leading byte moves the stored picture to an odd offset. readDecoded must then copy
        // the pixels, so its bits do not start at view + 32.
        QByteArray shifted(1, '\0');
        shifted += stored;
        const QByteArrayView view(shifted.constData() + 1, stored.size());
        const QImage read = pictures::readDecoded(view);
        QCOMPARE(read, grey);
        QVERIFY(read.constBits() != reinterpret_cast<const uchar*>(view.data()) + 32);
    }

    // Each row corrupts an otherwise valid stored picture, and every one must be refused.
    void refusesWhatIsNoDecodedPicture_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray stored = pictures::encodeDecoded(
            pictures::decodeJpeg(contents(source("banner_gelistirici.jpg"))));
        QVERIFY(!stored.isEmpty());
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("header alone") << stored.left(32);
        QTest::newRow("last row cut short") << stored.left(stored.size() - 1);
        // A single trailing byte is enough for refusal: the data's length must match exactly what
        // the header says.
        QTest::newRow("a byte too many") << stored + '\0';
        QTest::newRow("JPEG") << contents(source("banner_gelistirici.jpg"));
        // withField overwrites the 32-bit field at a byte offset in the machine's own byte order.
        // Offsets 8, 16, 20 and 24 are the header fields named by the rows that use them.
        const auto withField = [&stored](int offset, quint32 value) {
            QByteArray changed = stored;
            std::memcpy(changed.data() + offset, &value, sizeof value);
            return changed;
        };
        QTest::newRow("other byte order") << withField(8, 0x04030201);
        QTest::newRow("height past the data") << withField(16, 1000);
        QTest::newRow("rows narrower than the width") << withField(20, 200);
        QTest::newRow("unknown pixel format") << withField(24, 7);
    }

    void refusesWhatIsNoDecodedPicture()
    {
        QFETCH(QByteArray, data);
        // Refusal means a null image returned, not an abort, so a bad resource cannot end the
        // program.
        QVERIFY(pictures::readDecoded(data).isNull());
    }

    // Only the formats libjpeg gives are stored.
    void storesOnlyWhatItReads()
    {
        // ARGB32 is not a format the JPEG decoder gives, and a null image has no format at all, so
        // both yield an empty array.
        QVERIFY(pictures::encodeDecoded(QImage(4, 4, QImage::Format_ARGB32)).isEmpty());
        QVERIFY(pictures::encodeDecoded(QImage()).isEmpty());
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QFile png(QStringLiteral(":/paradon/logo.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QTest::newRow("PNG") << png.readAll();
        // Twenty bytes keep the JPEG's start but cut off everything needed to decode it.
        QTest::newRow("JPEG header alone") << contents(source("banner_sponsor.jpg")).left(20);
    }

    void refusesWhatIsNoPicture()
    {
        QFETCH(QByteArray, data);
        QVERIFY(pictures::decodeJpeg(data).isNull());
    }

    void decodesBmpAsQtsReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("icon, alpha")
            << QStringLiteral(":/paradon/paradon.bmp") << QImage::Format_ARGB32;
        QTest::newRow("icon, alpha, twice the size")
            << QStringLiteral(":/paradon/paradon@2x.bmp") << QImage::Format_ARGB32;
        // 18 and 15 pixels wide: rows padded to four bytes.
        QTest::newRow("glyph, padded rows")
            << QStringLiteral(":/paradon/hesapla.bmp") << QImage::Format_RGB32;
        QTest::newRow("glyph, padded rows, other width")
            << QStringLiteral(":/paradon/sifirla.bmp") << QImage::Format_RGB32;
        QTest::newRow("glyph, twice the size")
            << QStringLiteral(":/paradon/sifirla@2x.bmp") << QImage::Format_RGB32;
    }

    void decodesBmpAsQtsReader()
    {
        QFETCH(QString, path);
        QFETCH(QImage::Format, format);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage decoded = pictures::decodeBmp(file.readAll());
        QImageReader reader(path, "bmp");
        QImage expected = reader.read();
        QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));
        expected.setDevicePixelRatio(1.0);
        QCOMPARE(decoded.format(), format);
        // Qt's reader must report the same format, so the two images are compared like for like.
        QCOMPARE(expected.format(), format);
        QCOMPARE(decoded, expected);
    }

    void refusesWhatIsNoBmpItDecodes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QTest::newRow("JPEG") << contents(source("banner_sponsor.jpg"));
        QFile bmp(QStringLiteral(":/paradon/hesapla.bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        const QByteArray whole = bmp.readAll();
        QTest::newRow("rows cut short") << whole.left(whole.size() - 1);
        QByteArray runLength = whole;
        // In the standard BMP info header, offset 30 holds the compression field, and 1 there
        // marks run-length coding, which the decoder does not handle.
        runLength[30] = 1;
        QTest::newRow("compressed") << runLength;
        QByteArray huge = whole;
        // Offset 22 is the low byte of the little-endian height, so raising it asks for more rows
        // than the file holds.
        huge[22] = char(100);
        QTest::newRow("height past the data") << huge;
    }

    void refusesWhatIsNoBmpItDecodes()
    {
        QFETCH(QByteArray, data);
        QVERIFY(pictures::decodeBmp(data).isNull());
    }
};

// The macro supplies main for this test object. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
PARADON_WIDGET_TEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
