#include "shell/transfer/ClipboardKeeper.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// How long the exit waits for the child to own the clipboard.
constexpr int readyTimeoutMs = 2000;
// Beyond any descriptor this program opens.
constexpr int highestInheritedFd = 1024;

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

    // The child: only this thread exists; it keeps none of the parent's connections or files
    // (an inherited display connection would keep the parent's windows alive), and leaves the
    // terminal's process group so that Ctrl+C there does not end it. SIGPIPE is ignored: a
    // reader that goes away mid-transfer, or a display that closes, is a failed write, not the
    // end of every other reader's content.
    ::setsid();
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        std::signal(sig, sig == SIGTERM ? SIG_DFL : SIG_IGN);
    }
    const int notifyFd = ready[1];
    for (int fd = 3; fd < highestInheritedFd; ++fd) {
        if (fd != notifyFd) {
            ::close(fd);
        }
    }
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
