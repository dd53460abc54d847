#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArrayList>
#include <QObject>
#include <cstdint>
#include <vector>

// Watches the X11 events that the value transfer needs but Qt handles by itself: changes of the
// window manager's active window, and other programs' requests for the clipboard that this
// process owns. Inert where the application does not run on X11.
class X11DesktopWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Reports requests for the given clipboard targets only (X atom names, as Qt serves them).
    explicit X11DesktopWatcher(const QByteArrayList& clipboardTargets, QObject* parent = nullptr);
    ~X11DesktopWatcher() override;

    // Whether the application runs on X11 and the watcher sees its events.
    bool isActive() const;
    // The _NET_ACTIVE_WINDOW atom; 0 when inactive.
    std::uint32_t activeWindowAtom() const { return m_activeWindowAtom; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The root window's _NET_ACTIVE_WINDOW changed.
    void activeWindowChanged();
    // requestor asked for the clipboard in one of the watched targets; Qt answers it right after.
    void clipboardRequested(std::uint32_t requestor);

private:
    void* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::uint32_t m_clipboardAtom = 0;
    std::vector<std::uint32_t> m_targets;
};
