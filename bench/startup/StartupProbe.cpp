#include "bench/startup/StartupProbe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Windows of the measured program may vanish between an event and our look at them; a
// BadWindow then is expected, not fatal.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

long readPeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// The time on a CPU of every thread of the process so far (schedstat's first field, in
// nanoseconds); the clock-tick counters of /proc/<pid>/stat are too coarse for a start-up.
double readCpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) {
        return 0;
    }
    double nanoseconds = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu) {
            nanoseconds += onCpu;
        }
    }
    closedir(folder);
    return nanoseconds / 1e6;
}

// Ends the launched program however the measurement ended.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard() { end(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    bool exitedEarly()
    {
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return true;
        }
        return false;
    }

    void end()
    {
        if (m_pid <= 0) {
            return;
        }
        kill(m_pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = 0;
    }

private:
    pid_t m_pid;
};

} // namespace

StartupProbe::StartupProbe()
{
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    }
    XSetErrorHandler(ignoreXError);
    m_root = DefaultRootWindow(m_display);
    m_wmProtocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_netWmPing = XInternAtom(m_display, "_NET_WM_PING", False);
    m_netWmPid = XInternAtom(m_display, "_NET_WM_PID", False);
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8String = XInternAtom(m_display, "UTF8_STRING", False);
    // SubstructureNotify reports new top-level windows and frame maps; StructureNotify is the
    // mask Qt (and the EWMH) send _NET_WM_PING replies to the root window with.
    XSelectInput(m_display, m_root, SubstructureNotifyMask | StructureNotifyMask);
}

StartupProbe::~StartupProbe()
{
    XCloseDisplay(m_display);
}

StartupSample StartupProbe::measure(const std::vector<std::string>& command,
                                    const std::string& title, std::chrono::milliseconds timeout)
{
    // Events left over from the previous program are no use here.
    XSync(m_display, True);

    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    ChildGuard child(pid);

    const auto deadline = start + timeout;
    StartupSample sample;
    Window target = None;
    std::set<Window> candidates;
    int pingsAnswered = 0;

    auto consider = [&](Window window) {
        if (target == None && candidates.count(window) != 0 && belongsTo(window, pid, title) &&
            isViewable(window)) {
            target = window;
            sample.mappedMs = millisecondsSince(start);
            sendPing(target, ++m_pingToken);
        }
    };

    while (pingsAnswered < 2) {
        if (child.exitedEarly()) {
            throw std::runtime_error(command[0] + " exited before its window was idle");
        }
        XEvent event;
        if (!nextEvent(event, deadline)) {
            if (Clock::now() >= deadline) {
                throw std::runtime_error("no window titled \"" + title + "\" became idle in time");
            }
            continue;
        }
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == m_root && !event.xcreatewindow.override_redirect) {
                const Window window = event.xcreatewindow.window;
                // Selected before looking, so a map that happens after the look is reported.
                XSelectInput(m_display, window,
                             StructureNotifyMask | ExposureMask | PropertyChangeMask);
                candidates.insert(window);
                consider(window);
            }
            break;
        case Expose:
            consider(event.xexpose.window);
            break;
        case PropertyNotify:
            consider(event.xproperty.window);
            break;
        case MapNotify:
            if (event.xmap.event == m_root) {
                // A window manager's frame was mapped: its client may be viewable now.
                for (Window window : candidates) {
                    consider(window);
                }
            } else {
                consider(event.xmap.window);
            }
            break;
        case ClientMessage:
            if (target != None && event.xclient.message_type == m_wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == m_netWmPing &&
                static_cast<Window>(event.xclient.data.l[2]) == target &&
                event.xclient.data.l[1] == m_pingToken) {
                // The first answer may come before the event loop has delivered the queued
                // expose and painted; the second comes from a later pass through the loop.
                if (++pingsAnswered < 2) {
                    sendPing(target, ++m_pingToken);
                }
            }
            break;
        default:
            break;
        }
    }
    sample.idleMs = millisecondsSince(start);
    sample.cpuMs = readCpuMs(pid);
    sample.peakKiB = readPeakKiB(pid);
    child.end();
    return sample;
}

bool StartupProbe::nextEvent(XEvent& event, Clock::time_point deadline)
{
    if (XPending(m_display) > 0) {
        XNextEvent(m_display, &event);
        return true;
    }
    XFlush(m_display);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return false;
    }
    // Short waits, so that a program that dies without a window is noticed quickly.
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    if (XPending(m_display) > 0) {
        XNextEvent(m_display, &event);
        return true;
    }
    return false;
}

bool StartupProbe::belongsTo(Window window, long pid, const std::string& title)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool pidMatches = false;
    if (XGetWindowProperty(m_display, window, m_netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        pidMatches = format == 32 && count == 1 && *reinterpret_cast<long*>(data) == pid;
    }
    if (data != nullptr) {
        XFree(data);
        data = nullptr;
    }
    if (!pidMatches) {
        return false;
    }
    // Extended Window Manager Hints, "Application Window Properties": read _NET_WM_NAME first
    // and fall back to WM_NAME.
    std::string name;
    if (XGetWindowProperty(m_display, window, m_netWmName, 0, 1024, False, m_utf8String, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        name.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* wmName = nullptr;
        if (XFetchName(m_display, window, &wmName) != 0 && wmName != nullptr) {
            name = wmName;
            XFree(wmName);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return name == title;
}

bool StartupProbe::isViewable(Window window)
{
    // A tray icon's window carries the program's name and pid too, but bypasses the window
    // manager.
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable && !attributes.override_redirect;
}

void StartupProbe::sendPing(Window window, long token)
{
    // Extended Window Manager Hints, "_NET_WM_PING": the window manager's liveness check, which
    // the client answers from its event loop by sending the message back to the root window.
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = m_wmProtocols;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(m_netWmPing);
    ping.xclient.data.l[1] = token;
    ping.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &ping);
    XFlush(m_display);
}
