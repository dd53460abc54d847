#pragma once

#include "shell/startup/InstanceLock.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <list>
#include <memory>

class QSocketNotifier;

namespace startup {

// One running copy per user and display. The first copy holds a lock file and listens on a local
// socket, both in the user's private runtime folder and named after the display; a later launch
// finds the lock taken and asks the first copy, through the socket, to bring its window back,
// handing it the launcher's activation token so that the desktop lets the window come forward.
//
// Nothing a launch meets there can wedge it: the lock of a copy that is gone, or a lock file
// with anything in it, never blocks a start; asking a copy that does not answer (stopped, its
// socket's queue full) ends after a short time; the running copy holds a few connections at a
// time, each for a short time, and waits a little when the process runs out of descriptors.
//
// The socket is a plain Unix socket watched by QSocketNotifier: QLocalServer would load
// libQt6Network at every start, about 5 % more instructions and 1.5 MiB more memory before the
// window shows, for two short lines of text.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,     // this copy runs the window (and answers later launches when it listens)
        Forwarded, // the running copy has shown its window; this one ends with status 0
        NoAnswer,  // a copy holds the lock but did not answer; this one ends with status 1
    };

    // How long a later launch waits for the running copy's answer, connecting included.
    static constexpr int kAnswerTimeoutMs = 4000;
    // How long the running copy keeps a connection that has not sent a whole request.
    static constexpr int kIdleTimeoutMs = 2000;
    // How many connections the running copy holds at once; a new one ends the oldest.
    static constexpr int kConnectionLimit = 16;

    // `key` names the user's display (see keyForCurrentDisplay()).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands the launch, with the launcher's activation token
    // (empty when there is none), to the copy that has it.
    Role start(const QString& activationToken = {});

    // The display the application is connected to, as a file-name part: "xcb-_0" for DISPLAY
    // ":0" (the screen number dropped), "wayland-wayland-0-" and a digest of the display's whole
    // path, or the platform's name.
    static QString keyForCurrentDisplay();

    // Empty when no private runtime folder could be found (then each launch is a copy of its own).
    QString socketPath() const { return m_socketPath; }

signals:
    // A later launch asked for the window; `activationToken` is its launcher's (may be empty).
    void showRequested(const QString& activationToken);

private:
    struct Connection;

    void listen();
    void acceptLaunches();
    void readRequest(Connection& connection);
    void drop(Connection& connection);
    void dropIdle();
    void scheduleIdleCheck();
    bool askRunningCopy(const QString& activationToken);

    QString m_socketPath;
    std::unique_ptr<InstanceLock> m_lock;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_listenerNotifier;
    std::list<Connection> m_connections;
    QTimer m_idleTimer;
    // Out of descriptors: accepting pauses for a while that grows while it lasts.
    QTimer m_backOff;
    int m_backOffMs = 0;
};

} // namespace startup
