#include "shell/TrayIcon.h"

#include <QGuiApplication>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* window, const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), m_window(window), m_icon(icon)
{
    m_icon.setToolTip(tip);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
}

void TrayIcon::show()
{
    // The offscreen platform (widget tests) has no notification area at all.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    // With no tray running yet, Qt docks the icon as soon as one appears.
    m_icon.show();
}

void TrayIcon::remove()
{
    m_icon.hide();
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
    if (toggles(reason, reason == QSystemTrayIcon::Trigger && isStatusNotifierTray())) {
        toggle(m_window);
    }
}

bool TrayIcon::isStatusNotifierTray() const
{
    // Qt's XEmbed icon is a real window whose place it knows; a StatusNotifierItem is drawn
    // by the desktop, and Qt reports no place for it (QPlatformSystemTrayIcon::geometry).
    return m_icon.geometry().isEmpty();
}
