// The child that keeps the clipboard after exit starts with nothing of the program's: its
// standard streams on /dev/null and every other inherited descriptor closed, however high its
// number, so that a caller reading the program's output sees the end when the program exits.
#include "shell/transfer/ClipboardKeeper.h"

#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isDevNull(int fd)
{
    struct stat null {};
    struct stat stream {};
    return ::stat("/dev/null", &null) == 0 && ::fstat(fd, &stream) == 0 &&
           S_ISCHR(stream.st_mode) && stream.st_rdev == null.st_rdev;
}

const ClipboardContent someContent{{"text/plain", "text/plain", 8, "abc"}};

} // namespace

class ClipboardKeeperTest : public QObject {
    Q_OBJECT

private slots:
    void childStartsWithStandardStreamsOnDevNull()
    {
        const bool clean = ClipboardKeeper::keepInChild(
            someContent, [](const ClipboardContent&, const std::function<void(bool)>& ready) {
                ready(isDevNull(0) && isDevNull(1) && isDevNull(2));
            });
        QVERIFY2(clean, "the child's stdin, stdout or stderr is not /dev/null");
    }

    // The write end of a pipe held by the program at a low and at a high number (beyond 1024):
    // once the program's own copies are closed, the reader sees the end while the child still
    // runs.
    void pipeEndsWhileChildServes_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("low") << 7;
        QTest::newRow("above 1024") << 1500;
        QTest::newRow("standard output") << 1;
    }
    void pipeEndsWhileChildServes()
    {
        QFETCH(int, number);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        if (rlim_t(number) >= limit.rlim_cur) {
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (rlim_t(number) >= limit.rlim_cur) {
            QSKIP("the descriptor limit is too low for this number");
        }
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        const int saved = number == 1 ? ::dup(1) : -1;
        QVERIFY(::dup2(ends[1], number) == number);
        ::close(ends[1]);

        // The child holds on for a while after owning the clipboard, as a keeper does.
        const bool kept = ClipboardKeeper::keepInChild(
            someContent, [](const ClipboardContent&, const std::function<void(bool)>& ready) {
                ready(true);
                ::sleep(3);
            });
        if (number == 1) {
            ::dup2(saved, 1);
            ::close(saved);
        } else {
            ::close(number);
        }
        QVERIFY(kept);
        pollfd wait{ends[0], POLLIN, 0};
        QCOMPARE(::poll(&wait, 1, 1000), 1);
        char byte = 0;
        QCOMPARE(::read(ends[0], &byte, 1), ssize_t(0));
        ::close(ends[0]);
    }
};

QTEST_GUILESS_MAIN(ClipboardKeeperTest)
#include "ClipboardKeeperTest.moc"
