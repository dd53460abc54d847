#pragma once

#include <string>
#include <vector>

// The program's command line, read before the toolkit starts so that --help and --version
// answer without a display.
namespace startup {

struct CommandLine {
    enum class Action {
        Run,     // open the window (or bring a running copy's window back)
        Help,    // print helpText() and end
        Version, // print versionText() and end
        Invalid, // print invalidText(invalidArgument) and end with kExitInvalid
    };
    Action action = Action::Run;
    // Start another copy even when one already runs on this display.
    bool newInstance = false;
    // The first argument that was not understood (Action::Invalid).
    std::string invalidArgument;
};

// Exit statuses besides 0.
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitInvalid = 2;

// Reads the arguments after the program's name. The first unknown option or stray argument makes
// the whole line invalid; otherwise the first of --help and --version wins.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The texts the command line prints; each ends with a line break.
std::string helpText();
std::string versionText();
std::string invalidText(const std::string& argument);

} // namespace startup
