/*
 * Turns SIGTERM, SIGINT and SIGHUP into QCoreApplication::quit on the event loop: the handler
 * writes one byte to a non-blocking pipe, and a socket notifier on its read end drains it and
 * quits.
 */
#include "shell/transfer/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler; -1 when no QuitOnSignals exists.
volatile sig_atomic_t writeEnd = -1;

extern "C" void noteSignal(int signalNumber)
{
    // write may change errno under the interrupted code, so it is put back.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    // Without a pipe no handler is installed; the signals keep their default handling.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The read end is non-blocking, so this loop stops once the pipe is empty, and several
        // signals give one quit.
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : quitSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

QuitOnSignals::~QuitOnSignals()
{
    for (int signalNumber : quitSignals) {
        std::signal(signalNumber, SIG_DFL);
    }
    // Cleared before the pipe closes, so the handler never writes to a closed or reused
    // descriptor.
    writeEnd = -1;
    m_notifier.reset();
    for (int fd : m_pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}
