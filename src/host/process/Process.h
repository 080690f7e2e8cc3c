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

// Opens a web page or help file in the desktop's viewer (xdg-open) without
// waiting: the opener's id, or -1 when it could not be started. Whether the
// viewer took the target is known only once the opener has ended.
int openInViewer(const std::string& target);

enum ViewerOutcome { VIEWER_PENDING, VIEWER_OPENED, VIEWER_FAILED };

// Without blocking: how the opener ended, or VIEWER_PENDING while it runs.
// An ended opener is told once and then forgotten; an id this module did not
// start reads as failed.
ViewerOutcome viewerOutcome(int opener);

// Reaps every opener that has ended, keeping its outcome for viewerOutcome,
// so that none is left a zombie while nobody asks. Never blocks.
void reapViewers();

} // namespace vx
