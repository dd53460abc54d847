// What every clipboard layer agrees on about a content it reads: which formats are content, and
// when a read counts as complete (an incomplete one must not be taken for an empty clipboard:
// the user's content would be "put back" as nothing).
#include "shell/transfer/ClipboardContent.h"

#include <QTest>

Q_DECLARE_METATYPE(ClipboardContent)
Q_DECLARE_METATYPE(clipboardcontent::ReadStop)

namespace {

ClipboardFormat format(const char* name, const QByteArray& data)
{
    return ClipboardFormat{QByteArray(name), QByteArray(name), 8, data};
}

} // namespace

class ClipboardContentTest : public QObject {
    Q_OBJECT

private slots:
    void readEndsCompleteOnlyWhenTheOwnerAnswered_data()
    {
        using clipboardcontent::ReadStop;
        QTest::addColumn<ClipboardContent>("answered");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<ReadStop>("stop");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<ClipboardContent>("content");
        const ClipboardContent text{format("text/plain", "abc")};
        QTest::newRow("every format answered") << text << 1 << true << ReadStop::Ended << true << text;
        QTest::newRow("one of two answered, the other refused")
            << text << 2 << true << ReadStop::Ended << true << text;
        QTest::newRow("an owner that offers nothing")
            << ClipboardContent{} << 0 << true << ReadStop::Ended << true << ClipboardContent{};
        QTest::newRow("asked, every one refused")
            << ClipboardContent{} << 2 << true << ReadStop::Ended << false << ClipboardContent{};
        QTest::newRow("the owner never said what it offers")
            << text << 1 << false << ReadStop::Silent << false << ClipboardContent{};
        QTest::newRow("answered empty and with targets: no content, but answered")
            << ClipboardContent{format("text/plain", {}), format("TARGETS", "x")} << 2 << true
            << ReadStop::Ended << true << ClipboardContent{};
        // Part of a content is no content: put back, it would lose the formats not read.
        QTest::newRow("one of two answered, the other still awaited")
            << text << 2 << true << ReadStop::Silent << false << ClipboardContent{};
        QTest::newRow("too large") << text << 2 << true << ReadStop::TooLarge << false
                                   << ClipboardContent{};
    }
    void readEndsCompleteOnlyWhenTheOwnerAnswered()
    {
        QFETCH(ClipboardContent, answered);
        QFETCH(int, asked);
        QFETCH(bool, listed);
        QFETCH(clipboardcontent::ReadStop, stop);
        QFETCH(bool, complete);
        QFETCH(ClipboardContent, content);
        const clipboardcontent::ReadEnd end =
            clipboardcontent::endOfRead(answered, std::size_t(asked), listed, stop);
        QCOMPARE(end.complete, complete);
        QVERIFY(end.content == content);
    }

    void aReadStopsTakingAtTheSavedContentsLimit()
    {
        using clipboardcontent::maxSavedBytes;
        const QByteArray chunk(1 << 20, 'x');
        QByteArray data(maxSavedBytes - chunk.size() - 1, 'y');
        // Up to the limit every byte is taken, in order.
        QVERIFY(clipboardcontent::appendRead(data, chunk.constData(), chunk.size()));
        QVERIFY(clipboardcontent::appendRead(data, "z", 1));
        QCOMPARE(data.size(), maxSavedBytes);
        QCOMPARE(data.back(), 'z');
        // Past it nothing is appended, and the reader is told so.
        QVERIFY(!clipboardcontent::appendRead(data, "z", 1));
        QCOMPARE(data.size(), maxSavedBytes);
    }
};

QTEST_GUILESS_MAIN(ClipboardContentTest)
#include "ClipboardContentTest.moc"
