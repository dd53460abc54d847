// The pictures as the program reads them: its own JPEG decoding gives the pixels Qt's JPEG
// reader gives (the windows at 100 % are compared pixel for pixel with what they were), and
// refuses what is no JPEG picture without ending the program.
#include "ShellTestMain.h"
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
};

PARADON_WIDGET_TEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
