#pragma once

#include <QObject>
#include <QSystemTrayIcon>

// The program's icon in the notification area. A left double click hides the main window when
// it is shown and shows it in front of the others when it is hidden.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(QWidget* window, const QIcon& icon, const QString& tip, QObject* parent = nullptr);

    // Adds the icon to the notification area (nothing happens where there is none).
    void show();
    // Takes the icon out of the notification area.
    void remove();

    QSystemTrayIcon& systemTrayIcon() { return m_icon; }

    // Whether an activation of this kind toggles the window. An XEmbed tray reports a left
    // double click as Trigger then DoubleClick; a StatusNotifierItem tray only ever reports
    // Trigger, so there the activation itself toggles.
    static bool toggles(QSystemTrayIcon::ActivationReason reason, bool statusNotifierTray);
    // Hides a shown (also a minimised) window; shows, restores and raises a hidden one.
    static void toggle(QWidget* window);

    // Answers an activation of the icon.
    void activate(QSystemTrayIcon::ActivationReason reason);

private:
    bool isStatusNotifierTray() const;

    QWidget* m_window;
    QSystemTrayIcon m_icon;
};
