// The desktop portal's keystrokes against a recording stand-in for the portal (python3-dbus) on
// a private bus of each test's own (dbus-daemon), on Qt's offscreen platform.
#include "shell/transfer/portal/PortalKeys.h"
#include "shell/transfer/roles/FocusOnlyWindows.h"

#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

// One logged NotifyKeyboardKeysym call: the keysym and its state, which the helpers below read as
// 1 for a press and anything else as a release. The defaulted == lets QCOMPARE compare whole lists
// of keys.
struct Key {
    int keysym;
    int state;
    bool operator==(const Key&) const = default;
};

// The keys still held, for a failure's message. (Two empty lists are not compared with QCOMPARE:
// Qt 6.4 hands memcmp a null pointer for them, which UBSan reports.)
QString describe(const QList<int>& held)
{
    // Each held keysym is written in hex without a prefix, so a held 0x31 and 0xffe3 give "held:
    // 31 ffe3".
    QStringList keysyms;
    for (const int keysym : held) {
        keysyms << QString::number(keysym, 16);
    }
    return QStringLiteral("held: ") + keysyms.join(QLatin1Char(' '));
}

// QTest finds this overload to print a Key when a QCOMPARE of keys fails. It frees the qstrdup'd
// buffer itself. Key{0x2d, 1} prints "2d down", and any state other than 1 prints "up".
char* toString(const Key& key)
{
    return qstrdup(QByteArray::number(key.keysym, 16) + (key.state == 1 ? " down" : " up"));
}

} // namespace

class PortalKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void consentGivenTypesEachCharacterAsAKeysymPressAndRelease();
    void keysArriveInOrderFromAPortalThatServesCallsInAnyOrder();
    void pasteIsCtrlVAfterTheConsentAndReportsItsEnd();
    // A _data slot fills the rows; QTest runs the paired test once per row, with init() and
    // cleanup() around each row.
    void failedKeyLeavesNoKeyHeld_data();
    void failedKeyLeavesNoKeyHeld();
    void refusalHoldsForTheRunWithoutASecondDialog_data();
    void refusalHoldsForTheRunWithoutASecondDialog();
    void sessionIsKeptForLaterTransfers();
    void restoreTokenOfOneRunIsHandedToTheNext();
    void portalOfVersionOneIsAskedForNoPersistence();
    void portalWithoutRemoteDesktopTypesNothing();
    void portalThatChoosesItsOwnRequestPathsIsFollowed();
    void sessionClosedByTheDesktopHoldsAsARefusal_data();
    void sessionClosedByTheDesktopHoldsAsARefusal();
    void keysymOfEachCharacter_data();
    void keysymOfEachCharacter();
    // Last: it leaves a window of this application active.
    void windowsAndTheKeysFollowTheApplicationsState();

private:
    // Starts the private bus and the stand-in with these arguments, then the desktop.
    void startPortal(const QStringList& arguments);
    // A new PortalKeys on the current named connection, with the same token path. startPortal()
    // uses it, and a test calls it again to play a later run of the program.
    void makeDesktop();
    // prepareTyping() and its answer.
    bool prepare();
    // typeText() and its end: whether every key was taken.
    bool type(const QString& text);
    // Keysyms whose last event in the log is a press.
    QList<int> heldKeys() const;
    // Each non-empty line of portal.log becomes one object. A missing log gives an empty list, and
    // a line that is not JSON gives an empty object.
    QList<QJsonObject> log() const;
    // The call names in log order, so tests can compare prefixes and counts.
    QStringList calls() const;
    // An empty object when no entry has that call name.
    QJsonObject firstCall(const QString& name) const;
    QList<Key> keys() const;
    // An empty string both when the file is absent and when it is empty.
    QString storedToken() const;

    // One directory for the whole run. init() removes its files so no test sees another's log or
    // token.
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_standIn;
    // The name of the connection that PortalKeys gets, and the one cleanup() drops.
    QString m_connectionName;
    // Numbers the connection names, so the second start in a run uses "portal-test-2" and never
    // reuses a name already given.
    int m_connections = 0;
    // Held by pointer so cleanup() and the restore-token test can destroy it while the bus still
    // runs.
    std::unique_ptr<PortalKeys> m_desktop;
};

void PortalKeysTest::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath(QStringLiteral("portal.log")));
    QFile::remove(m_dir.filePath(QStringLiteral("token")));
}

void PortalKeysTest::cleanup()
{
    // Destroyed first, while the bus is up, so that it can still close its session.
    m_desktop.reset();
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connectionName.clear();
    }
    for (QProcess* process : {&m_standIn, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
}

void PortalKeysTest::startPortal(const QStringList& arguments)
{
    // With --nofork the daemon stays this process's child, so terminate() in cleanup() reaches it.
    // --print-address=1 writes the bus address to its stdout, read just below.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon is missing (scripts/install-deps --tests)");
    // The daemon's first line of output is its address.
    QVERIFY(m_bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_standIn.setProcessEnvironment(environment);
    // stderr goes straight to the test's output, and stdout stays readable for the "ready" line.
    m_standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The log path comes before the test's own arguments, such as "--consent refused".
    m_standIn.start(
        QStringLiteral(PORTAL_STAND_IN),
        QStringList{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("portal.log"))} +
            arguments);
    QVERIFY(m_standIn.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_standIn.canReadLine() || m_standIn.state() == QProcess::NotRunning,
                             10000);
    QCOMPARE(m_standIn.readLine().trimmed(), QByteArray("ready"));

    // QDBusConnection keeps connections by name, so each start registers a fresh one that
    // makeDesktop() looks up.
    m_connectionName = QStringLiteral("portal-test-%1").arg(++m_connections);
    QVERIFY(QDBusConnection::connectToBus(address, m_connectionName).isConnected());
    makeDesktop();
}

void PortalKeysTest::makeDesktop()
{
    m_desktop = std::make_unique<PortalKeys>(QDBusConnection(m_connectionName),
                                             m_dir.filePath(QStringLiteral("token")));
}

bool PortalKeysTest::prepare()
{
    // The spy exists before the call. wait() counts only signals after it starts, so a
    // typingPrepared emitted inside prepareTyping() itself reads as no answer.
    QSignalSpy prepared(m_desktop.get(), &KeyRole::typingPrepared);
    m_desktop->prepareTyping();
    if (!prepared.wait(10000)) {
        qWarning("no answer to prepareTyping()");
        return false;
    }
    // A second answer also counts as failure. The signal's first argument is whether typing was
    // prepared.
    return prepared.count() == 1 && prepared.first().first().toBool();
}

bool PortalKeysTest::type(const QString& text)
{
    // The same pattern as prepare(): one textTyped after the call, carrying whether every key was
    // taken.
    QSignalSpy typed(m_desktop.get(), &KeyRole::textTyped);
    m_desktop->typeText(text);
    if (!typed.wait(10000)) {
        qWarning("no answer to typeText()");
        return false;
    }
    return typed.count() == 1 && typed.first().first().toBool();
}

QList<int> PortalKeysTest::heldKeys() const
{
    // A release drops the keysym; a press drops it and appends it again. So 31 down, 32 down, 31
    // up leaves [32].
    QList<int> held;
    for (const Key& key : keys()) {
        held.removeAll(key.keysym);
        if (key.state == 1) {
            held << key.keysym;
        }
    }
    return held;
}

QList<QJsonObject> PortalKeysTest::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("portal.log")));
    QList<QJsonObject> entries;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                entries << QJsonDocument::fromJson(line).object();
            }
        }
    }
    return entries;
}

QStringList PortalKeysTest::calls() const
{
    QStringList names;
    for (const QJsonObject& entry : log()) {
        names << entry.value(QStringLiteral("call")).toString();
    }
    return names;
}

QJsonObject PortalKeysTest::firstCall(const QString& name) const
{
    for (const QJsonObject& entry : log()) {
        if (entry.value(QStringLiteral("call")).toString() == name) {
            return entry;
        }
    }
    return {};
}

QList<Key> PortalKeysTest::keys() const
{
    QList<Key> typed;
    for (const QJsonObject& entry : log()) {
        if (entry.value(QStringLiteral("call")).toString() ==
            QLatin1String("NotifyKeyboardKeysym")) {
            typed << Key{entry.value(QStringLiteral("keysym")).toInt(),
                         entry.value(QStringLiteral("state")).toInt()};
        }
    }
    return typed;
}

QString PortalKeysTest::storedToken() const
{
    QFile file(m_dir.filePath(QStringLiteral("token")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A stored token is absent here, so the first run must ask, and SelectDevices carries no
// restore_token.
void PortalKeysTest::consentGivenTypesEachCharacterAsAKeysymPressAndRelease()
{
    startPortal({});

    QVERIFY(prepare());
    QVERIFY(type(QStringLiteral("-1.234,5")));

    // Eight characters, each a press and a release, give 16 key calls.
    QCOMPARE(keys().size(), 16);
    QCOMPARE(calls().mid(0, 4), (QStringList{"Get", "CreateSession", "SelectDevices", "Start"}));
    QList<Key> expected;
    // The characters' ASCII codes in order: '-', '1', '.', '2', '3', '4', ',', '5'.
    for (const int keysym : {0x2d, 0x31, 0x2e, 0x32, 0x33, 0x34, 0x2c, 0x35}) {
        expected << Key{keysym, 1} << Key{keysym, 0};
    }
    QCOMPARE(keys(), expected);

    const QJsonObject created = firstCall(QStringLiteral("CreateSession"));
    const QJsonObject createOptions = created.value(QStringLiteral("options")).toObject();
    QCOMPARE(createOptions.value(QStringLiteral("handle_token")).toArray().first().toString(),
             QStringLiteral("s"));
    QVERIFY(createOptions.contains(QStringLiteral("session_handle_token")));
    // The options are typed as the interface publishes them: a portal rejects others.
    const QJsonObject selectOptions =
        firstCall(QStringLiteral("SelectDevices")).value(QStringLiteral("options")).toObject();
    QCOMPARE(selectOptions.value(QStringLiteral("types")).toArray(), (QJsonArray{"u", 1}));
    QCOMPARE(selectOptions.value(QStringLiteral("persist_mode")).toArray(), (QJsonArray{"u", 2}));
    QVERIFY(!selectOptions.contains(QStringLiteral("restore_token")));
    // Every call names the one session that CreateSession made.
    const QString session =
        firstCall(QStringLiteral("SelectDevices")).value(QStringLiteral("session")).toString();
    QVERIFY(session.startsWith(QStringLiteral("/org/freedesktop/portal/desktop/session/")));
    // The first two entries, Get and CreateSession, come before the session exists.
    for (const QJsonObject& entry : log().mid(2)) {
        QCOMPARE(entry.value(QStringLiteral("session")).toString(), session);
    }
    QCOMPARE(storedToken(), QStringLiteral("token-1"));
    // The token lets a later run type without asking: no one else may read it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(m_dir.filePath(QStringLiteral("token"))) & others,
             QFileDevice::Permissions());
}

void PortalKeysTest::pasteIsCtrlVAfterTheConsentAndReportsItsEnd()
{
    startPortal({});
    // Asking for consent is reported before any session exists.
    QVERIFY(m_desktop->asksConsent());
    // No session yet: nothing to send the keys through.
    QVERIFY(!m_desktop->sendPaste());

    QVERIFY(prepare());
    QSignalSpy typed(m_desktop.get(), &KeyRole::textTyped);
    QVERIFY(m_desktop->sendPaste());
    QVERIFY(typed.wait(5000));
    QCOMPARE(typed.first().first().toBool(), true);
    // Control_L (0xffe3) goes down before 'v' (0x76) and comes up after it, so the target sees
    // Ctrl+V.
    QCOMPARE(keys(), (QList<Key>{{0xffe3, 1}, {0x76, 1}, {0x76, 0}, {0xffe3, 0}}));
    QVERIFY(heldKeys().isEmpty());
}

void PortalKeysTest::keysArriveInOrderFromAPortalThatServesCallsInAnyOrder()
{
    // The stand-in serves each key call after a random delay, as the portal's worker threads
    // do: keys sent without waiting for the answer before them arrive swapped or held.
    startPortal({});
    QVERIFY(prepare());

    for (const QString& number :
         {QStringLiteral("1234567"), QStringLiteral("98765,43"), QStringLiteral("0,5")}) {
        // Only the keys this number added are compared, by skipping the count logged before it.
        const qsizetype before = keys().size();
        QVERIFY(type(number));
        QList<Key> expected;
        for (const char32_t character : number.toUcs4()) {
            // Each character's keysym comes from the same mapping that keysymOfEachCharacter
            // checks.
            const int keysym = int(PortalKeys::keysymOf(character));
            expected << Key{keysym, 1} << Key{keysym, 0};
        }
        QCOMPARE(keys().mid(before), expected);
    }
    QVERIFY2(heldKeys().isEmpty(), qPrintable(describe(heldKeys())));
}

void PortalKeysTest::failedKeyLeavesNoKeyHeld_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("keyCall");
    // "123": key calls 1 to 6 are 1 down, 1 up, 2 down, 2 up, 3 down, 3 up.
    QTest::newRow("a press refused") << "--key-fails" << 3;
    QTest::newRow("a press taken but never answered") << "--key-hangs" << 3;
    // The fourth key call, the release of '2', never answers, so typing must end without waiting
    // on it forever.
    QTest::newRow("a release taken but never answered") << "--key-hangs" << 4;
}

void PortalKeysTest::failedKeyLeavesNoKeyHeld()
{
    QFETCH(QString, fault);
    QFETCH(int, keyCall);
    startPortal({fault, QString::number(keyCall)});
    QVERIFY(prepare());

    QVERIFY(!type(QStringLiteral("123")));

    // Nothing after the failed key, and every key that went down comes up.
    QTRY_VERIFY2(heldKeys().isEmpty(), qPrintable(describe(heldKeys())));
    // Gives a late press time to show in the log before checking that '3' (0x33) never went down.
    QTest::qWait(100);
    QVERIFY(!keys().contains(Key{0x33, 1}));
    QVERIFY2(heldKeys().isEmpty(), qPrintable(describe(heldKeys())));
    // The session stays: the next F2 types again.
    QVERIFY(m_desktop->canTypeKeys());
}

void PortalKeysTest::refusalHoldsForTheRunWithoutASecondDialog_data()
{
    QTest::addColumn<QString>("consent");
    QTest::newRow("the user cancelled (response 1)") << "refused";
    QTest::newRow("the dialog ended otherwise (response 2)") << "other";
    QTest::newRow("the keyboard was withheld") << "no-keyboard";
}

void PortalKeysTest::refusalHoldsForTheRunWithoutASecondDialog()
{
    QFETCH(QString, consent);
    // A token from an earlier run is spent by the dialog that was refused.
    QFile token(m_dir.filePath(QStringLiteral("token")));
    // A token stored by an earlier run, offered with the dialog that is then refused.
    QVERIFY(token.open(QIODevice::WriteOnly));
    token.write("earlier");
    token.close();
    startPortal({QStringLiteral("--consent"), consent});

    QVERIFY(!prepare());
    QCOMPARE(firstCall(QStringLiteral("SelectDevices"))
                 .value(QStringLiteral("options"))
                 .toObject()
                 .value(QStringLiteral("restore_token"))
                 .toArray(),
             (QJsonArray{"s", "earlier"}));
    // After a refusal the session is closed, and the token is gone from the file.
    QTRY_VERIFY(calls().contains(QStringLiteral("Session.Close")));
    QVERIFY(!m_desktop->canTypeKeys());
    QCOMPARE(storedToken(), QString());

    const QStringList before = calls();
    QVERIFY(!prepare());
    QVERIFY(!type(QStringLiteral("42")));
    QTest::qWait(200);
    QCOMPARE(calls(), before);
    QCOMPARE(calls().count(QStringLiteral("Start")), 1);
}

void PortalKeysTest::sessionIsKeptForLaterTransfers()
{
    startPortal({});

    QVERIFY(prepare());
    QVERIFY(type(QStringLiteral("1")));
    // The second prepare and type reuse the first session: one CreateSession and one Start in all.
    QVERIFY(prepare());
    QVERIFY(type(QStringLiteral("2")));

    QCOMPARE(calls().count(QStringLiteral("CreateSession")), 1);
    QCOMPARE(calls().count(QStringLiteral("Start")), 1);
    QCOMPARE(keys(), (QList<Key>{{0x31, 1}, {0x31, 0}, {0x32, 1}, {0x32, 0}}));
}

void PortalKeysTest::restoreTokenOfOneRunIsHandedToTheNext()
{
    startPortal({});
    QVERIFY(prepare());
    QCOMPARE(storedToken(), QStringLiteral("token-1"));

    // The program ends; the next run starts a desktop of its own on the same configuration.
    m_desktop.reset();
    QTRY_VERIFY(calls().contains(QStringLiteral("Session.Close")));
    makeDesktop();
    QVERIFY(prepare());

    QCOMPARE(calls().count(QStringLiteral("SelectDevices")), 2);
    const QList<QJsonObject> entries = log();
    QJsonObject second;
    // The last SelectDevices in the log is the one the second desktop sent.
    for (const QJsonObject& entry : entries) {
        if (entry.value(QStringLiteral("call")).toString() == QLatin1String("SelectDevices")) {
            second = entry;
        }
    }
    QCOMPARE(second.value(QStringLiteral("options"))
                 .toObject()
                 .value(QStringLiteral("restore_token"))
                 .toArray(),
             (QJsonArray{"s", "token-1"}));
    // Spent once used: the new run's token replaces it.
    QCOMPARE(storedToken(), QStringLiteral("token-2"));
}

void PortalKeysTest::portalOfVersionOneIsAskedForNoPersistence()
{
    // This token would be offered to a later portal, but a version 1 portal is given none.
    QFile token(m_dir.filePath(QStringLiteral("token")));
    QVERIFY(token.open(QIODevice::WriteOnly));
    token.write("earlier");
    token.close();
    startPortal({QStringLiteral("--version"), QStringLiteral("1")});

    QVERIFY(prepare());

    const QJsonObject options =
        firstCall(QStringLiteral("SelectDevices")).value(QStringLiteral("options")).toObject();
    // QJsonObject::keys() is sorted, so the options are exactly these two: no persist_mode and no
    // restore_token.
    QCOMPARE(options.keys(), (QStringList{"handle_token", "types"}));
}

void PortalKeysTest::portalWithoutRemoteDesktopTypesNothing()
{
    startPortal({QStringLiteral("--no-remote-desktop")});

    QVERIFY(!prepare());

    // Only the property read went out. Without the RemoteDesktop interface no session is made.
    QCOMPARE(calls(), QStringList{"Get"});
    QVERIFY(!m_desktop->canTypeKeys());
    QVERIFY(!type(QStringLiteral("42")));
}

void PortalKeysTest::portalThatChoosesItsOwnRequestPathsIsFollowed()
{
    // Its Response comes on the path that the call's reply names, after the reply.
    startPortal({QStringLiteral("--own-request-paths")});

    QVERIFY(prepare());
    QVERIFY(type(QStringLiteral("5")));

    QCOMPARE(keys(), (QList<Key>{{0x35, 1}, {0x35, 0}}));
}

void PortalKeysTest::sessionClosedByTheDesktopHoldsAsARefusal_data()
{
    QTest::addColumn<int>("closedAfter");
    QTest::addColumn<bool>("typesFirst");
    // This application is not active here: after the consent the keys wait a second for the
    // focus to come back.
    QTest::newRow("while the keys wait for the focus") << 100 << false;
    QTest::newRow("after the keys were typed") << 1500 << true;
}

void PortalKeysTest::sessionClosedByTheDesktopHoldsAsARefusal()
{
    QFETCH(int, closedAfter);
    QFETCH(bool, typesFirst);
    startPortal({QStringLiteral("--close-after-start"), QString::number(closedAfter)});

    // Preparation succeeds only in the row where the session outlives it.
    QCOMPARE(prepare(), typesFirst);
    if (typesFirst) {
        QVERIFY(type(QStringLiteral("5")));
        QCOMPARE(keys().size(), 2);
    }
    QTRY_VERIFY(calls().contains(QStringLiteral("Session.Closed")));
    QTRY_VERIFY(!m_desktop->canTypeKeys());

    QVERIFY(!type(QStringLiteral("6")));
    QVERIFY(!prepare());
    QTest::qWait(200);
    // A closed session is not replaced, and no key goes out after the close.
    QCOMPARE(calls().count(QStringLiteral("CreateSession")), 1);
    QCOMPARE(keys().size(), typesFirst ? 2 : 0);
}

void PortalKeysTest::keysymOfEachCharacter_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<uint>("keysym");
    // ASCII and Latin-1 characters keep their code as keysym.
    QTest::newRow("digit") << uint('7') << 0x37u;
    QTest::newRow("decimal comma") << uint(',') << 0x2cu;
    QTest::newRow("group dot") << uint('.') << 0x2eu;
    QTest::newRow("minus") << uint('-') << 0x2du;
    QTest::newRow("Latin-1 letter") << 0xe7u << 0xe7u; // ç
    // Above Latin-1 the keysym is 0x1000000 plus the code point: 0x130 gives 0x1000130.
    QTest::newRow("Turkish dotted capital I") << 0x130u << 0x1000130u;
    QTest::newRow("lira sign") << 0x20bau << 0x10020bau;
}

void PortalKeysTest::keysymOfEachCharacter()
{
    QFETCH(uint, character);
    QFETCH(uint, keysym);
    QCOMPARE(PortalKeys::keysymOf(char32_t(character)), keysym);
}

void PortalKeysTest::windowsAndTheKeysFollowTheApplicationsState()
{
    // The keys need the focus, so this test drives it with a real window instead of leaving the
    // application inactive.
    startPortal({});
    // The windows where the portal types: the desktop tells nothing of other programs' windows.
    FocusOnlyWindows windows;
    QSignalSpy changed(&windows, &WindowRole::activeWindowChanged);
    QSignalSpy prepared(m_desktop.get(), &KeyRole::typingPrepared);
    // No window of this application is active: the user works in another program, or the
    // desktop's consent dialog has the focus.
    QVERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);
    // While no window of this application is active, the active window is the one FocusOnlyWindows
    // names otherWindow.
    const WindowRole::Window other = windows.activeWindow();
    QCOMPARE(other.id, FocusOnlyWindows::otherWindow);
    QVERIFY(!windows.isOwnWindow(other.id));
    QVERIFY(windows.isUserWindow(other));

    // The consent is given while the dialog has the focus: the keys wait for it to come back.
    m_desktop->prepareTyping();
    QTRY_VERIFY(calls().contains(QStringLiteral("Start")));
    // Start has gone out, but preparation must still be pending while the application is inactive.
    QTest::qWait(300);
    QCOMPARE(prepared.count(), 0);

    QWindow window;
    // Showing and activating a window makes the application active on the offscreen platform. That
    // must release the waiting preparation within 500 ms.
    window.show();
    window.requestActivate();
    QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, 500);
    QCOMPARE(prepared.first().first().toBool(), true);
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    // Exactly one change of the active window, from otherWindow to ownWindow.
    QCOMPARE(changed.count(), 1);
    const WindowRole::Window own = windows.activeWindow();
    QCOMPARE(own.id, FocusOnlyWindows::ownWindow);
    QVERIFY(windows.isOwnWindow(own.id));
    QVERIFY(!windows.isUserWindow(own));
}

// Creates the application and runs the private slots in their declared order, which is why the
// focus test is declared last.
QTEST_MAIN(PortalKeysTest)
#include "PortalKeysTest.moc"
