// The F2 transfer against a keystroke layer that records its calls, on Qt's offscreen platform,
// whose clipboard lives in the process.
#include "shell/transfer/ClipboardTransfer.h"

#include "RecordingKeystrokeSender.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr KeystrokeSender::WindowId earlierWindow = 0x00600007; // the program the user left
constexpr KeystrokeSender::WindowId earlierHelper = 0x0060001c; // its clipboard requestor
constexpr KeystrokeSender::WindowId managerWindow = 0x00a00003; // a clipboard manager
constexpr KeystrokeSender::WindowId ownWindow = RecordingKeystrokeSender::ownClient | 0x2a;

// Logs when it is hidden or shown, into the log that the keystroke layer writes too.
class LoggingWindow : public QWidget {
public:
    // The log is the same list the recording keystroke layer writes, so hide and show appear in
    // their true order among its calls. The list must outlive the window.
    explicit LoggingWindow(QStringList& log) : m_log(log) {}

protected:
    void hideEvent(QHideEvent* event) override
    {
        m_log << QStringLiteral("hide");
        QWidget::hideEvent(event);
    }
    void showEvent(QShowEvent* event) override
    {
        m_log << QStringLiteral("show");
        QWidget::showEvent(event);
    }

private:
    QStringList& m_log;
};

// The caller passes the returned object to setMimeData, and the clipboard takes it over.
QMimeData* textContent(const QString& text)
{
    auto* content = new QMimeData;
    content->setText(text);
    return content;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Each test starts from init: "abc" on the clipboard, the window shown, and a transfer that has
// noted earlierWindow as the window the user left.
class ClipboardTransferTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stepsRunInOrderWithTheNumberOnTheClipboard();
    void numberOffersUtf8TextAndThePasswordManagerHint();
    void everyFormatComesBack_data();
    void everyFormatComesBack();
    void emptyClipboardIsEmptyAgain();
    void restoreWaitsForTheReceiversRead();
    void requestsOfOtherProgramsDoNotCount();
    void everyRequestOfTheReceiverExtendsTheQuietSpell();
    void receiverThatNeverReadsIsBoundedByTheLimit();
    void keysGoOutAfterTheModifierWaitEvenWhenItTimesOut();
    void earlierWindowIsTheLastActiveForeignWindow();
    void withoutAnEarlierWindowNoActivationButKeys();
    void failedActivationStillTypesTheKeys();
    void withoutKeystrokesTheNumberStaysAndTheWindowSaysSo();
    void failedKeystrokesShowTheWindowAgainWithAMessage();
    void clipboardTakenBeforeTheKeysIsNotPasted();
    void newerContentIsNotOverwritten();
    void numberTakenOverByAClipboardManagerIsReplaced();
    void secondTransferWhileWaitingSavesTheUsersContent();
    void destructionWhileWaitingPutsTheContentBack();
    void destructionAfterANewerCopyLeavesIt();

private:
    void makeTransfer();
    void answerWithRead(KeystrokeSender::WindowId requestor = earlierHelper);

    QStringList m_log;
    std::unique_ptr<RecordingKeystrokeSender> m_keys;
    std::unique_ptr<LoggingWindow> m_window;
    std::unique_ptr<ClipboardTransfer> m_transfer;
};

// The order matters. The transfer is made while earlierWindow is active, then the active window
// moves to ownWindow and the change is noted. The log is cleared last, so tests see only the
// transfer's own steps.
void ClipboardTransferTest::init()
{
    m_log.clear();
    m_keys = std::make_unique<RecordingKeystrokeSender>(m_log);
    m_keys->active = earlierWindow;
    m_window = std::make_unique<LoggingWindow>(m_log);
    m_window->show();
    QGuiApplication::clipboard()->setMimeData(textContent(QStringLiteral("abc")));
    makeTransfer();
    // The user switched from the earlier program to Paradon.
    m_keys->active = ownWindow;
    m_transfer->noteActiveWindowChanged();
    m_log.clear();
}

// The transfer is destroyed first, while the keystroke layer and window it uses still exist. Its
// destruction may put content back, so the clipboard is cleared after it for the next test.
void ClipboardTransferTest::cleanup()
{
    m_transfer.reset();
    m_window.reset();
    m_keys.reset();
    QGuiApplication::clipboard()->clear();
}

void ClipboardTransferTest::makeTransfer()
{
    m_transfer = std::make_unique<ClipboardTransfer>(*m_keys);
    m_transfer->setTiming({200ms, 100ms, 300ms, 30ms});
}

void ClipboardTransferTest::answerWithRead(KeystrokeSender::WindowId requestor)
{
    // The spy is made before the request is noted, so a restored signal sent at any point after
    // that is caught; the wait allows up to 1 s.
    QSignalSpy restored(m_transfer.get(), &ClipboardTransfer::restored);
    m_transfer->noteClipboardRequest(requestor);
    QVERIFY(restored.wait(1000));
}

void ClipboardTransferTest::stepsRunInOrderWithTheNumberOnTheClipboard()
{
    QString atKeys;
    // The hook runs at the moment of the paste, so atKeys holds what the receiver would find on
    // the clipboard then.
    m_keys->whilePasting = [&] { atKeys = clipboardText(); };

    m_transfer->transfer(m_window.get(), QStringLiteral("1234567,89"));

    QCOMPARE(m_log,
             (QStringList{"hide", "wait for modifiers",
                          QStringLiteral("activate %1").arg(earlierWindow, 0, 16), "paste"}));
    QCOMPARE(atKeys, QStringLiteral("1234567,89"));
    QVERIFY(m_transfer->isWaitingForReceiver());
    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    // The window stays hidden after a successful transfer; only the clipboard is restored.
    QVERIFY(m_window->isHidden());
}

void ClipboardTransferTest::numberOffersUtf8TextAndThePasswordManagerHint()
{
    QStringList formats;
    QByteArray utf8;
    QByteArray hint;
    // Reads the formats while the number is on the clipboard, before any restore can replace it.
    m_keys->whilePasting = [&] {
        const QMimeData* content = QGuiApplication::clipboard()->mimeData();
        formats = content->formats();
        utf8 = content->data(QStringLiteral("text/plain;charset=utf-8"));
        hint = content->data(QStringLiteral("x-kde-passwordManagerHint"));
    };

    m_transfer->transfer(m_window.get(), QStringLiteral("2500000"));

    QVERIFY(formats.contains(QStringLiteral("text/plain")));
    QCOMPARE(utf8, QByteArrayLiteral("2500000"));
    QCOMPARE(hint, QByteArrayLiteral("secret"));
}

void ClipboardTransferTest::everyFormatComesBack_data()
{
    // Each row lists formats and their values in the same order; expected is the set of formats
    // that must come back.
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<QStringList>("expected");

    // Binary data that must come back byte for byte like the text formats.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    QTest::newRow("plain text") << QStringList{"text/plain"} << QList<QByteArray>{"abc"}
                                << QStringList{"text/plain"};
    QTest::newRow("rich text") << QStringList{"text/plain", "text/html"}
                               << QList<QByteArray>{"abc", "<b>abc</b>"}
                               << QStringList{"text/plain", "text/html"};
    QTest::newRow("image") << QStringList{"image/png"} << QList<QByteArray>{png}
                           << QStringList{"image/png"};
    QTest::newRow("file list") << QStringList{"text/uri-list", "x-special/gnome-copied-files"}
                               << QList<QByteArray>{"file:///tmp/a\r\n", "copy\nfile:///tmp/a"}
                               << QStringList{"text/uri-list", "x-special/gnome-copied-files"};
    // TARGETS and MULTIPLE, although set as data here, are not taken as content and are not put
    // back.
    QTest::newRow("X atoms are no content")
        << QStringList{"text/plain", "TARGETS", "MULTIPLE"} << QList<QByteArray>{"abc", "x", "y"}
        << QStringList{"text/plain"};
    // A format whose value is empty is left out of what comes back.
    QTest::newRow("formats without data are left out")
        << QStringList{"text/plain", "image/ppm"} << QList<QByteArray>{"abc", ""}
        << QStringList{"text/plain"};
}

void ClipboardTransferTest::everyFormatComesBack()
{
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, values);
    QFETCH(QStringList, expected);
    // setMimeData below hands this object over to the clipboard.
    auto* before = new QMimeData;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        before->setData(formats[i], values[i]);
    }
    QGuiApplication::clipboard()->setMimeData(before);

    m_transfer->transfer(m_window.get(), QStringLiteral("5"));
    answerWithRead();

    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    QStringList restored = after->formats();
    // Both lists are sorted because only the set of formats is compared, not their order.
    restored.sort();
    QStringList wanted = expected;
    wanted.sort();
    QCOMPARE(restored, wanted);
    for (const QString& format : expected) {
        // Each value is looked up by the format's position in the row's input lists.
        QCOMPARE(after->data(format), values[formats.indexOf(format)]);
    }
}

void ClipboardTransferTest::emptyClipboardIsEmptyAgain()
{
    QGuiApplication::clipboard()->clear();

    m_transfer->transfer(m_window.get(), QStringLiteral("5"));
    answerWithRead();

    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    // A cleared clipboard on this platform may give either no data object or one with no formats,
    // so both are accepted.
    QVERIFY(after == nullptr || after->formats().isEmpty());
    QCOMPARE(clipboardText(), QString());
}

void ClipboardTransferTest::restoreWaitsForTheReceiversRead()
{
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // The event loop runs on, and the number stays while the receiver has not read it.
    QTest::qWait(100);
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    QElapsedTimer sinceRead;
    sinceRead.start();
    answerWithRead();
    // Even after the receiver's read, the restore comes at least 25 ms later, after a quiet spell.
    QVERIFY(sinceRead.elapsed() >= 25);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::requestsOfOtherProgramsDoNotCount()
{
    QSignalSpy restored(m_transfer.get(), &ClipboardTransfer::restored);
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // Requests from a clipboard manager and from the program's own window do not count as the
    // receiver's read.
    m_transfer->noteClipboardRequest(managerWindow);
    m_transfer->noteClipboardRequest(ownWindow);
    QTest::qWait(100);
    QCOMPARE(restored.count(), 0);
    QCOMPARE(clipboardText(), QStringLiteral("42"));

    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::everyRequestOfTheReceiverExtendsTheQuietSpell()
{
    QSignalSpy restored(m_transfer.get(), &ClipboardTransfer::restored);
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // A receiver that asks again within the quiet spell (GTK asks for a second target when the
    // first is refused) still finds the number.
    for (int i = 0; i < 5; ++i) {
        m_transfer->noteClipboardRequest(earlierHelper);
        QTest::qWait(15);
        QCOMPARE(restored.count(), 0);
        QCOMPARE(clipboardText(), QStringLiteral("42"));
    }
    QVERIFY(restored.wait(1000));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::receiverThatNeverReadsIsBoundedByTheLimit()
{
    QSignalSpy restored(m_transfer.get(), &ClipboardTransfer::restored);
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // After 200 ms without a read nothing has been restored yet; the restore then comes within 2
    // s.
    QTest::qWait(200);
    QCOMPARE(restored.count(), 0);
    QVERIFY(restored.wait(2000));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void ClipboardTransferTest::keysGoOutAfterTheModifierWaitEvenWhenItTimesOut()
{
    // Makes the modifier wait time out. The log must still show hide, then the wait, then the
    // paste.
    m_keys->modifiersReleased = false;

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    QVERIFY(m_log.indexOf("wait for modifiers") > m_log.indexOf("hide"));
    QVERIFY(m_log.indexOf("wait for modifiers") < m_log.indexOf("paste"));
    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::earlierWindowIsTheLastActiveForeignWindow()
{
    constexpr KeystrokeSender::WindowId otherProgram = 0x00800011;
    // The last window counts as the earlier one. Tracing the sequence: otherProgram, then
    // earlierWindow replace it, while ownWindow, ownWindow + 1 and 0 do not, so earlierWindow
    // remains.
    for (KeystrokeSender::WindowId active :
         {otherProgram, ownWindow, KeystrokeSender::WindowId{0}, earlierWindow, ownWindow,
          ownWindow + 1, KeystrokeSender::WindowId{0}}) {
        m_keys->active = active;
        m_transfer->noteActiveWindowChanged();
    }
    QCOMPARE(m_transfer->previousWindow(), earlierWindow);

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));
    QVERIFY(m_log.contains(QStringLiteral("activate %1").arg(earlierWindow, 0, 16)));
}

void ClipboardTransferTest::withoutAnEarlierWindowNoActivationButKeys()
{
    // Paradon was started with no other window active, and no other one was active since.
    m_keys->active = 0;
    // Makes a new transfer while no window is active, so it knows no earlier window.
    makeTransfer();
    m_keys->active = ownWindow;
    m_transfer->noteActiveWindowChanged();
    m_log.clear();
    QString atKeys;
    m_keys->whilePasting = [&] { atKeys = clipboardText(); };

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    QCOMPARE(m_log, (QStringList{"hide", "wait for modifiers", "paste"}));
    QCOMPARE(atKeys, QStringLiteral("42"));
    // With no receiver known, any other program's request counts as the read.
    answerWithRead(managerWindow);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::failedActivationStillTypesTheKeys()
{
    // Both activation failure and a zero active window; the keys are typed anyway, with paste as
    // the last step.
    m_keys->activationSucceeds = false;
    m_keys->active = 0;

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    QCOMPARE(m_log.last(), QStringLiteral("paste"));
    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::withoutKeystrokesTheNumberStaysAndTheWindowSaysSo()
{
    // Without keystrokes nothing is logged and the window is never hidden. One message names
    // Ctrl+V, and the number stays on the clipboard with no wait for a receiver.
    m_keys->available = false;
    QSignalSpy message(m_transfer.get(), &ClipboardTransfer::messageForUser);

    m_transfer->transfer(m_window.get(), QStringLiteral("1234567,89"));

    QCOMPARE(m_log, QStringList{});
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    QVERIFY(message.first().first().toString().contains(QStringLiteral("Ctrl+V")));
    QCOMPARE(clipboardText(), QStringLiteral("1234567,89"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void ClipboardTransferTest::failedKeystrokesShowTheWindowAgainWithAMessage()
{
    // After a failed paste the window is shown again, the number stays, and no wait for a receiver
    // begins.
    m_keys->pasteSucceeds = false;
    QSignalSpy message(m_transfer.get(), &ClipboardTransfer::messageForUser);

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    QCOMPARE(m_log.last(), QStringLiteral("show"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void ClipboardTransferTest::clipboardTakenBeforeTheKeysIsNotPasted()
{
    // Another program copies something while the user still holds Shift.
    m_keys->whileWaitingForModifiers = [] {
        QGuiApplication::clipboard()->setMimeData(textContent(QStringLiteral("other")));
    };

    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    QVERIFY(!m_log.contains(QStringLiteral("paste")));
    QVERIFY(!m_transfer->isWaitingForReceiver());
    QCOMPARE(clipboardText(), QStringLiteral("other"));
}

void ClipboardTransferTest::newerContentIsNotOverwritten()
{
    QSignalSpy restored(m_transfer.get(), &ClipboardTransfer::restored);
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // The user copies something in another program before the wait is over.
    QGuiApplication::clipboard()->setMimeData(textContent(QStringLiteral("newer")));
    QVERIFY(restored.wait(2000));

    QCOMPARE(clipboardText(), QStringLiteral("newer"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void ClipboardTransferTest::numberTakenOverByAClipboardManagerIsReplaced()
{
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));

    // A manager that keeps every content alive offers the same number as its own.
    QGuiApplication::clipboard()->setMimeData(textContent(QStringLiteral("42")));
    answerWithRead();

    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::secondTransferWhileWaitingSavesTheUsersContent()
{
    m_transfer->transfer(m_window.get(), QStringLiteral("1"));
    // The second transfer runs while the first still waits. It must keep the user's "abc" as the
    // content to restore, not the first number.
    m_window->show(); // from the tray, before the first receiver has read
    m_transfer->transfer(m_window.get(), QStringLiteral("2"));
    QCOMPARE(clipboardText(), QStringLiteral("2"));

    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::destructionWhileWaitingPutsTheContentBack()
{
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));
    QCOMPARE(clipboardText(), QStringLiteral("42"));

    // Destroying the transfer while it waits restores the content at once, with no event loop run.
    m_transfer.reset();

    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void ClipboardTransferTest::destructionAfterANewerCopyLeavesIt()
{
    m_transfer->transfer(m_window.get(), QStringLiteral("42"));
    QGuiApplication::clipboard()->setMimeData(textContent(QStringLiteral("newer")));

    // After a newer copy, destroying the transfer leaves the clipboard as it is.
    m_transfer.reset();

    QCOMPARE(clipboardText(), QStringLiteral("newer"));
}

QTEST_MAIN(ClipboardTransferTest)
#include "ClipboardTransferTest.moc"
