#include "shell/transfer/ClipboardKeeper.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// How long the exit waits for the child to own the clipboard.
constexpr int readyTimeoutMs = 2000;

// Closes every descriptor from `first` on, but `keep`. close_range() where the kernel has it
// (5.9 on), else each one up to the descriptor limit, which may lie far above 1024.
void closeInheritedFrom(int first, int keep)
{
    const auto closeRange = [](unsigned from, unsigned to) {
        if (from > to) {
            return;
        }
        if (::close_range(from, to, 0) == 0) {
            return;
        }
        const long limit = ::sysconf(_SC_OPEN_MAX);
        const unsigned last = std::min<unsigned long>(to, limit > 0 ? limit - 1 : 65535);
        for (unsigned fd = from; fd <= last; ++fd) {
            ::close(int(fd));
        }
    };
    closeRange(unsigned(first), unsigned(keep) - 1);
    closeRange(unsigned(keep) + 1, ~0U);
}

// The child's standard streams go to /dev/null: a caller reading the program's output through a
// pipe (`out=$(paradon ...)`) must see its end when the program exits, not when the child does.
void detachStandardStreams()
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0) {
            ::dup2(null, fd);
        } else {
            ::close(fd);
        }
    }
    if (null > 2) {
        ::close(null);
    }
}

} // namespace

bool ClipboardKeeper::keepInChild(const ClipboardContent& content, const Serve& serve)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child > 0) {
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        ::poll(&wait, 1, readyTimeoutMs);
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        return got == 1 && byte == 1;
    }

    // The child: only this thread exists; it keeps none of the parent's connections, files or
    // standard streams (an inherited display connection would keep the parent's windows alive,
    // an inherited stdout the caller's pipe open), and leaves the terminal's process group so
    // that Ctrl+C there does not end it. SIGPIPE is ignored: a reader that goes away
    // mid-transfer, or a display that closes, is a failed write, not the end of every other
    // reader's content.
    ::setsid();
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        std::signal(sig, sig == SIGTERM ? SIG_DFL : SIG_IGN);
    }
    // Started with a standard stream closed, the pipe may have got its number: moved above them.
    const int notifyFd = ready[1] > 2 ? ready[1] : ::fcntl(ready[1], F_DUPFD_CLOEXEC, 3);
    detachStandardStreams();
    closeInheritedFrom(3, notifyFd);
    bool reported = false;
    const auto report = [&](bool owns) {
        if (reported) {
            return;
        }
        reported = true;
        const char byte = owns ? 1 : 0;
        [[maybe_unused]] const ssize_t written = ::write(notifyFd, &byte, 1);
        ::close(notifyFd);
    };
    serve(content, report);
    report(false);
    ::_exit(0);
}
