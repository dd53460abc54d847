// The F2 transfer's steps against a desktop that records its calls and keeps the clipboard in
// memory, on Qt's offscreen platform.
#include "shell/transfer/TransferSteps.h"

#include "RecordingDesktop.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace std::chrono_literals;

namespace {

using WindowId = WindowRole::WindowId;

constexpr WindowId earlierWindow = 0x00600007; // the program the user left
constexpr WindowId earlierHelper = 0x0060001c; // its clipboard requestor
constexpr WindowId managerWindow = 0x00a00003; // a clipboard manager
constexpr WindowId otherProgram = 0x00800011;  // a window the user went to instead
// ownWindow carries the RecordingDesktop::ownClient bits, and so does ownWindow + 1.
// earlierWindowIsTheLastActiveForeignWindow relies on the transfer skipping both as its own
// windows.
constexpr WindowId ownWindow = RecordingDesktop::ownClient | 0x2a;

// Logs when it is hidden or shown, into the log that the desktop writes too.
class LoggingWindow : public QWidget, public ValueTransferInterface::Caller {
public:
    // The window writes into the same list as the desktop, so a test sees hide and show in order
    // between the desktop's calls.
    explicit LoggingWindow(QStringList& log) : m_log(log) {}

    // Hiding and showing go through real widget events, so the log entries come from hideEvent and
    // showEvent below.
    void hideForTransfer() override { hide(); }
    void showAfterTransfer() override { show(); }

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

// Returns the data of the first format with that name, or an empty array if there is none. The
// result alone cannot tell a missing format from an empty one.
QByteArray dataOf(const ClipboardContent& content, const QByteArray& name)
{
    for (const ClipboardFormat& format : content) {
        if (format.name == name) {
            return format.data;
        }
    }
    return {};
}

} // namespace

// Before each test, init builds a fresh desktop, window and transfer, and cleanup tears them down
// again.
class TransferStepsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stepsRunInOrderWithTheNumberOnTheClipboard();
    void numberOffersUtf8TextAndTheMarksThatKeepItOutOfHistories();
    void everyFormatComesBack_data();
    void everyFormatComesBack();
    void emptyClipboardIsEmptyAgain();
    void restoreWaitsForTheReceiversRead();
    void requestsOfOtherProgramsDoNotCount();
    void everyRequestOfTheReceiverExtendsTheQuietSpell();
    void readThroughAPipeLeavesTheReceiverLongerToFinish();
    void receiverThatNeverReadsIsBoundedByTheLimit();
    void heldModifiersTypeNothingAndPutTheClipboardBack_data();
    void heldModifiersTypeNothingAndPutTheClipboardBack();
    void keysWaitUntilTheModifiersAreReleased_data();
    void keysWaitUntilTheModifiersAreReleased();
    void earlierWindowIsTheLastActiveForeignWindow();
    void withoutAValidEarlierWindowNothingIsTypedAndTheWindowSaysSo_data();
    void withoutAValidEarlierWindowNothingIsTypedAndTheWindowSaysSo();
    void failedActivationTypesNothing();
    void clipboardThatCannotBeSavedIsLeftAndTheNumberTyped_data();
    void clipboardThatCannotBeSavedIsLeftAndTheNumberTyped();
    void focusLeavingDuringTheSaveTypesNothing();
    void transferThatGivesUpDuringTheSaveStaysBusyUntilItEnds();
    void withoutKeystrokesTheNumberStaysAndTheWindowSaysSo();
    void failedKeystrokesShowTheWindowAgainWithAMessage();
    void clipboardTakenBeforeTheKeysIsNotPasted();
    void newerContentIsNotOverwritten();
    void numberTakenOverByAClipboardManagerIsReplaced();
    void secondTransferWhileWaitingSavesTheUsersContent();
    void destructionWhileWaitingPutsTheContentBack();
    void destructionAfterANewerCopyLeavesIt();
    void typingStepsRunInOrderAndLeaveTheClipboardAlone();
    void pasteWithKeysThatAskConsentAsksBeforeTheSave_data();
    void pasteWithKeysThatAskConsentAsksBeforeTheSave();
    void typingThatCannotBeginOrFinishLeavesTheNumberWithAMessage_data();
    void typingThatCannotBeginOrFinishLeavesTheNumberWithAMessage();
    void typingThatWaitsInVainLeavesTheClipboardAlone_data();
    void typingThatWaitsInVainLeavesTheClipboardAlone();
    void secondF2WhileTheDesktopAsksForConsentIsLetGo();

private:
    void makeTransfer();
    // F2, then the event loop until the transfer types its keys or ends.
    void pressF2(const QString& number);
    void answerWithRead(WindowId requestor = earlierHelper);
    QString clipboardText() const { return m_desktop->clipboardText(); }

    QStringList m_log;
    std::unique_ptr<RecordingDesktop> m_desktop;
    std::unique_ptr<LoggingWindow> m_window;
    std::unique_ptr<TransferSteps> m_transfer;
};

void TransferStepsTest::init()
{
    m_log.clear();
    m_desktop = std::make_unique<RecordingDesktop>(m_log);
    // The earlier program is active and owns "abc" before the transfer exists. Every test
    // therefore starts with "abc" as the user's content that must come back.
    m_desktop->active = earlierWindow;
    m_window = std::make_unique<LoggingWindow>(m_log);
    m_window->show();
    m_desktop->copyElsewhere(QStringLiteral("abc"));
    // The transfer is made while earlierWindow is active, and only then does the active window
    // become our own. This is how the transfer learns which window the user left. The "none" row
    // makes it with no window active instead.
    makeTransfer();
    // The user switched from the earlier program to Paradon.
    m_desktop->active = ownWindow;
    m_transfer->noteActiveWindowChanged();
    // The log is cleared so that each test sees only the steps of its own transfer.
    m_log.clear();
}

void TransferStepsTest::cleanup()
{
    // The transfer goes first because its destructor still works on the desktop's clipboard; see
    // destructionWhileWaitingPutsTheContentBack. The window goes next, since the transfer held a
    // reference to it.
    m_transfer.reset();
    m_window.reset();
    m_desktop.reset();
}

void TransferStepsTest::makeTransfer()
{
    m_transfer = std::make_unique<TransferSteps>(m_desktop->roles());
    // Shortened timings keep the tests quick. The qWait and timeout values in the tests are set to
    // fall before or after these limits.
    m_transfer->setTiming({100ms, 200ms, 100ms, 300ms, 30ms});
}

void TransferStepsTest::pressF2(const QString& number)
{
    m_transfer->transfer(*m_window, number);
    // Returns once the transfer is idle or has pasted and is waiting for the receiver. A transfer
    // that hangs fails after 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!m_transfer->isBusy() || m_transfer->isWaitingForReceiver(), 2000);
}

void TransferStepsTest::answerWithRead(WindowId requestor)
{
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    // A real read from the earlier program's helper window. The restore must then follow within
    // one second.
    m_transfer->noteClipboardRequest(requestor, true);
    QVERIFY(restored.wait(1000));
}

void TransferStepsTest::stepsRunInOrderWithTheNumberOnTheClipboard()
{
    QString atKeys;
    // Captures the clipboard at the moment the paste keys go out, so the test shows the number was
    // on it right then.
    m_desktop->whilePasting = [&] { atKeys = clipboardText(); };

    pressF2(QStringLiteral("1234567,89"));

    // The log gives the order: hide, then the modifier wait, then activation, with paste last.
    // There is no "show", because after success the window stays hidden (see the final check).
    QCOMPARE(m_log,
             (QStringList{"hide", "wait for modifiers",
                          QStringLiteral("activate %1").arg(earlierWindow, 0, 16), "paste"}));
    QCOMPARE(atKeys, QStringLiteral("1234567,89"));
    QVERIFY(m_transfer->isWaitingForReceiver());
    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(m_window->isHidden());
}

void TransferStepsTest::numberOffersUtf8TextAndTheMarksThatKeepItOutOfHistories()
{
    ClipboardContent offered;
    // Copies the whole offer as it stood when the keys were sent.
    m_desktop->whilePasting = [&] { offered = m_desktop->clipboard; };

    pressF2(QStringLiteral("2500000"));

    QStringList formats;
    for (const ClipboardFormat& format : offered) {
        formats << QString::fromUtf8(format.name);
    }
    QVERIFY(formats.contains(QStringLiteral("text/plain")));
    QCOMPARE(dataOf(offered, "text/plain;charset=utf-8"), QByteArrayLiteral("2500000"));
    QCOMPARE(dataOf(offered, "UTF8_STRING"), QByteArrayLiteral("2500000"));
    // Klipper and CopyQ 8 read the first; the CopyQ that Debian ships reads the second.
    QCOMPARE(dataOf(offered, "x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QCOMPARE(dataOf(offered, "application/x-copyq-hidden"), QByteArrayLiteral("1"));
}

void TransferStepsTest::everyFormatComesBack_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<QStringList>("expected");

    // Binary data checks that bytes come back unchanged and are not handled as text.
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
    // TARGETS and MULTIPLE are X selection protocol targets, not content, so only text/plain is
    // expected back.
    QTest::newRow("X atoms are no content")
        << QStringList{"text/plain", "TARGETS", "MULTIPLE"} << QList<QByteArray>{"abc", "x", "y"}
        << QStringList{"text/plain"};
    // The second format has empty data, so only text/plain is expected back.
    QTest::newRow("formats without data are left out")
        << QStringList{"text/plain", "image/ppm"} << QList<QByteArray>{"abc", ""}
        << QStringList{"text/plain"};
}

void TransferStepsTest::everyFormatComesBack()
{
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, values);
    QFETCH(QStringList, expected);
    ClipboardContent before;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        // Each format keeps the type and unit its owner answered with.
        before.push_back({formats[i].toUtf8(), "type-" + formats[i].toUtf8(), 8, values[i]});
    }
    m_desktop->clipboard = before;

    pressF2(QStringLiteral("5"));
    answerWithRead();

    const ClipboardContent& after = m_desktop->clipboard;
    QStringList restored;
    for (const ClipboardFormat& format : after) {
        restored << QString::fromUtf8(format.name);
        // Each restored format must keep the type its owner gave it.
        QCOMPARE(format.type, "type-" + format.name);
    }
    // Both lists are sorted because the order of the restored formats is not part of the check.
    restored.sort();
    QStringList wanted = expected;
    wanted.sort();
    QCOMPARE(restored, wanted);
    for (const QString& format : expected) {
        // Each expected format's data is found by its position in the input row. For example,
        // "text/html" in the rich text row is at index 1, which gives "<b>abc</b>".
        QCOMPARE(dataOf(after, format.toUtf8()), values[formats.indexOf(format)]);
    }
}

void TransferStepsTest::emptyClipboardIsEmptyAgain()
{
    // With the clipboard cleared beforehand, it must end up empty again after the read and must
    // not keep the number.
    m_desktop->clipboard.clear();

    pressF2(QStringLiteral("5"));
    answerWithRead();

    QVERIFY(m_desktop->clipboard.empty());
    QCOMPARE(clipboardText(), QString());
}

void TransferStepsTest::restoreWaitsForTheReceiversRead()
{
    pressF2(QStringLiteral("42"));

    // The event loop runs on, and the number stays while the receiver has not read it.
    QTest::qWait(100);
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    // The timer starts just before the read is reported. At least 25 ms must pass before the
    // restore, so the transfer waits a quiet spell after the read and does not restore at once.
    QElapsedTimer sinceRead;
    sinceRead.start();
    answerWithRead();
    QVERIFY(sinceRead.elapsed() >= 25);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::requestsOfOtherProgramsDoNotCount()
{
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    pressF2(QStringLiteral("42"));

    // A clipboard manager and our own window read too, but neither of them is the receiver.
    m_transfer->noteClipboardRequest(managerWindow, true);
    m_transfer->noteClipboardRequest(ownWindow, true);
    // Asking what the clipboard offers reads none of it.
    m_transfer->noteClipboardRequest(earlierHelper, false);
    // Even 100 ms after these requests nothing has been restored; only the helper's real read
    // below starts the restore.
    QTest::qWait(100);
    QCOMPARE(restored.count(), 0);
    QCOMPARE(clipboardText(), QStringLiteral("42"));

    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::everyRequestOfTheReceiverExtendsTheQuietSpell()
{
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    pressF2(QStringLiteral("42"));

    // A receiver that asks again within the quiet spell (GTK asks for a second target when the
    // first is refused) still finds the number.
    for (int i = 0; i < 5; ++i) {
        // A request every 15 ms keeps putting the restore off. Only after the last one does
        // restored arrive.
        m_transfer->noteClipboardRequest(earlierHelper, true);
        QTest::qWait(15);
        QCOMPARE(restored.count(), 0);
        QCOMPARE(clipboardText(), QStringLiteral("42"));
    }
    QVERIFY(restored.wait(1000));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::readThroughAPipeLeavesTheReceiverLongerToFinish()
{
    // Only this test passes a sixth timing value, and it also lengthens the fourth one.
    m_transfer->setTiming({100ms, 200ms, 100ms, 1000ms, 30ms, 300ms});
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    pressF2(QStringLiteral("42"));

    // Data control names no reader: the pipe was emptied, but the receiver's toolkit may still
    // be finishing its read, and drops it if the clipboard changes first.
    m_transfer->noteClipboardRequest(0, true);
    // 150 ms after a read that names no reader, the number is still there. The restore comes
    // later, within the wait that follows.
    QTest::qWait(150);
    QCOMPARE(restored.count(), 0);
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    QVERIFY(restored.wait(1000));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::receiverThatNeverReadsIsBoundedByTheLimit()
{
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    pressF2(QStringLiteral("42"));

    // Without any read, nothing is restored for 200 ms. The restore still comes later, and the
    // waiting ends.
    QTest::qWait(200);
    QCOMPARE(restored.count(), 0);
    QVERIFY(restored.wait(2000));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void TransferStepsTest::heldModifiersTypeNothingAndPutTheClipboardBack_data()
{
    QTest::addColumn<bool>("reported");
    // The rows differ in how the desktop learns about the modifiers: it either asks the keys again
    // or has their changes reported to it.
    QTest::newRow("keys asked again") << false;
    QTest::newRow("keys that report changes") << true;
}

void TransferStepsTest::heldModifiersTypeNothingAndPutTheClipboardBack()
{
    QFETCH(bool, reported);
    // Shift of Shift+F2 still held past the wait: Ctrl+V would arrive as Ctrl+Shift+V.
    m_desktop->modifiersStayHeld = true;
    m_desktop->reportsModifiers = reported;

    pressF2(QStringLiteral("42"));

    // The number was offered while the user held the key, and the user's content went back.
    QCOMPARE(m_desktop->offers, 2);
    // The log has no activation and no paste, and the window came back.
    QCOMPARE(m_log, (QStringList{"hide", "wait for modifiers", "show"}));
    QVERIFY(m_window->isVisible());
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::keysWaitUntilTheModifiersAreReleased_data()
{
    QTest::addColumn<bool>("reported");
    QTest::newRow("keys asked again") << false;
    QTest::newRow("release reported by the keys") << true;
}

void TransferStepsTest::keysWaitUntilTheModifiersAreReleased()
{
    QFETCH(bool, reported);
    m_desktop->modifiersStayHeld = true;
    m_desktop->reportsModifiers = reported;
    // The test calls transfer directly and not pressF2, because it must act while the transfer is
    // still waiting on the modifiers.
    m_transfer->transfer(*m_window, QStringLiteral("42"));
    QTRY_VERIFY(m_log.contains(QStringLiteral("wait for modifiers")));
    // The window answers while the user holds Shift; the keys wait.
    QTest::qWait(50);
    QVERIFY(!m_log.contains(QStringLiteral("paste")));

    if (reported) {
        m_desktop->releaseModifiers();
        // Seen on the release itself, not at a later look.
        QVERIFY(m_transfer->isWaitingForReceiver());
    } else {
        // In the row that asks again, clearing the flag lets the transfer's next look find the
        // keys released.
        m_desktop->modifiersStayHeld = false;
    }
    QTRY_VERIFY(m_transfer->isWaitingForReceiver());
    // Once released, the paste is the last step.
    QCOMPARE(m_log.last(), QStringLiteral("paste"));
    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::earlierWindowIsTheLastActiveForeignWindow()
{
    // Zero ids and our own ids are skipped. After otherProgram and earlierWindow, the later
    // earlierWindow remains the last foreign window, even with ownWindow, ownWindow + 1 and 0
    // after it.
    for (WindowId active : {otherProgram, ownWindow, WindowId{0}, earlierWindow, ownWindow,
                            ownWindow + 1, WindowId{0}}) {
        m_desktop->active = active;
        m_transfer->noteActiveWindowChanged();
    }
    QCOMPARE(m_transfer->previousWindow().id, earlierWindow);

    pressF2(QStringLiteral("42"));
    QVERIFY(m_log.contains(QStringLiteral("activate %1").arg(earlierWindow, 0, 16)));
}

void TransferStepsTest::withoutAValidEarlierWindowNothingIsTypedAndTheWindowSaysSo_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("Paradon started with no other window active") << "none";
    QTest::newRow("the earlier window was closed") << "closed";
    QTest::newRow("its id now names another program's window") << "recycled";
    QTest::newRow("it is gone without a word") << "gone";
}

void TransferStepsTest::withoutAValidEarlierWindowNothingIsTypedAndTheWindowSaysSo()
{
    QFETCH(QString, situation);
    // In "none" the transfer is remade while no window is active. In "closed" the transfer is told
    // of the close. The last two rows only mark the id in the desktop's recycled or closed list.
    if (situation == QLatin1String("none")) {
        m_desktop->active = 0;
        makeTransfer();
        m_desktop->active = ownWindow;
        m_transfer->noteActiveWindowChanged();
    } else if (situation == QLatin1String("closed")) {
        m_transfer->noteWindowClosed(earlierWindow);
    } else if (situation == QLatin1String("recycled")) {
        m_desktop->recycled << earlierWindow;
    } else {
        m_desktop->closed << earlierWindow;
    }
    // Cleared again because the "none" row logged while it built its transfer.
    m_log.clear();
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("42"));

    // The log is empty, not even a hide: nothing is offered or typed, the window stays visible,
    // and exactly one message explains why.
    QCOMPARE(m_log, QStringList{});
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::failedActivationTypesNothing()
{
    // When activation fails, the number is never pasted. The window is shown again and "abc"
    // stays.
    m_desktop->activationSucceeds = false;

    pressF2(QStringLiteral("42"));

    QVERIFY(!m_log.contains(QStringLiteral("paste")));
    QCOMPARE(m_log.last(), QStringLiteral("show"));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::clipboardThatCannotBeSavedIsLeftAndTheNumberTyped_data()
{
    QTest::addColumn<bool>("canType");
    QTest::addColumn<bool>("typeSucceeds");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("message");

    const QString activate = QStringLiteral("activate %1").arg(earlierWindow, 0, 16);
    // The three rows: the number is typed in place of the paste; typing is tried and fails; or
    // nothing can be typed and the log stays empty.
    QTest::newRow("typed instead")
        << true << true
        << QStringList{"hide", "wait for modifiers", activate, "type 42"} << false;
    QTest::newRow("typing fails: the window says so")
        << true << false << QStringList{"hide", "wait for modifiers", activate, "type 42", "show"}
        << true;
    QTest::newRow("nothing can be typed: the window says so") << false << true << QStringList{}
                                                              << true;
}

void TransferStepsTest::clipboardThatCannotBeSavedIsLeftAndTheNumberTyped()
{
    QFETCH(bool, canType);
    QFETCH(bool, typeSucceeds);
    QFETCH(QStringList, steps);
    QFETCH(bool, message);
    // An owner that falls silent before every format has come (or a content too large): the
    // layer reports the read incomplete.
    m_desktop->clipboardStalls = true;
    m_desktop->available = canType;
    m_desktop->typeSucceeds = typeSucceeds;
    QSignalSpy messages(m_transfer.get(), &TransferSteps::messageForUser);
    QSignalSpy ended(m_transfer.get(), &TransferSteps::ended);

    m_transfer->transfer(*m_window, QStringLiteral("42"));
    // The test waits for ended, because a read that stalls never reaches the state pressF2 waits
    // for.
    QVERIFY(ended.wait(1000));

    QCOMPARE(m_log, steps);
    // The user's content is neither replaced nor "put back" as the part that was read.
    QCOMPARE(m_desktop->offers, 0);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QCOMPARE(messages.count(), message ? 1 : 0);
    if (message) {
        QVERIFY(m_window->isVisible());
        // The number never reached the clipboard, so the message must not tell the user to press
        // Ctrl+V.
        QVERIFY(!messages.first().first().toString().contains(QStringLiteral("Ctrl+V")));
    }
}

void TransferStepsTest::focusLeavingDuringTheSaveTypesNothing()
{
    m_transfer->transfer(*m_window, QStringLiteral("42"));
    // The earlier window is active before the clipboard has been read; the user clicks into
    // another program meanwhile.
    QCOMPARE(m_log.last(), QStringLiteral("activate %1").arg(earlierWindow, 0, 16));
    // The active window changes without noteActiveWindowChanged, so the transfer has to notice
    // this from the desktop itself.
    m_desktop->active = otherProgram;
    QTRY_VERIFY(!m_transfer->isBusy());

    QVERIFY(!m_log.contains(QStringLiteral("paste")));
    QCOMPARE(m_log.last(), QStringLiteral("show"));
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::transferThatGivesUpDuringTheSaveStaysBusyUntilItEnds()
{
    // Shift held past its wait while a slow owner still answers: the transfer gives up, but a
    // new F2 would start a second read beside the first.
    m_desktop->modifiersStayHeld = true;
    m_desktop->clipboardStalls = true;
    m_desktop->budgetSpent = 400;
    QSignalSpy ended(m_transfer.get(), &TransferSteps::ended);

    m_transfer->transfer(*m_window, QStringLiteral("42"));
    // The transfer has ended and the window is visible again, yet the transfer is still busy while
    // the read goes on.
    QVERIFY(ended.wait(1000));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_transfer->isBusy());
    m_transfer->transfer(*m_window, QStringLiteral("43"));
    // The second F2 is let go: there is only one hide, so no second transfer began.
    QCOMPARE(m_log.count(QStringLiteral("hide")), 1);

    // Once the stalled read finishes, nothing has been offered and "abc" is untouched.
    QTRY_VERIFY(!m_transfer->isBusy());
    QCOMPARE(m_desktop->offers, 0);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::withoutKeystrokesTheNumberStaysAndTheWindowSaysSo()
{
    // The desktop offers no keystrokes, so the log stays empty and the window never hides.
    m_desktop->available = false;
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("1234567,89"));

    QCOMPARE(m_log, QStringList{});
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    // The number is left on the clipboard, so the message points to Ctrl+V.
    QVERIFY(message.first().first().toString().contains(QStringLiteral("Ctrl+V")));
    QCOMPARE(clipboardText(), QStringLiteral("1234567,89"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void TransferStepsTest::failedKeystrokesShowTheWindowAgainWithAMessage()
{
    // The paste keys fail. The window comes back, the number stays for the user to paste by hand,
    // and no receiver is waited for.
    m_desktop->pasteSucceeds = false;
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("42"));

    QCOMPARE(m_log.last(), QStringLiteral("show"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void TransferStepsTest::clipboardTakenBeforeTheKeysIsNotPasted()
{
    // Another program copies something after the number was offered, while the user still holds
    // Shift.
    m_desktop->modifiersStayHeld = true;
    m_transfer->transfer(*m_window, QStringLiteral("42"));
    QTRY_COMPARE(clipboardText(), QStringLiteral("42"));
    // Another program copies "other" while the modifiers are held. Once they are released, the
    // transfer finds the clipboard is no longer its number and types nothing.
    m_desktop->copyElsewhere(QStringLiteral("other"));
    m_desktop->modifiersStayHeld = false;
    QTRY_VERIFY(!m_transfer->isBusy());

    QVERIFY(!m_log.contains(QStringLiteral("paste")));
    QVERIFY(!m_transfer->isWaitingForReceiver());
    QCOMPARE(clipboardText(), QStringLiteral("other"));
}

void TransferStepsTest::newerContentIsNotOverwritten()
{
    QSignalSpy restored(m_transfer.get(), &TransferSteps::restored);
    pressF2(QStringLiteral("42"));

    // The user copies something in another program before the wait is over.
    m_desktop->copyElsewhere(QStringLiteral("newer"));
    // restored is emitted even though the transfer leaves the newer content in place.
    QVERIFY(restored.wait(2000));

    QCOMPARE(clipboardText(), QStringLiteral("newer"));
    QVERIFY(!m_transfer->isWaitingForReceiver());
}

void TransferStepsTest::numberTakenOverByAClipboardManagerIsReplaced()
{
    pressF2(QStringLiteral("42"));

    // A manager that keeps every content alive offers the same number as its own.
    m_desktop->copyElsewhere(QStringLiteral("42"));
    // The clipboard now holds "42" from another owner, yet after the read "abc" comes back.
    answerWithRead();

    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::secondTransferWhileWaitingSavesTheUsersContent()
{
    pressF2(QStringLiteral("1"));
    m_window->show(); // from the tray, before the first receiver has read
    m_desktop->active = ownWindow;
    // The second transfer must not save the first number as the user's content. After the read,
    // "abc" returns, not "1".
    pressF2(QStringLiteral("2"));
    QCOMPARE(clipboardText(), QStringLiteral("2"));

    answerWithRead();
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
}

void TransferStepsTest::destructionWhileWaitingPutsTheContentBack()
{
    pressF2(QStringLiteral("42"));
    QCOMPARE(clipboardText(), QStringLiteral("42"));

    // The transfer is destroyed while it waits for the receiver.
    m_transfer.reset();

    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    // And it is left to the desktop to keep once the program has gone.
    QCOMPARE(m_log.last(), QStringLiteral("keep after exit"));
}

void TransferStepsTest::destructionAfterANewerCopyLeavesIt()
{
    pressF2(QStringLiteral("42"));
    // Destruction after a newer copy puts nothing back.
    m_desktop->copyElsewhere(QStringLiteral("newer"));

    m_transfer.reset();

    QCOMPARE(clipboardText(), QStringLiteral("newer"));
}

void TransferStepsTest::typingStepsRunInOrderAndLeaveTheClipboardAlone()
{
    // The desktop cannot put the clipboard back, so the transfer types the number instead and
    // never offers it.
    m_desktop->restoresClipboard = false;
    QString atKeys;
    m_desktop->whileTyping = [&] { atKeys = clipboardText(); };
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("-1234567,89"));

    // "prepare typing" comes before hide; here the number is typed and not pasted.
    QCOMPARE(m_log, (QStringList{"prepare typing", "hide", "wait for modifiers",
                                 QStringLiteral("activate %1").arg(earlierWindow, 0, 16),
                                 "type -1234567,89"}));
    // While typing, the clipboard still holds the user's "abc".
    QCOMPARE(atKeys, QStringLiteral("abc"));
    QCOMPARE(m_desktop->offers, 0);
    QCOMPARE(clipboardText(), QStringLiteral("abc"));
    QVERIFY(m_window->isHidden());
    QCOMPARE(message.count(), 0);
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::pasteWithKeysThatAskConsentAsksBeforeTheSave_data()
{
    QTest::addColumn<bool>("consent");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("steps");
    // The clipboard afterwards, and the message's reason ("" for none).
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("why");
    // Each row names the clipboard left at the end and, where there is one, text the message must
    // contain.
    const QStringList pasted{"prepare typing", "hide", "wait for modifiers",
                             QStringLiteral("activate %1").arg(earlierWindow, 0, 16), "paste"};
    QTest::newRow("consent given, the keys taken: the user's content back")
        << true << true << pasted << "abc" << "";
    QTest::newRow("consent given, a key refused later: the number stays, with a message")
        << true << false << (pasted + QStringList{"show"}) << "42" << "tuşlara basılamadı";
    QTest::newRow("consent refused: nothing saved, the number left with a message")
        << false << true << QStringList{"prepare typing"} << "42" << "izni verilmedi";
}

void TransferStepsTest::pasteWithKeysThatAskConsentAsksBeforeTheSave()
{
    QFETCH(bool, consent);
    QFETCH(bool, taken);
    QFETCH(QStringList, steps);
    QFETCH(QString, clipboard);
    QFETCH(QString, why);
    // Data control with the portal's keys (KWin): the clipboard can be put back, and the keys
    // wait for the user's consent.
    m_desktop->asksConsent = true;
    m_desktop->typingReady = consent;
    m_desktop->userRefuses = !consent;
    m_desktop->pasteTakenLater = taken;
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("42"));
    // The transfer waits for a read only when it pasted. When consent is refused, it ends without
    // pasting.
    if (m_transfer->isWaitingForReceiver()) {
        answerWithRead();
    }
    QTRY_VERIFY(!m_transfer->isBusy());

    QCOMPARE(m_log, steps);
    QCOMPARE(clipboardText(), clipboard);
    QCOMPARE(message.count(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty()) {
        QVERIFY2(message.first().first().toString().contains(why),
                 qPrintable(message.first().first().toString()));
    }
}

void TransferStepsTest::typingThatCannotBeginOrFinishLeavesTheNumberWithAMessage_data()
{
    QTest::addColumn<bool>("consent");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("steps");
    // What the message tells besides Ctrl+V: why nothing was typed.
    QTest::addColumn<QString>("why");
    // In every row the typing fails or never starts, so the number is left on the clipboard for a
    // manual paste.
    QTest::newRow("the user refused the desktop's consent")
        << false << true << QStringList{"prepare typing"} << "izni verilmedi";
    QTest::newRow("the desktop offers no way to type")
        << false << false << QStringList{"prepare typing"} << "bu masaüstünde";
    QTest::newRow("the keys could not be handed to the desktop")
        << true << false
        << QStringList{"prepare typing",
                       "hide",
                       "wait for modifiers",
                       QStringLiteral("activate %1").arg(earlierWindow, 0, 16),
                       "type 42",
                       "show"}
        << "tuşlara basılamadı";
}

void TransferStepsTest::typingThatCannotBeginOrFinishLeavesTheNumberWithAMessage()
{
    QFETCH(bool, consent);
    QFETCH(bool, refused);
    QFETCH(QStringList, steps);
    QFETCH(QString, why);
    // The desktop cannot restore and typing fails; the rows vary only whether consent was given
    // and whether the user refused it.
    m_desktop->restoresClipboard = false;
    m_desktop->typingReady = consent;
    m_desktop->userRefuses = refused;
    m_desktop->typeSucceeds = false;
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("42"));

    QCOMPARE(m_log, steps);
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), 1);
    const QString text = message.first().first().toString();
    // The number was put on the clipboard, so the message names Ctrl+V together with the reason.
    QVERIFY(text.contains(QStringLiteral("Ctrl+V")));
    QVERIFY2(text.contains(why), qPrintable(text));
    QCOMPARE(clipboardText(), QStringLiteral("42"));
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::typingThatWaitsInVainLeavesTheClipboardAlone_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("numberOfAnEarlierF2");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("messages");

    const QString activate = QStringLiteral("activate %1").arg(earlierWindow, 0, 16);
    const QStringList held{"prepare typing", "hide", "wait for modifiers", "show"};
    QTest::newRow("modifiers held") << "held" << false << held << 0;
    // A number that an F2 without keys left for the user to paste is the user's now.
    QTest::newRow("modifiers held over an earlier F2's number") << "held" << true << held << 0;
    QTest::newRow("the earlier window never became active")
        << "inactive" << false
        << QStringList{"prepare typing", "hide", "wait for modifiers", activate, "show"} << 0;
    QTest::newRow("no earlier window") << "none" << false << QStringList{"prepare typing"} << 1;
}

void TransferStepsTest::typingThatWaitsInVainLeavesTheClipboardAlone()
{
    QFETCH(QString, situation);
    QFETCH(bool, numberOfAnEarlierF2);
    QFETCH(QStringList, steps);
    QFETCH(int, messages);
    m_desktop->restoresClipboard = false;
    // The situation column picks held modifiers, an activation that fails, or an earlier window
    // that was closed.
    m_desktop->modifiersStayHeld = situation == QLatin1String("held");
    m_desktop->activationSucceeds = situation != QLatin1String("inactive");
    if (situation == QLatin1String("none")) {
        m_desktop->closed << earlierWindow;
    }
    const QString before = numberOfAnEarlierF2 ? QStringLiteral("7") : QStringLiteral("abc");
    if (numberOfAnEarlierF2) {
        // The number is placed as an earlier F2 would have left it. The offer count is then reset,
        // so only this transfer's offers are counted.
        m_desktop->offer(TransferSteps::numberContent(before));
        m_desktop->offers = 0;
    }
    QSignalSpy message(m_transfer.get(), &TransferSteps::messageForUser);

    pressF2(QStringLiteral("42"));

    QCOMPARE(m_log, steps);
    QVERIFY(m_window->isVisible());
    QCOMPARE(message.count(), messages);
    // No offer at all: typing never puts this number on the clipboard.
    QCOMPARE(m_desktop->offers, 0);
    QCOMPARE(clipboardText(), before);
    QVERIFY(!m_transfer->isBusy());
}

void TransferStepsTest::secondF2WhileTheDesktopAsksForConsentIsLetGo()
{
    m_desktop->restoresClipboard = false;

    m_transfer->transfer(*m_window, QStringLiteral("1"));
    // The second call arrives while the first is still preparing to type.
    m_transfer->transfer(*m_window, QStringLiteral("2"));
    QTRY_VERIFY(!m_transfer->isBusy());

    // The second F2 was dropped: there was only one "prepare typing", and the last step types "1".
    QCOMPARE(m_log.count(QStringLiteral("prepare typing")), 1);
    QCOMPARE(m_log.last(), QStringLiteral("type 1"));
}

QTEST_MAIN(TransferStepsTest)
#include "TransferStepsTest.moc"
