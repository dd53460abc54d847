#include "shell/TrayIcon.h"

#include "ShellTestMain.h"

#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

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
        icon.activate(QSystemTrayIcon::Context);
        QVERIFY(!window.isVisible());
        icon.activate(QSystemTrayIcon::DoubleClick);
        QVERIFY(window.isVisible());
    }
};

PARADON_WIDGET_TEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
