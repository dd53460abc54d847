#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <string>
#include <vector>

// What one start of a program cost.
struct StartupSample {
    double mappedMs = 0; // launch to its window being viewable
    double idleMs = 0;   // launch to its event loop having answered after the map
    double cpuMs = 0;    // CPU time of all its threads until idle: less disturbed by load
    long peakKiB = 0;    // VmHWM once idle
};

// Starts programs on an X display and measures how long each takes until its main window is
// viewable and its event loop idle, and how much memory it has used by then.
class StartupProbe {
public:
    // Opens the display named by DISPLAY; throws std::runtime_error when that fails.
    StartupProbe();
    ~StartupProbe();
    StartupProbe(const StartupProbe&) = delete;
    StartupProbe& operator=(const StartupProbe&) = delete;

    // Launches `command`, waits for its top-level window titled `title` to be viewable and to
    // answer two _NET_WM_PING rounds, reads its VmHWM, then ends it. Throws on timeout or when
    // the program exits early.
    StartupSample measure(const std::vector<std::string>& command, const std::string& title,
                          std::chrono::milliseconds timeout);

private:
    bool nextEvent(XEvent& event, std::chrono::steady_clock::time_point deadline);
    bool belongsTo(Window window, long pid, const std::string& title);
    // Viewable and managed by the window manager (not override-redirect).
    bool isViewable(Window window);
    void sendPing(Window window, long token);

    Display* m_display = nullptr;
    Window m_root = 0;
    Atom m_wmProtocols = 0;
    Atom m_netWmPing = 0;
    Atom m_netWmPid = 0;
    Atom m_netWmName = 0;
    Atom m_utf8String = 0;
    long m_pingToken = 0;
};
