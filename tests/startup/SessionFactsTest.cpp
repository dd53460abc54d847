// The session's facts as the display check, the single instance and the transfer read them.
#include "shell/desktop/SessionFacts.h"

#include <gtest/gtest.h>

namespace {

// Builds SessionFacts in field order: display, Wayland display, a default-initialised third field,
// session type and runtime folder.
SessionFacts facts(std::string display, std::string waylandDisplay, std::string sessionType,
                   std::string runtimeFolder)
{
    return SessionFacts{std::move(display), std::move(waylandDisplay), {}, std::move(sessionType),
                        std::move(runtimeFolder)};
}

struct WaylandCase {
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
};

class SessionIsWayland : public testing::TestWithParam<WaylandCase> {};

// Either a non-empty Wayland display name or a session type of wayland, in any letter case, makes
// the session Wayland; an empty name together with x11, tty or an empty type does not.
TEST_P(SessionIsWayland, EitherVariableIsEnough)
{
    const WaylandCase& c = GetParam();
    EXPECT_EQ(facts(":0", c.waylandDisplay, c.sessionType, "/run/user/1000").isWayland(),
              c.wayland);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionIsWayland,
                         testing::Values(WaylandCase{"wayland-0", "wayland", true},
                                         WaylandCase{"wayland-1", "", true},
                                         // Login managers differ in case.
                                         WaylandCase{"", "Wayland", true},
                                         WaylandCase{"", "x11", false},
                                         WaylandCase{"", "", false},
                                         WaylandCase{"", "tty", false}));

// A relative display name is joined to the runtime folder, an empty name falls back to wayland-0,
// and an absolute path is used as it stands.
TEST(SessionFacts, WaylandSocketIsFoundAsLibwaylandFindsIt)
{
    EXPECT_EQ(facts("", "wayland-1", "", "/run/user/1000").waylandSocketPath(),
              "/run/user/1000/wayland-1");
    EXPECT_EQ(facts("", "", "", "/run/user/1000").waylandSocketPath(), "/run/user/1000/wayland-0");
    EXPECT_EQ(facts("", "/tmp/sway/wayland-5", "", "").waylandSocketPath(), "/tmp/sway/wayland-5");
    // A relative name without a runtime folder names no socket.
    EXPECT_EQ(facts("", "wayland-0", "", "").waylandSocketPath(), "");
}

// xServer drops a screen number that follows the colon, so ":0.1" becomes ":0" and
// "localhost:10.0" becomes "localhost:10"; an empty display stays empty.
TEST(SessionFacts, ScreensOfOneXServerAreOneDesktop)
{
    EXPECT_EQ(facts(":0.1", "", "", "").xServer(), ":0");
    EXPECT_EQ(facts(":0", "", "", "").xServer(), ":0");
    EXPECT_EQ(facts("localhost:10.0", "", "", "").xServer(), "localhost:10");
    // A dot before the colon is the host's.
    EXPECT_EQ(facts("host.example:1", "", "", "").xServer(), "host.example:1");
    EXPECT_EQ(facts("", "", "", "").xServer(), "");
}

} // namespace
