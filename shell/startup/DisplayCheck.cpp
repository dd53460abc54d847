/*
 * Tries, before Qt starts, whether any display Qt would use accepts a connection, so that the
 * program can print a reason and end instead of Qt aborting. displayProblem reads the session
 * once, takes the platforms in order from platformsToTry, and runs the matching probe for each: a
 * real xcb connection for X11, a connect to the compositor's Unix socket for Wayland. The first
 * platform that answers ends the search; otherwise every platform's reason is joined into one
 * message.
 */
#include "shell/startup/DisplayCheck.h"

#include "shell/desktop/SessionFacts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace startup {

namespace {

// Unset and empty are treated alike: both give "".
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> platformsToTry(const SessionFacts& session)
{
    std::vector<std::string> platforms;
    const std::string chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // "wayland;xcb" lists fallbacks; "xcb:option=value" carries the plugin's options.
        std::size_t start = 0;
        // The "<=" lets the last entry, which has no ';' after it, be read. For example,
        // "wayland;xcb:opt" (15 characters) gives "wayland", then find returns npos, which min
        // turns into 15, so the entry is "xcb:opt", cut to "xcb", and start becomes 16, which ends
        // the loop.
        while (start <= chosen.size()) {
            const std::size_t end = std::min(chosen.find(';', start), chosen.size());
            const std::string entry = chosen.substr(start, end - start);
            // Empty entries from ";;" or a trailing ';' are skipped. An entry such as ":opt"
            // pushes an empty name, which matches no probe below and so counts as answering.
            if (!entry.empty()) {
                platforms.push_back(entry.substr(0, entry.find(':')));
            }
            start = end + 1;
        }
        // A value made only of separators, such as ";", falls through to the session's default
        // order.
        if (!platforms.empty()) {
            return platforms;
        }
    }
    if (session.isWayland()) {
        platforms.push_back("wayland");
    }
    // X11 always ends the default list, so displayProblem never gets an empty list.
    platforms.push_back("xcb");
    return platforms;
}

// The X server named by DISPLAY accepts a connection (authorisation included).
std::optional<std::string> xProblem(const SessionFacts& session)
{
    const std::string& display = session.display;
    if (display.empty()) {
        return "DISPLAY tanımlı değil";
    }
    // A null name makes xcb read DISPLAY itself. The returned connection carries its error even on
    // failure and is disconnected either way.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error != 0) {
        return "X ekranı " + display + " açılamadı";
    }
    return std::nullopt;
}

// A Wayland compositor listens on the socket that WAYLAND_DISPLAY names, as libwayland-client
// finds it: an absolute path, or a name in XDG_RUNTIME_DIR ("wayland-0" when unset).
std::optional<std::string> waylandProblem(const SessionFacts& session)
{
    if (!session.waylandSocket.empty()) {
        return std::nullopt; // an inherited, already connected socket
    }
    const std::string name = session.waylandName();
    const std::string path = session.waylandSocketPath();
    if (path.empty()) {
        return "Wayland ekranı " + name + " aranamadı: XDG_RUNTIME_DIR tanımlı değil";
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, hence ">="; the memcpy copies size()+1
    // bytes to include it.
    if (path.size() >= sizeof address.sun_path) {
        return "Wayland ekranının yolu çok uzun: " + path;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The socket only tests whether connect succeeds; nothing is sent, and it is closed at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!connected) {
        return "Wayland ekranı " + name + " açılamadı (" + path + ")";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> displayProblem()
{
    const SessionFacts session = SessionFacts::fromEnvironment();
    std::string reasons;
    for (const std::string& platform : platformsToTry(session)) {
        std::optional<std::string> problem;
        if (platform == "xcb") {
            problem = xProblem(session);
        } else if (platform.rfind("wayland", 0) == 0) {
            problem = waylandProblem(session);
        }
        if (!problem) {
            return std::nullopt;
        }
        // Reasons are joined in the order tried, e.g. "Wayland ekranı wayland-0 açılamadı (...);
        // DISPLAY tanımlı değil".
        reasons += (reasons.empty() ? "" : "; ") + *problem;
    }
    // Reached only when every listed platform failed.
    return "paradon: pencereyi gösterecek bir ekran yok: " + reasons +
           ".\nParadon'u bir masaüstü oturumunda çalıştırın ya da DISPLAY'i çalışan bir X "
           "sunucusuna ayarlayın.\n";
}

} // namespace startup
