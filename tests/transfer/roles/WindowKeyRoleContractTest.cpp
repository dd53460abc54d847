// What every window and key layer promises the transfer's steps, held against each
// implementation with windows and keys that runs headless: the X11 layer (on Xvfb with icewm)
// and the wlroots layer (on sway). The other programs' windows are real ones: the test's plain
// X11 window (TEST_WINDOW) there, foot on sway. The portal's keys are held to the same promises
// against its stand-in (portal_keys_tests), the focus-only windows there too.
//
//   window_key_role_contract_tests x11|wlroots [Qt Test options]
#include "TransferLayers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QString layerName;

// A window of this process that notes the keys it receives.
class KeyLoggingWindow : public QRasterWindow {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << QStringLiteral("%1%2").arg(
            event->modifiers().testFlag(Qt::ControlModifier) ? QStringLiteral("ctrl+") : QString(),
            QKeySequence(event->key()).toString());
    }
};

} // namespace

class WindowKeyRoleContractTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void otherProgramsWindowsAreTheUsersAndComeBackWhenAsked();
    void aWindowIsThatProgramsOnly();
    void ownWindowIsNoPlaceToType();
    void closedWindowIsReportedAndForgotten();
    void pasteReachesTheFocusedWindowAsCtrlVAndLeavesNoKeyHeld();
    void keysReportFromTheEventLoop();

private:
    WindowRole& windows() { return m_layer->windows(); }
    KeyRole& keys() { return m_layer->keys(); }
    // Starts another program's window titled title and waits until the desktop reports it
    // active.
    WindowRole::Window startOtherWindow(const QString& title);
    void showOwnWindow(QWindow& window);

    std::unique_ptr<TransferDesktop> m_layer;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void WindowKeyRoleContractTest::init()
{
    m_layer = transferlayers::make(layerName);
    QVERIFY2(m_layer != nullptr, "the layer cannot run here");
}

void WindowKeyRoleContractTest::cleanup()
{
    for (auto& process : m_processes) {
        process->kill();
        process->waitForFinished(3000);
    }
    m_processes.clear();
    m_layer.reset();
}

WindowRole::Window WindowKeyRoleContractTest::startOtherWindow(const QString& title)
{
    const WindowRole::WindowId before = windows().activeWindow().id;
    auto process = std::make_unique<QProcess>();
    if (layerName == QLatin1String("x11")) {
        process->start(qEnvironmentVariable("TEST_WINDOW"), {title});
    } else {
        process->start(QStringLiteral("foot"),
                       {QStringLiteral("--title"), title, QStringLiteral("sleep"),
                        QStringLiteral("600")});
    }
    if (!process->waitForStarted(5000)) {
        return {};
    }
    m_processes.push_back(std::move(process));
    const qint64 pid = m_processes.back()->processId();
    // A new window of another program gets the focus on both desktops. Toplevels name no
    // process: the new one is the active window that was not active before.
    WindowRole::Window active;
    const bool shown = QTest::qWaitFor(
        [&] {
            active = windows().activeWindow();
            return active.id != 0 && active.id != before && !windows().isOwnWindow(active.id) &&
                   (active.pid == 0 || active.pid == pid);
        },
        10000);
    return shown ? active : WindowRole::Window{};
}

void WindowKeyRoleContractTest::showOwnWindow(QWindow& window)
{
    window.setTitle(QStringLiteral("Own window of the test"));
    window.resize(240, 120);
    window.show();
    window.requestActivate();
}

void WindowKeyRoleContractTest::otherProgramsWindowsAreTheUsersAndComeBackWhenAsked()
{
    const WindowRole::Window first = startOtherWindow(QStringLiteral("First"));
    QVERIFY(first.id != 0);
    QVERIFY(!windows().isOwnWindow(first.id));
    QVERIFY(windows().isUserWindow(first));
    QVERIFY(windows().sameClient(first.id, first.id));

    const WindowRole::Window second = startOtherWindow(QStringLiteral("Second"));
    QTRY_VERIFY_WITH_TIMEOUT(windows().activeWindow().id != first.id, 10000);
    QVERIFY(second.id != 0 && second.id != first.id);
    QVERIFY(windows().isUserWindow(second));
    QVERIFY(!windows().sameClient(first.id, second.id));

    QSignalSpy changed(&windows(), &WindowRole::activeWindowChanged);
    windows().requestActivation(first.id);
    QTRY_COMPARE_WITH_TIMEOUT(windows().activeWindow().id, first.id, 5000);
    // The question goes to the display server at once; the event that reports the change may
    // still be on its way.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
    QCOMPARE(windows().activeWindow(), first);
}

void WindowKeyRoleContractTest::aWindowIsThatProgramsOnly()
{
    // An id remembered for one program's window names no other program's.
    const WindowRole::Window window = startOtherWindow(QStringLiteral("Receiver"));
    QVERIFY(window.id != 0);
    QVERIFY(windows().isUserWindow(window));
    WindowRole::Window another = window;
    another.program = "another-program";
    QVERIFY(!windows().isUserWindow(another));
}

void WindowKeyRoleContractTest::ownWindowIsNoPlaceToType()
{
    QRasterWindow own;
    showOwnWindow(own);
    QTRY_VERIFY_WITH_TIMEOUT(windows().isOwnWindow(windows().activeWindow().id), 10000);
    QVERIFY(!windows().isUserWindow(windows().activeWindow()));
}

void WindowKeyRoleContractTest::closedWindowIsReportedAndForgotten()
{
    const WindowRole::Window window = startOtherWindow(QStringLiteral("Closing"));
    QVERIFY(window.id != 0);
    QSignalSpy closed(&windows(), &WindowRole::windowClosed);
    // Asking about it watches it.
    QVERIFY(windows().isUserWindow(window));
    m_processes.back()->kill();
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(closed.cbegin(), closed.cend(),
                    [&](const QList<QVariant>& signal) {
                        return signal.at(0).value<WindowRole::WindowId>() == window.id;
                    }),
        5000);
    QVERIFY(!windows().isUserWindow(window));
}

void WindowKeyRoleContractTest::pasteReachesTheFocusedWindowAsCtrlVAndLeavesNoKeyHeld()
{
    KeyLoggingWindow own;
    showOwnWindow(own);
    QTRY_VERIFY_WITH_TIMEOUT(own.isActive() && windows().isOwnWindow(windows().activeWindow().id),
                             10000);
    QVERIFY(keys().canTypeKeys());
    QVERIFY(!keys().modifiersHeld());

    QVERIFY(keys().sendPaste());
    QTRY_VERIFY_WITH_TIMEOUT(own.keys.contains(QStringLiteral("ctrl+V")), 5000);
    keys().endPaste();
    QVERIFY(!keys().modifiersHeld());
    // A key typed now arrives without Control.
    QTest::qWait(200);
    QVERIFY(keys().sendPaste());
    QTRY_COMPARE_WITH_TIMEOUT(own.keys.count(QStringLiteral("ctrl+V")), 2, 5000);
    keys().endPaste();
    QVERIFY2(!own.keys.contains(QStringLiteral("V")), qPrintable(own.keys.join(' ')));
}

void WindowKeyRoleContractTest::keysReportFromTheEventLoop()
{
    // The steps connect before asking, but a report inside the call would come before the step
    // that waits for it had begun.
    QSignalSpy prepared(&keys(), &KeyRole::typingPrepared);
    keys().prepareTyping();
    QCOMPARE(prepared.count(), 0);
    QVERIFY(prepared.wait(5000));
    QCOMPARE(prepared.count(), 1);

    QSignalSpy typed(&keys(), &KeyRole::textTyped);
    keys().typeText(QStringLiteral("5"));
    QCOMPARE(typed.count(), 0);
    QVERIFY(typed.wait(5000));
    QCOMPARE(typed.count(), 1);
}

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "x11") != 0 && std::strcmp(argv[1], "wlroots") != 0)) {
        std::fprintf(stderr, "usage: %s x11|wlroots [Qt Test options]\n", argv[0]);
        return 2;
    }
    layerName = QString::fromLatin1(argv[1]);
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    int restCount = int(rest.size());
    qRegisterMetaType<WindowRole::WindowId>("WindowRole::WindowId");
    QGuiApplication app(restCount, rest.data());
    WindowKeyRoleContractTest test;
    return QTest::qExec(&test, restCount, rest.data());
}

#include "WindowKeyRoleContractTest.moc"
