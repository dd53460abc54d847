/*
 * Checks how TrayIcon decides whether an activation toggles the window, how toggling hides and
 * restores a plain widget, and how a hidden window is kept reachable: it stays hidden while a tray
 * is available and otherwise comes back minimised. Each test builds its own window and icon, and
 * replaces the real tray query through setAvailabilityCheck. The short qWait calls give the icon
 * time to react to a hide before the result is read. The last two tests run the main form's F2
 * path through HidingTransfer, so the transfer and the tray rule meet as they do on the desktop.
 */
#include "shell/windows/TrayIcon.h"

#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/transfer/ValueTransferInterface.h"
#include "shell/widgets/MemoField.h"
#include "shell/windows/Uparadon.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// A transfer that does what the desktop one does to the window: hides it and types elsewhere.
class HidingTransfer : public ValueTransferInterface {
public:
    // Appends each number in call order, so a test can compare the whole list, and then has the
    // caller hide itself, which the tray rule sees as a hide made by another part.
    void transfer(Caller& caller, const QString& number) override
    {
        numbers.append(number);
        caller.hideForTransfer();
    }
    // Tests set busy to true to keep a transfer in progress, which must hold the window back from
    // being shown.
    bool isBusy() const override { return busy; }
    QStringList numbers;
    bool busy = false;
};

// Looks the action up by object name and returns null when no action has that name, which is why
// callers check the result before using it.
QAction* menuAction(TrayIcon& icon, const char* name)
{
    return icon.contextMenu().findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void activationToggles_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("statusNotifierTray");
        QTest::addColumn<bool>("toggles");
        // An XEmbed tray reports a double click as Trigger and then DoubleClick: only the
        // second toggles, or the window would flicker away and back.
        QTest::newRow("xembed trigger") << int(QSystemTrayIcon::Trigger) << false << false;
        QTest::newRow("xembed double click") << int(QSystemTrayIcon::DoubleClick) << false << true;
        QTest::newRow("xembed context") << int(QSystemTrayIcon::Context) << false << false;
        QTest::newRow("xembed middle click") << int(QSystemTrayIcon::MiddleClick) << false << false;
        // A StatusNotifierItem tray never reports a double click.
        QTest::newRow("sni activation") << int(QSystemTrayIcon::Trigger) << true << true;
        QTest::newRow("sni context") << int(QSystemTrayIcon::Context) << true << false;
        QTest::newRow("sni middle click") << int(QSystemTrayIcon::MiddleClick) << true << false;
    }

    // TrayIcon::toggles is a static decision on the reason and the tray kind alone, so no window
    // or icon is needed here.
    void activationToggles()
    {
        QFETCH(int, reason);
        QFETCH(bool, statusNotifierTray);
        QFETCH(bool, toggles);
        QCOMPARE(TrayIcon::toggles(QSystemTrayIcon::ActivationReason(reason), statusNotifierTray),
                 toggles);
    }

    void toggleHidesAShownWindowAndShowsItAgain()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TrayIcon::toggle(&window);
        QVERIFY(!window.isVisible());
        // The second toggle must also activate the window, not just map it, as the active-window
        // wait checks.
        TrayIcon::toggle(&window);
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    void aMinimisedWindowCountsAsShownAndComesBackRestored()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMinimized();
        // A minimised window counts as shown, so this toggle hides it rather than restoring it,
        // and the next one brings it back in its normal state.
        TrayIcon::toggle(&window);
        QVERIFY(!window.isVisible());
        TrayIcon::toggle(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void doubleClickOnTheIconTogglesTheWindow()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TrayIcon icon(&window, QIcon(), QStringLiteral("Paradon"));
        QCOMPARE(icon.systemTrayIcon().toolTip(), QStringLiteral("Paradon"));
        icon.activate(QSystemTrayIcon::DoubleClick);
        QVERIFY(!window.isVisible());
        // A context request between the two double clicks must leave the hidden window hidden.
        icon.activate(QSystemTrayIcon::Context);
        QVERIFY(!window.isVisible());
        icon.activate(QSystemTrayIcon::DoubleClick);
        QVERIFY(window.isVisible());
    }

    // Whatever hides the window, it ends up hidden only where a tray can bring it back.
    void aHiddenWindowStaysWithinReach_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("byTheRule");
        QTest::newRow("tray, hidden by the tray rule") << true << true;
        QTest::newRow("tray, hidden by another part") << true << false;
        QTest::newRow("no tray, hidden by the tray rule") << false << true;
        QTest::newRow("no tray, hidden by another part") << false << false;
    }

    void aHiddenWindowStaysWithinReach()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(bool, byTheRule);
        QWidget window;
        TrayIcon icon(&window, QIcon(), QStringLiteral("Paradon"));
        // The check is captured by value, so tray availability stays fixed for the whole row.
        icon.setAvailabilityCheck([trayAvailable] { return trayAvailable; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (byTheRule) {
            icon.hideWindow();
        } else {
            window.hide();
        }
        // For example, with no tray and window.hide(), the window is shown again minimised within
        // this wait; with a tray, both ways of hiding leave it hidden.
        QTest::qWait(50);
        QCOMPARE(window.isVisible(), !trayAvailable);
        QCOMPARE(window.isMinimized(), !trayAvailable);
    }

    void aHiddenWindowComesBackMinimisedWhenTheTrayGoes()
    {
        QWidget window;
        TrayIcon icon(&window, QIcon(), QStringLiteral("Paradon"));
        bool trayAvailable = true;
        // Captured by reference, so setting the flag to false below is seen on the icon's next
        // periodic check.
        icon.setAvailabilityCheck([&trayAvailable] { return trayAvailable; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        icon.activate(QSystemTrayIcon::DoubleClick);
        QTest::qWait(50);
        QVERIFY(!window.isVisible());
        trayAvailable = false;
        // Waits up to three check intervals, so at least one check runs after the tray goes away.
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 3 * int(TrayIcon::kWatchInterval.count()));
        QVERIFY(window.isMinimized());
    }

    void aHideUndoneAtOnceOrAClosedWindowIsLeftAlone()
    {
        QWidget window;
        TrayIcon icon(&window, QIcon(), QStringLiteral("Paradon"));
        icon.setAvailabilityCheck([] { return false; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A transfer that could not type its keys shows the window again straight away.
        window.hide();
        window.show();
        QTest::qWait(50);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        // Closing hides the window on its way out; it must not come back as a taskbar entry.
        window.close();
        QTest::qWait(50);
        QVERIFY(!window.isVisible());
    }

    void theContextMenuShowsHidesAndQuits()
    {
        QWidget window;
        TrayIcon icon(&window, QIcon(), QStringLiteral("Paradon"));
        icon.setAvailabilityCheck([] { return true; });
        QCOMPARE(icon.systemTrayIcon().contextMenu(), &icon.contextMenu());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction* showHide = menuAction(icon, "trayShowHide");
        QAction* quit = menuAction(icon, "trayQuit");
        QVERIFY(showHide != nullptr && quit != nullptr);
        QCOMPARE(quit->text(), QStringLiteral("Çıkış"));

        // The menu is never really opened here, so aboutToShow is emitted by hand to make the
        // action relabel itself from the window's state: Gizle while it is shown, Göster while it
        // is hidden.
        emit icon.contextMenu().aboutToShow();
        QCOMPARE(showHide->text(), QStringLiteral("Gizle"));
        showHide->trigger();
        QVERIFY(!window.isVisible());
        emit icon.contextMenu().aboutToShow();
        QCOMPARE(showHide->text(), QStringLiteral("Göster"));
        showHide->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Quitting must hide the window; the test checks only that it is no longer visible.
        quit->trigger();
        QVERIFY(!window.isVisible());
    }

    void f2WithoutATrayMinimisesTheMainWindow()
    {
        RecordingDesktopServices services;
        TForm1 form(services);
        HidingTransfer transfer;
        form.setValueTransfer(&transfer);
        form.trayIcon().setAvailabilityCheck([] { return false; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* eskitl = form.findChild<MemoField*>(QStringLiteral("txteskitl"));
        // The typed digits reach the transfer through F2 exactly as entered, and with no tray the
        // hidden form must come back minimised.
        QTest::keyClicks(eskitl, QStringLiteral("2500000"));
        QTest::keyClick(eskitl, Qt::Key_F2);
        QCOMPARE(transfer.numbers, QStringList{QStringLiteral("2500000")});
        QTRY_VERIFY(form.isVisible());
        QVERIFY(form.isMinimized());
    }

    void withoutATrayTheWindowStaysHiddenUntilTheTransferEnds()
    {
        // Mapped again while the keys are on their way, even minimised, the window would take
        // the focus back on a Wayland compositor and receive the keys itself.
        RecordingDesktopServices services;
        TForm1 form(services);
        HidingTransfer transfer;
        transfer.busy = true;
        form.setValueTransfer(&transfer);
        form.trayIcon().setAvailabilityCheck([] { return false; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* eskitl = form.findChild<MemoField*>(QStringLiteral("txteskitl"));
        QTest::keyClicks(eskitl, QStringLiteral("7"));
        QTest::keyClick(eskitl, Qt::Key_F2);
        // Waits one check interval plus 200 ms so that at least one check runs while the transfer
        // is busy, and the form must still be hidden after it.
        QTest::qWait(int(TrayIcon::kWatchInterval.count()) + 200);
        QVERIFY(!form.isVisible());

        transfer.busy = false;
        // Runs the reachability rule directly instead of waiting for the timer, so the form is
        // shown and minimised by the time this call returns.
        form.trayIcon().keepWindowReachable();
        QVERIFY(form.isVisible());
        QVERIFY(form.isMinimized());
    }
};

// The macro sets up fonts and style before the test object and its windows are made.
PARADON_WIDGET_TEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
