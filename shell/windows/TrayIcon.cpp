#include "shell/windows/TrayIcon.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* window, const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), m_window(window), m_icon(icon)
{
    m_icon.setToolTip(tip);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);

    m_menu.setObjectName(QStringLiteral("trayMenu"));
    m_showHide = m_menu.addAction(QStringLiteral("Gizle"));
    m_showHide->setObjectName(QStringLiteral("trayShowHide"));
    connect(m_showHide, &QAction::triggered, this, [this] {
        if (m_window->isVisible()) {
            hideWindow();
        } else {
            toggle(m_window);
        }
    });
    m_menu.addSeparator();
    QAction* quit = m_menu.addAction(QStringLiteral("Çıkış"));
    quit->setObjectName(QStringLiteral("trayQuit"));
    // Closing the main window ends the program, as its close button does.
    connect(quit, &QAction::triggered, m_window, &QWidget::close);
    connect(&m_menu, &QMenu::aboutToShow, this, &TrayIcon::updateMenu);
    updateMenu();
    m_icon.setContextMenu(&m_menu);

    m_watch.setInterval(kWatchInterval);
    connect(&m_watch, &QTimer::timeout, this, &TrayIcon::keepWindowReachable);
    m_window->installEventFilter(this);
}

void TrayIcon::show()
{
    // The offscreen platform (widget tests) has no notification area at all.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    // Where no tray runs yet, Qt docks the icon as soon as one appears, and takes it away again
    // when the tray goes (it watches the tray manager's selection on X11).
    m_icon.show();
}

void TrayIcon::remove()
{
    m_icon.hide();
}

bool TrayIcon::isAvailable() const
{
    return m_availabilityCheck ? m_availabilityCheck() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailabilityCheck(std::function<bool()> check)
{
    m_availabilityCheck = std::move(check);
}

void TrayIcon::setHoldCheck(std::function<bool()> check)
{
    m_holdCheck = std::move(check);
}

bool TrayIcon::toggles(QSystemTrayIcon::ActivationReason reason, bool statusNotifierTray)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        return true;
    }
    return reason == QSystemTrayIcon::Trigger && statusNotifierTray;
}

void TrayIcon::toggle(QWidget* window)
{
    if (window->isVisible()) {
        window->hide();
        return;
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    // The icon was clicked, so there is a tray to come back from: a plain toggle.
    if (toggles(reason, reason == QSystemTrayIcon::Trigger && isStatusNotifierTray())) {
        toggle(m_window);
    }
}

void TrayIcon::hideWindow()
{
    if (isAvailable()) {
        m_window->hide();
    } else {
        m_window->showMinimized();
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Close) {
            // Closing hides the window too; that hide ends the program and is no hiding away.
            m_closing = true;
        } else if (event->type() == QEvent::Show) {
            m_closing = false;
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Someone hid the window (the icon, the value transfer). Checked once control is back
            // in the event loop, so that a hide that is undone at once (a transfer that could
            // not type its keys shows the window again) leaves it alone; then watched for as long
            // as it stays hidden, since a tray can go away at any time.
            QTimer::singleShot(0, this, &TrayIcon::keepWindowReachable);
            m_watch.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TrayIcon::keepWindowReachable()
{
    if (m_closing || m_window->isVisible()) {
        m_watch.stop();
        return;
    }
    // A window mapped again during the transfer (minimised or not) takes the focus back on
    // Wayland compositors, and the keys would land in it: it waits for the transfer to end.
    if (m_holdCheck && m_holdCheck()) {
        return;
    }
    if (!isAvailable()) {
        // Nothing could bring a hidden window back: it goes to the taskbar instead.
        m_watch.stop();
        m_window->showMinimized();
    }
}

void TrayIcon::updateMenu()
{
    m_showHide->setText(m_window->isVisible() ? QStringLiteral("Gizle") : QStringLiteral("Göster"));
}

bool TrayIcon::isStatusNotifierTray() const
{
    // Qt's XEmbed icon is a real window whose place it knows; a StatusNotifierItem is drawn
    // by the desktop, and Qt reports no place for it (QPlatformSystemTrayIcon::geometry).
    return m_icon.geometry().isEmpty();
}
