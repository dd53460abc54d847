// What every clipboard layer agrees on about a content it reads: which formats are content, and
// when a read counts as complete (an incomplete one must not be taken for an empty clipboard:
// the user's content would be "put back" as nothing).
#include "shell/transfer/ClipboardContent.h"

#include <QTest>

Q_DECLARE_METATYPE(ClipboardContent)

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
        QTest::addColumn<ClipboardContent>("answered");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<ClipboardContent>("content");
        const ClipboardContent text{format("text/plain", "abc")};
        QTest::newRow("every format answered") << text << 1 << true << true << text;
        QTest::newRow("one of two answered") << text << 2 << true << true << text;
        QTest::newRow("an owner that offers nothing") << ClipboardContent{} << 0 << true << true
                                                      << ClipboardContent{};
        QTest::newRow("asked, none answered") << ClipboardContent{} << 2 << true << false
                                              << ClipboardContent{};
        QTest::newRow("the owner never said what it offers")
            << text << 1 << false << false << ClipboardContent{};
        QTest::newRow("answered empty and with targets: no content, but answered")
            << ClipboardContent{format("text/plain", {}), format("TARGETS", "x")} << 2 << true
            << true << ClipboardContent{};
    }
    void readEndsCompleteOnlyWhenTheOwnerAnswered()
    {
        QFETCH(ClipboardContent, answered);
        QFETCH(int, asked);
        QFETCH(bool, listed);
        QFETCH(bool, complete);
        QFETCH(ClipboardContent, content);
        const clipboardcontent::ReadEnd end =
            clipboardcontent::endOfRead(answered, std::size_t(asked), listed);
        QCOMPARE(end.complete, complete);
        QVERIFY(end.content == content);
    }
};

QTEST_GUILESS_MAIN(ClipboardContentTest)
#include "ClipboardContentTest.moc"
