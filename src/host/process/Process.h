#pragma once
// Starting other programs. Arguments go to the program as a vector; no shell
// ever sees them, so no argument can be read as a command.

#include <string>
#include <vector>

namespace vx {

// Starts argv[0] (looked up in PATH when it holds no '/') with the arguments.
// Returns the process id, or -1 when it could not be started.
int startProgram(const std::vector<std::string>& argv);

// Waits for a started program; returns its exit status, or -1 when it did not
// exit normally or `pid` is not a child.
int waitProgram(int pid);

// Starts the program and waits for it: its exit status, or -1.
int runProgram(const std::vector<std::string>& argv);

// Opens a web page or help file in the desktop's viewer (xdg-open), without
// waiting. False when the viewer could not be started.
bool openInViewer(const std::string& target);

} // namespace vx
