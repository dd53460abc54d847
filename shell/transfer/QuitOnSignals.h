#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Ends the event loop on SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in a terminal, the session
// or terminal ending) as closing the window does, so that everything is destroyed in order and
// the user's clipboard is put back and kept. The handler only writes to a pipe; the event loop
// reads it (the self-pipe pattern: nothing else is safe inside a signal handler).
class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    // Needs the application object to exist already; one per process.
    explicit QuitOnSignals(QObject* parent = nullptr);
    // Gives the signals their default handling back.
    ~QuitOnSignals() override;

private:
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
