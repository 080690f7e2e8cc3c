#include "host/process/TerminationSignals.h"

#include <SDL.h>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vx {

namespace {

constexpr int CAUGHT[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t helperWatched = 0;
pid_t ownerProcess = 0;
// Written by a forked helper at its start: shared, so the program's handler
// can end the helper that it waits for.
volatile pid_t* helperProcess = nullptr;

void takeDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

// Async-signal-safe calls only.
void noteSignal(int signal)
{
    if (::getpid() != ownerProcess) {
        takeDefaultAction(signal);
        return;
    }
    if (pendingSignal == 0)
        pendingSignal = signal;
    if (helperWatched && helperProcess && *helperProcess > 0)
        ::kill(*helperProcess, SIGKILL);
}

void inForkedChild()
{
    if (helperProcess)
        *helperProcess = ::getpid();
    // A helper never outlives the program that waits for its answer.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

void catchTerminationSignals()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ownerProcess = ::getpid();
    if (!helperProcess) {
        void* page = ::mmap(nullptr, sizeof(pid_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED)
            helperProcess = static_cast<volatile pid_t*>(page);
        ::pthread_atfork(nullptr, nullptr, inForkedChild);
    }
    struct sigaction action {};
    action.sa_handler = noteSignal;
    // The other termination signals wait while one is noted; interrupted
    // calls of the libraries carry on.
    sigemptyset(&action.sa_mask);
    for (int s : CAUGHT)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : CAUGHT)
        ::sigaction(s, &action, nullptr);
}

void stopCatchingTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : CAUGHT)
        ::sigaction(s, &action, nullptr);
    if (const int signal = pendingSignal) {
        pendingSignal = 0;
        endBySignal(signal);
    }
}

int terminationSignal() { return pendingSignal; }

void endBySignal(int signal)
{
    takeDefaultAction(signal);
    // Not reached for a signal whose default action ends the process.
    ::_exit(128 + signal);
}

void watchForegroundHelper(bool watching)
{
    if (helperProcess)
        *helperProcess = 0;
    helperWatched = watching ? 1 : 0;
}

} // namespace vx
