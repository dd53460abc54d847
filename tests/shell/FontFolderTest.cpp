// The fonts' folder in the user's cache: made once with a link to each font file and a copy of
// each font resource, registered with fontconfig with its bitmap faces accepted, left as it is
// at later starts, and refused (the caller then registers the fonts one by one) where the
// cache cannot be written.
#include "shell/look/FontFolder.h"

#include "ShellTestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace {

const QString kBitmapFace = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
const QString kResourceFace = QStringLiteral(":/paradon/tahoma.ttf");

// The families fontconfig has among its application fonts from files under `folder`.
QStringList registeredFamilies(const QString& folder)
{
    QStringList families;
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch &&
            QString::fromUtf8(reinterpret_cast<const char*>(file)).startsWith(folder + '/')) {
            families.append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
        }
    }
    return families;
}

} // namespace

class FontFolderTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_cacheFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cacheFolder->isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheFolder->path()));
    }

    void cleanup()
    {
        qunsetenv("XDG_CACHE_HOME");
        m_cacheFolder.reset();
    }

    void madeOnceAndRegistered()
    {
        if (!QFileInfo::exists(kBitmapFace)) {
            QSKIP("fonts-wine is not installed");
        }
        const QString parent = m_cacheFolder->path() + QStringLiteral("/paradon");
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/fonts-older")));
        QVERIFY(appearance::addFontFolder(QStringLiteral("fonts-a"), {kBitmapFace, kResourceFace}));

        // Another version's folder goes; nothing half made stays behind.
        const QStringList folders = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QVERIFY(folders.first().startsWith(QStringLiteral("fonts-a")));
        const QString folder = parent + QLatin1Char('/') + folders.first();
        QCOMPARE(QFileInfo(folder + QStringLiteral("/ms_sans_serif.ttf")).symLinkTarget(),
                 kBitmapFace);
        QFile copy(folder + QStringLiteral("/tahoma.ttf"));
        QFile resource(kResourceFace);
        QVERIFY(copy.open(QIODevice::ReadOnly) && resource.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), resource.readAll());
        // The bitmap face too, which Debian's rules reject in a folder of fonts.
        const QStringList families = registeredFamilies(folder);
        QVERIFY2(families.contains(QStringLiteral("MS Sans Serif")),
                 qPrintable(families.join(',')));
        QVERIFY2(families.contains(QStringLiteral("Tahoma")), qPrintable(families.join(',')));

        // A later start finds the folder as it left it: its time is what keeps fontconfig's
        // cache of it valid.
        const QDateTime made = QFileInfo(folder).lastModified();
        QTest::qWait(20);
        QVERIFY(appearance::addFontFolder(QStringLiteral("fonts-a"), {kBitmapFace, kResourceFace}));
        QCOMPARE(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        QCOMPARE(QFileInfo(folder).lastModified(), made);
    }

    // A linked font installed after the folder was made (fonts-wine installed later) gets a
    // folder of its own, which fontconfig reads afresh, instead of staying unseen behind the
    // first folder's cache.
    void followsTheLinkedFiles()
    {
        const QString parent = m_cacheFolder->path() + QStringLiteral("/paradon");
        const QString later = m_cacheFolder->path() + QStringLiteral("/later.ttf");
        QVERIFY(appearance::addFontFolder(QStringLiteral("fonts-c"), {later}));
        const QStringList before = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(before.size(), 1);
        QVERIFY(QDir(parent + QLatin1Char('/') + before.first()).isEmpty());

        QVERIFY(QFile::copy(kResourceFace, later));
        QVERIFY(appearance::addFontFolder(QStringLiteral("fonts-c"), {later}));
        const QStringList after = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(after.size(), 1);
        QVERIFY(after != before);
        QCOMPARE(QFileInfo(parent + QLatin1Char('/') + after.first() + QStringLiteral("/later.ttf"))
                     .symLinkTarget(),
                 later);
    }

    void refusedWhereTheCacheCannotBeWritten()
    {
        // A file where the cache folder should be.
        QFile blocker(m_cacheFolder->path() + QStringLiteral("/paradon"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!appearance::addFontFolder(QStringLiteral("fonts-b"), {kResourceFace}));
    }

private:
    std::unique_ptr<QTemporaryDir> m_cacheFolder;
};

PARADON_WIDGET_TEST_MAIN(FontFolderTest)
#include "FontFolderTest.moc"
