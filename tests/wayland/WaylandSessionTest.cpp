/*
 * Checks how a session is judged to be Wayland: the data rows feed wayland::isWaylandSession the
 * Qt platform name, WAYLAND_DISPLAY and XDG_SESSION_TYPE directly, and a second test sets the real
 * environment so that wayland::currentSession and the no-argument isWaylandSession read it. The
 * rows expect a Wayland verdict from any of the three signs, since XWayland runs Qt on xcb.
 */
#include "shell/transfer/wayland/WaylandSession.h"

#include <QGuiApplication>
#include <QTest>

class WaylandSessionTest : public QObject {
    Q_OBJECT
private slots:
    void recognisedWhateverPlatformQtRunsOn_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("Qt on Wayland") << "wayland"
                                       << "wayland-0"
                                       << "wayland" << true;
        // A Wayland platform name is enough on its own, even with both variables empty.
        QTest::newRow("Qt's EGL Wayland plugin") << "wayland-egl"
                                                 << ""
                                                 << "" << true;
        QTest::newRow("XWayland, both variables") << "xcb"
                                                  << "wayland-0"
                                                  << "wayland" << true;
        // Under xcb, a display name alone marks XWayland, whatever its number.
        QTest::newRow("XWayland, display only") << "xcb"
                                                << "wayland-1"
                                                << "" << true;
        // The capital letter checks that the session type is compared without regard to case.
        QTest::newRow("XWayland, session type only") << "xcb"
                                                     << ""
                                                     << "Wayland" << true;
        QTest::newRow("plain X11") << "xcb"
                                   << ""
                                   << "x11" << false;
        QTest::newRow("X11, no session type") << "xcb"
                                              << ""
                                              << "" << false;
        // A session type other than wayland, with no display name, gives no Wayland verdict.
        QTest::newRow("console session") << "xcb"
                                         << ""
                                         << "tty" << false;
    }

    void recognisedWhateverPlatformQtRunsOn()
    {
        QFETCH(QString, platform);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, sessionType);
        QFETCH(bool, wayland);
        QCOMPARE(wayland::isWaylandSession({platform, waylandDisplay, sessionType}), wayland);
    }

    void readsThisProcessEnvironment()
    {
        qputenv("WAYLAND_DISPLAY", "wayland-7");
        qputenv("XDG_SESSION_TYPE", "wayland");
        const wayland::SessionFacts facts = wayland::currentSession();
        QCOMPARE(facts.platformName, QGuiApplication::platformName());
        QCOMPARE(facts.waylandDisplay, QStringLiteral("wayland-7"));
        QCOMPARE(facts.sessionType, QStringLiteral("wayland"));
        // With no arguments, the verdict comes from currentSession's facts.
        QVERIFY(wayland::isWaylandSession());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        // This holds only if Qt runs the test on a platform other than wayland or wayland-egl,
        // since either name alone gives a Wayland verdict.
        QVERIFY(!wayland::isWaylandSession());
    }
};

QTEST_MAIN(WaylandSessionTest)
#include "WaylandSessionTest.moc"
