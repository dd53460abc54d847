// What every clipboard layer promises the transfer's steps, held against each implementation
// that runs headless: the X11 layer (on Xvfb), the wlroots layer (on sway) and Qt's clipboard
// (on the offscreen platform). The layer is named by the first argument; where two layers of
// the same kind can run in one process (X11, wlroots: each has a connection of its own), one
// offers and the other reads, so that the content really crosses the display server.
//
//   clipboard_role_contract_tests x11|wlroots|qt [Qt Test options]
#include "TransferLayers.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(ClipboardContent)

namespace {

using namespace std::chrono_literals;

QString layerName;

std::unique_ptr<TransferDesktop> makeLayer()
{
    return transferlayers::make(layerName);
}

// Whether a second layer reads what the first serves through the display server.
bool readsAcross()
{
    return layerName != QLatin1String("qt");
}

// Larger than one X request (INCR) and than a pipe's buffer, so that serving takes many rounds.
QByteArray bigData()
{
    QByteArray data(600 * 1024 + 13, Qt::Uninitialized);
    QRandomGenerator generator(20261217);
    for (char& byte : data) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return data;
}

ClipboardFormat format(const char* name, const QByteArray& data)
{
    return ClipboardFormat{QByteArray(name), QByteArray(name), 8, data};
}

struct ReadResult {
    bool arrived = false;
    bool complete = false;
    ClipboardContent content;
};

ReadResult readFrom(ClipboardRole& layer, std::chrono::milliseconds budget = 2000ms)
{
    QSignalSpy read(&layer, &ClipboardRole::clipboardRead);
    layer.readClipboard(budget);
    ReadResult result;
    if (read.count() > 0 || read.wait(int(budget.count()) + 3000)) {
        result.arrived = true;
        result.content = read.first().at(0).value<ClipboardContent>();
        result.complete = read.first().at(1).toBool();
    }
    return result;
}

const ClipboardFormat* find(const ClipboardContent& content, const QByteArray& name)
{
    for (const ClipboardFormat& candidate : content) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// Reads until the content satisfies the check, for a few seconds: a layer on another connection
// learns of a new clipboard owner by an event of the display server (data control reports the
// selection to each client on its own time), so its first read may still see the earlier one.
ReadResult readUntil(ClipboardRole& layer,
                     const std::function<bool(const ClipboardContent&)>& check)
{
    ReadResult result;
    for (int round = 0; round < 30; ++round) {
        result = readFrom(layer);
        if (!result.arrived || (result.complete && check(result.content))) {
            return result;
        }
        QTest::qWait(100);
    }
    return result;
}

} // namespace

class ClipboardRoleContractTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offerMakesTheLayerTheOwner();
    void everyFormatIsReadBackByteForByte_data();
    void everyFormatIsReadBackByteForByte();
    void formatsWithoutBytesAreLeftOut();
    void emptyOfferEmptiesWhatTheLayerOwns();
    void anotherOwnerEndsOwnership();
    void readingReportsFromTheEventLoop();

private:
    // The layer the test offers with, and the one that reads what it serves (the same one
    // where the platform has a single clipboard connection).
    std::unique_ptr<TransferDesktop> m_owner;
    std::unique_ptr<TransferDesktop> m_reader;
    ClipboardRole& owner() { return m_owner->clipboard(); }
    ClipboardRole& reader() { return m_reader ? m_reader->clipboard() : m_owner->clipboard(); }
};

void ClipboardRoleContractTest::init()
{
    m_owner = makeLayer();
    QVERIFY2(m_owner != nullptr, "the layer cannot run here");
    if (readsAcross()) {
        m_reader = makeLayer();
        QVERIFY(m_reader != nullptr);
    }
}

void ClipboardRoleContractTest::cleanup()
{
    if (m_owner) {
        owner().offer({});
    }
    m_reader.reset();
    m_owner.reset();
}

void ClipboardRoleContractTest::offerMakesTheLayerTheOwner()
{
    QVERIFY(!owner().ownsClipboard() || owner().offer({}));
    QVERIFY(owner().offer({format("text/plain", "42")}));
    QVERIFY(owner().ownsClipboard());
}

void ClipboardRoleContractTest::everyFormatIsReadBackByteForByte_data()
{
    QTest::addColumn<ClipboardContent>("offered");
    QTest::newRow("one text") << ClipboardContent{format("text/plain", "1.234,5")};
    QTest::newRow("UTF-8 text and a MIME type with a charset")
        << ClipboardContent{format("text/plain;charset=utf-8", "ESKİ TL ₺"),
                            format("UTF8_STRING", "ESKİ TL ₺")};
    QByteArray zeros("\0\x01\xff\0", 4);
    QTest::newRow("binary bytes with zeros") << ClipboardContent{format("application/x-raw", zeros)};
    QTest::newRow("a large image beside a text")
        << ClipboardContent{format("image/png", bigData()), format("text/plain", "picture")};
}

void ClipboardRoleContractTest::everyFormatIsReadBackByteForByte()
{
    QFETCH(ClipboardContent, offered);
    QVERIFY(owner().offer(offered));
    const ReadResult read = readUntil(reader(), [&](const ClipboardContent& content) {
        return find(content, offered.front().name) != nullptr;
    });
    QVERIFY(read.arrived);
    QVERIFY(read.complete);
    for (const ClipboardFormat& expected : offered) {
        const ClipboardFormat* got = find(read.content, expected.name);
        QVERIFY2(got != nullptr, expected.name.constData());
        QCOMPARE(got->data.size(), expected.data.size());
        QVERIFY2(got->data == expected.data, expected.name.constData());
    }
    // Nothing invented: every format read is one that was offered (X11 owners add no content
    // formats of their own; the selection targets are left out).
    for (const ClipboardFormat& got : read.content) {
        QVERIFY2(find(offered, got.name) != nullptr, got.name.constData());
    }
}

void ClipboardRoleContractTest::formatsWithoutBytesAreLeftOut()
{
    QVERIFY(owner().offer({format("text/plain", "7"), format("application/x-empty", {})}));
    const ReadResult read = readUntil(reader(), [](const ClipboardContent& content) {
        return find(content, "text/plain") != nullptr;
    });
    QVERIFY(read.arrived);
    QVERIFY(read.complete);
    QVERIFY(find(read.content, "text/plain") != nullptr);
    QVERIFY(find(read.content, "application/x-empty") == nullptr);
}

void ClipboardRoleContractTest::emptyOfferEmptiesWhatTheLayerOwns()
{
    QVERIFY(owner().offer({format("text/plain", "9")}));
    QVERIFY(owner().offer({}));
    QVERIFY(!owner().ownsClipboard());
    const ReadResult read =
        readUntil(reader(), [](const ClipboardContent& content) { return content.empty(); });
    QVERIFY(read.arrived);
    QVERIFY(read.complete);
    QVERIFY(read.content.empty());
}

void ClipboardRoleContractTest::anotherOwnerEndsOwnership()
{
    if (!readsAcross()) {
        QSKIP("one clipboard connection in this process: no other owner to play");
    }
    QVERIFY(owner().offer({format("text/plain", "old")}));
    // The other owner's offer comes after this one: two connections' requests reach the display
    // server in either order, so the second waits until the first is the clipboard's.
    const ReadResult first = readUntil(reader(), [](const ClipboardContent& content) {
        const ClipboardFormat* text = find(content, "text/plain");
        return text != nullptr && text->data == "old";
    });
    QVERIFY(first.complete);
    QVERIFY(m_reader->clipboard().offer({format("text/plain", "newer")}));
    // The loss reaches the first owner as an event of the display server.
    QTRY_VERIFY_WITH_TIMEOUT(!owner().ownsClipboard(), 3000);
    const ReadResult read = readUntil(owner(), [](const ClipboardContent& content) {
        return find(content, "text/plain") != nullptr;
    });
    QVERIFY(read.complete);
    const ClipboardFormat* text = find(read.content, "text/plain");
    QVERIFY(text != nullptr);
    QCOMPARE(text->data, QByteArray("newer"));
}

void ClipboardRoleContractTest::readingReportsFromTheEventLoop()
{
    // The steps connect to clipboardRead after asking: a report inside the call would be lost.
    QVERIFY(owner().offer({format("text/plain", "5")}));
    QSignalSpy read(&reader(), &ClipboardRole::clipboardRead);
    reader().readClipboard(2000ms);
    QCOMPARE(read.count(), 0);
    QVERIFY(read.wait(5000));
}

int main(int argc, char** argv)
{
    if (argc < 2 || std::strchr("xwq", argv[1][0]) == nullptr) {
        std::fprintf(stderr, "usage: %s x11|wlroots|qt [Qt Test options]\n", argv[0]);
        return 2;
    }
    layerName = QString::fromLatin1(argv[1]);
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    int restCount = int(rest.size());
    qRegisterMetaType<ClipboardContent>();
    QGuiApplication app(restCount, rest.data());
    ClipboardRoleContractTest test;
    return QTest::qExec(&test, restCount, rest.data());
}

#include "ClipboardRoleContractTest.moc"
