#pragma once
// Starts the simulator, waits for it to end, then opens the product's web
// page. No window, no settings, no command line.

#include <string>

namespace vx {

// Shown (a message box where a display exists, else standard error) when the
// simulator cannot be started.
inline constexpr const char* INSTALLATION_DAMAGED =
    "Installation damaged/malfunctioning.\nRe-installing the application may fix the problem.";

// The simulator's program in the folder of `launcherPath`.
std::string simulatorBeside(const std::string& launcherPath);

// The launcher whose own program is `launcherPath`; always 0. The exit code
// of the simulator is not looked at: only a simulator that cannot be started
// at all is a failure, and then no page is opened.
int runLauncher(const std::string& launcherPath);

} // namespace vx
