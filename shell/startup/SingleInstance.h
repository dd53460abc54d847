#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <list>
#include <memory>

class QSocketNotifier;

namespace startup {

// One running copy per user and display. The first copy holds a lock file and listens on a local
// socket, both in the user's runtime folder and named after the display; a later launch finds
// the lock taken and asks the first copy, through the socket, to bring its window back.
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

    // `key` names the user's display (see keyForCurrentDisplay()).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands the launch to the copy that has it.
    Role start();

    // The display the application is connected to, as a file-name part: "xcb-_0" for DISPLAY
    // ":0" (the screen number dropped), "wayland-wayland-0", or the platform's name.
    static QString keyForCurrentDisplay();

    QString socketPath() const { return m_socketPath; }

signals:
    // A later launch asked for the window.
    void showRequested();

private:
    struct Connection;

    void listen();
    void acceptLaunches();
    void readRequest(Connection& connection);
    void drop(Connection& connection);
    bool askRunningCopy();

    QString m_socketPath;
    QLockFile m_lock;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_listenerNotifier;
    std::list<Connection> m_connections;
};

} // namespace startup
