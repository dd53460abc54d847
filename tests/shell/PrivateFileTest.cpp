// Files of the user's own in the configuration folder: what is planted at the path (a link to
// another file, a huge file, a file of another user or one others may write, a FIFO) is neither
// read nor written through, and is removed so that a fresh file takes its place.
#include "shell/desktop/PrivateFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using privatefile::ReadStatus;

namespace {

// The largest size readPrivateFile is asked to accept here: the table expects exactly 4096 bytes
// to be read and 4097 bytes to be refused and removed.
constexpr qint64 kLimit = 4096;

// Sets the mode with chmod after writing, so the exact mode applies and is not narrowed by the
// process umask; returns false on an open failure, a short write or a chmod failure.
bool writeWithMode(const QString& path, const QByteArray& content, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Uses lstat, so a symbolic link counts as present even when its target is missing, and no link is
// followed to its target.
bool entryExists(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Returns a marker text when the file cannot be opened, so a comparison with the expected content
// fails instead of matching an empty read.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class PrivateFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void reads_data();
    void reads();
    void hugeFileIsRefusedWithoutReadingIt();
    void linkIsNeitherReadNorWrittenThrough();
    void writeMakesAFileForTheUserAlone();
    void removeTakesTheLinkNotItsTarget();

private:
    // The path under test lies in the config folder made by init.
    QString path() const { return m_dir->filePath(QStringLiteral("config/token")); }
    QString victim() const { return m_dir->filePath(QStringLiteral("victim")); }
    // Replaced in each init, so each test function and each data row starts in a fresh temporary
    // folder, and the previous folder is removed when its owner is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PrivateFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("config")));
    // The victim keeps mode 0644 and known content; the tests compare it afterwards to show that
    // no read, write or removal went through a link.
    QVERIFY(writeWithMode(victim(), "the victim's own content\n", 0644));
}

// What reads() puts at the path before reading; Nothing leaves the config folder empty.
enum class Plant { Nothing, File, Link, Fifo, Folder, OtherOwner };

void PrivateFileTest::reads_data()
{
    QTest::addColumn<int>("plant");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("remains");

    // The enums are converted to int so the values match the int columns declared above.
    const auto row = [](const char* name, Plant plant, const char* content, int mode,
                        ReadStatus status, const char* read, bool remains) {
        QTest::newRow(name) << int(plant) << QByteArray(content) << mode << int(status)
                            << QByteArray(read) << remains;
    };
    row("nothing there", Plant::Nothing, "", 0600, ReadStatus::Missing, "", false);
    row("the user's own file", Plant::File, "token-1\n", 0600, ReadStatus::Read, "token-1\n", true);
    row("readable by others", Plant::File, "token-1", 0644, ReadStatus::Read, "token-1", true);
    row("empty", Plant::File, "", 0600, ReadStatus::Read, "", true);
    row("just at the limit", Plant::File, QByteArray(kLimit, 'a').constData(), 0600,
        ReadStatus::Read, QByteArray(kLimit, 'a').constData(), true);
    row("one byte past the limit", Plant::File, QByteArray(kLimit + 1, 'a').constData(), 0600,
        ReadStatus::Refused, "", false);
    row("writable by the group", Plant::File, "planted", 0620, ReadStatus::Refused, "", false);
    row("writable by others", Plant::File, "planted", 0602, ReadStatus::Refused, "", false);
    row("a link to another file", Plant::Link, "", 0600, ReadStatus::Refused, "", false);
    row("a FIFO", Plant::Fifo, "", 0600, ReadStatus::Refused, "", false);
    // A folder is refused but left in place, unlike the other refused plants, which the table
    // expects to be removed.
    row("a folder", Plant::Folder, "", 0700, ReadStatus::Refused, "", true);
    row("another user's file", Plant::OtherOwner, "planted", 0600, ReadStatus::Refused, "", false);
}

void PrivateFileTest::reads()
{
    QFETCH(int, plant);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, read);
    QFETCH(bool, remains);
    const QByteArray name = QFile::encodeName(path());
    switch (Plant(plant)) {
    case Plant::Nothing:
        break;
    case Plant::File:
        QVERIFY(writeWithMode(path(), content, mode_t(mode)));
        break;
    case Plant::Link:
        QVERIFY(QFile::link(victim(), path()));
        break;
    case Plant::Fifo:
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        break;
    case Plant::Folder:
        QCOMPARE(::mkdir(name.constData(), 0700), 0);
        break;
    case Plant::OtherOwner:
        // Only root may chown a file to another owner, so this row is skipped rather than failed
        // when the test runs without root.
        if (::geteuid() != 0) {
            QSKIP("making a file of another user needs root");
        }
        QVERIFY(writeWithMode(path(), content, mode_t(mode)));
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        break;
    }
    const privatefile::ReadResult result = privatefile::readPrivateFile(path(), kLimit);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.content, read);
    // Tells whether anything, a link included, is left at the path after the read.
    QCOMPARE(entryExists(path()), remains);
    // Every row, the link row included, must leave the victim's bytes unchanged.
    QCOMPARE(contentOf(victim()), QByteArray("the victim's own content\n"));
}

void PrivateFileTest::hugeFileIsRefusedWithoutReadingIt()
{
    // 200 MB, sparse: reading it whole would take time and memory the check must not spend.
    const QByteArray name = QFile::encodeName(path());
    // ftruncate extends the empty file to 200 MB without writing any data, so the file is large in
    // size but cheap to create.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, 200LL * 1024 * 1024), 0);
    ::close(fd);
    QElapsedTimer timer;
    timer.start();
    const privatefile::ReadResult result = privatefile::readPrivateFile(path(), kLimit);
    // The 100 ms bound only holds if the file is refused from its size alone; on failure the
    // elapsed time is printed.
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.status, ReadStatus::Refused);
    QVERIFY(result.content.isEmpty());
    QVERIFY(!entryExists(path()));
}

void PrivateFileTest::linkIsNeitherReadNorWrittenThrough()
{
    QVERIFY(QFile::link(victim(), path()));
    // Writing at the link's path must succeed by replacing the link rather than by following it.
    QVERIFY(privatefile::writePrivateFile(path(), "token-2"));
    // The link was replaced by a file of its own; its target kept its content and its mode.
    QCOMPARE(contentOf(victim()), QByteArray("the victim's own content\n"));
    // The victim must still be readable by others, showing that no permission change reached the
    // target.
    QCOMPARE(QFileInfo(victim()).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    QVERIFY(!QFileInfo(path()).isSymLink());
    QCOMPARE(privatefile::readPrivateFile(path(), kLimit).content, QByteArray("token-2"));
}

void PrivateFileTest::writeMakesAFileForTheUserAlone()
{
    // The folders new and new/folder do not exist yet, so the write is expected to create them.
    QVERIFY(privatefile::writePrivateFile(m_dir->filePath(QStringLiteral("new/folder/token")),
                                          "token-3"));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(m_dir->filePath(QStringLiteral("new/folder/token")))
                         .constData(),
                     &status),
             0);
    // Masking with 07777 drops the file-type bits from st_mode, so only the permission bits are
    // compared with 0600.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    // Replacing leaves no temporary file beside it.
    QVERIFY(privatefile::writePrivateFile(path(), "a"));
    QVERIFY(privatefile::writePrivateFile(path(), "b"));
    // QDir::Hidden includes dot files, so a hidden temporary file left by either replacement would
    // appear in the list.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("token")});
    QCOMPARE(privatefile::readPrivateFile(path(), kLimit).content, QByteArray("b"));
}

void PrivateFileTest::removeTakesTheLinkNotItsTarget()
{
    QVERIFY(QFile::link(victim(), path()));
    QVERIFY(privatefile::removePrivateFile(path()));
    QVERIFY(!entryExists(path()));
    QCOMPARE(contentOf(victim()), QByteArray("the victim's own content\n"));
    // A second remove, with nothing left at the path, must still return true.
    QVERIFY(privatefile::removePrivateFile(path())); // nothing there is no failure
}

QTEST_GUILESS_MAIN(PrivateFileTest)
#include "PrivateFileTest.moc"
