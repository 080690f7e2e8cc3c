#pragma once
// Requests to end from outside the program: SIGTERM (a session manager at
// logout), SIGHUP (the terminal that started it closed) and SIGINT (Ctrl+C).
// The handler only notes the signal; the program ends itself at its next
// check, outside the handler, where saving is safe. A second signal while it
// ends changes nothing.
//
// Helpers the program forks without a new program (the window system's
// message-box helper) take the signals' default actions and are killed when
// the program ends, so they never keep it running.

namespace vx {

// Installs the handlers for this process. SDL must not install its own (it
// would turn them into a close request, which shows the exit picture).
void catchTerminationSignals();

// Gives the signals their default actions again; a signal that arrived
// meanwhile then ends the process.
void stopCatchingTerminationSignals();

// The first termination signal that arrived, 0 when none did.
int terminationSignal();

// Ends the process as the signal's default action would, so that its parent
// sees how it ended.
[[noreturn]] void endBySignal(int signal);

// While a forked helper runs in the foreground (a message box), a termination
// signal ends the helper, so that the program's wait for it returns.
void watchForegroundHelper(bool watching);

} // namespace vx
