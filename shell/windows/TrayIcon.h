#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>

class QAction;

// The program's icon in the notification area. A left double click hides the main window when
// it is shown and shows it in front of the others when it is hidden; its context menu does the
// same and quits.
//
// It also keeps the window within reach: where no notification area is there to bring a hidden
// window back (no XEmbed tray manager, no StatusNotifierItem host, as on a stock GNOME desktop),
// a window that something hides is minimised instead, so that it stays in the taskbar or dock;
// and a window that is hidden when the tray goes away comes back minimised.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // How often a hidden window checks that the tray that can bring it back is still there.
    static constexpr std::chrono::milliseconds kWatchInterval{1000};

    TrayIcon(QWidget* window, const QIcon& icon, const QString& tip, QObject* parent = nullptr);

    // Adds the icon to the notification area (nothing happens where there is none).
    void show();
    // Takes the icon out of the notification area.
    void remove();

    QSystemTrayIcon& systemTrayIcon() { return m_icon; }
    QMenu& contextMenu() { return m_menu; }

    // Whether a notification area is there now to show the icon and bring the window back.
    bool isAvailable() const;
    // Replaces the question asked of the desktop by isAvailable (tests).
    void setAvailabilityCheck(std::function<bool()> check);
    // Sets the question whether the window is hidden for a while by a part that brings it back
    // or lets it go when it ends (the value transfer); until then it is left hidden even without
    // a tray. That part calls keepWindowReachable() when it is done.
    void setHoldCheck(std::function<bool()> check);

    // Whether an activation of this kind toggles the window. An XEmbed tray reports a left
    // double click as Trigger then DoubleClick; a StatusNotifierItem tray only ever reports
    // Trigger, so there the activation itself toggles.
    static bool toggles(QSystemTrayIcon::ActivationReason reason, bool statusNotifierTray);
    // Hides a shown (also a minimised) window; shows, restores and raises a hidden one.
    static void toggle(QWidget* window);

    // Answers an activation of the icon.
    void activate(QSystemTrayIcon::ActivationReason reason);
    // Hides the window where the tray can bring it back, and minimises it where there is none.
    void hideWindow();
    // Minimises a hidden window that no tray can bring back (unless it is held hidden).
    void keepWindowReachable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isStatusNotifierTray() const;
    void updateMenu();

    QWidget* m_window;
    std::function<bool()> m_availabilityCheck;
    std::function<bool()> m_holdCheck;
    // The menu before the icon: the icon refers to it until it goes.
    QMenu m_menu;
    QAction* m_showHide = nullptr;
    QSystemTrayIcon m_icon;
    QTimer m_watch;
    bool m_closing = false;
};
