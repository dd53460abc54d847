// The pictures as the program reads them: its own JPEG and BMP decoding gives the pixels Qt's
// readers give (the windows at 100 % are compared pixel for pixel with what they were), and
// refuses what is no such picture without ending the program.
#include "ShellTestMain.h"
#include "shell/look/BmpImage.h"
#include "shell/look/JpegImage.h"

#include <QFile>
#include <QImageReader>
#include <QTest>

class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    void decodesAsQtsReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("colour") << QStringLiteral(":/paradon/banner_sponsor.jpg")
                                << QImage::Format_RGB32;
        QTest::newRow("greyscale")
            << QStringLiteral(":/paradon/banner_gelistirici.jpg") << QImage::Format_Grayscale8;
        QTest::newRow("colour, twice the size")
            << QStringLiteral(":/paradon/banner_sponsor@2x.jpg") << QImage::Format_RGB32;
        QTest::newRow("greyscale, twice the size")
            << QStringLiteral(":/paradon/banner_gelistirici@2x.jpg") << QImage::Format_Grayscale8;
    }

    void decodesAsQtsReader()
    {
        QFETCH(QString, path);
        QFETCH(QImage::Format, format);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage decoded = pictures::decodeJpeg(file.readAll());
        QImageReader reader(path, "jpeg");
        QImage expected = reader.read();
        QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));
        // Qt's reader takes "@2x" in the name for a device pixel ratio; the pixels are the point.
        expected.setDevicePixelRatio(1.0);
        QCOMPARE(decoded.format(), format);
        QCOMPARE(decoded.size(), expected.size());
        QCOMPARE(decoded, expected.convertToFormat(format));
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QFile png(QStringLiteral(":/paradon/logo.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QTest::newRow("PNG") << png.readAll();
        QFile jpeg(QStringLiteral(":/paradon/banner_sponsor.jpg"));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        QTest::newRow("JPEG header alone") << jpeg.read(20);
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
        QCOMPARE(expected.format(), format);
        QCOMPARE(decoded, expected);
    }

    void refusesWhatIsNoBmpItDecodes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QFile jpeg(QStringLiteral(":/paradon/banner_sponsor.jpg"));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        QTest::newRow("JPEG") << jpeg.readAll();
        QFile bmp(QStringLiteral(":/paradon/hesapla.bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        const QByteArray whole = bmp.readAll();
        QTest::newRow("rows cut short") << whole.left(whole.size() - 1);
        QByteArray runLength = whole;
        runLength[30] = 1;
        QTest::newRow("compressed") << runLength;
        QByteArray huge = whole;
        huge[22] = char(100);
        QTest::newRow("height past the data") << huge;
    }

    void refusesWhatIsNoBmpItDecodes()
    {
        QFETCH(QByteArray, data);
        QVERIFY(pictures::decodeBmp(data).isNull());
    }
};

PARADON_WIDGET_TEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
