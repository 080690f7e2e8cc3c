/*
 * Starts child programs, waits for them and follows desktop openers without blocking. A pid from
 * startProgram has to go to waitProgram to be reaped. The pids of openInViewer go into the
 * openers() list instead, where reapViewers records how each ended and viewerOutcome hands the
 * result out and drops the entry.
 */
#include "host/process/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace vx {

int startProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow argv's strings, which outlive the spawn call; the null pushed after them
    // marks the end of the list.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return int(pid);
}

int waitProgram(int pid)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    pid_t r;
    do {
        // A caught signal can interrupt the wait before the child has ended, so it is taken up
        // again.
        r = ::waitpid(pid_t(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    // A child killed by a signal has no exit status and reads as -1.
    if (r != pid_t(pid) || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int runProgram(const std::vector<std::string>& argv)
{
    int pid = startProgram(argv);
    return pid < 0 ? -1 : waitProgram(pid);
}

namespace {

struct Opener {
    int pid;
    ViewerOutcome outcome;
};

// The openers started and not yet told; one thread only, like the frame loop.
std::vector<Opener>& openers()
{
    static std::vector<Opener> started;
    return started;
}

} // namespace

int openInViewer(const std::string& target)
{
    if (target.empty())
        return -1;
    // "--" is not understood by xdg-open; a target starting with '-' would be
    // read as an option, so it is refused.
    if (target[0] == '-')
        return -1;
    const int pid = startProgram({"xdg-open", target});
    if (pid > 0)
        openers().push_back({pid, VIEWER_PENDING});
    return pid > 0 ? pid : -1;
}

void reapViewers()
{
    for (Opener& o : openers()) {
        // An ended child is already reaped and its pid may be in use again, so it must not be
        // waited for twice.
        if (o.outcome != VIEWER_PENDING)
            continue;
        int status = 0;
        pid_t r;
        do {
            // WNOHANG gives 0 while the child runs, which leaves the entry pending.
            r = ::waitpid(pid_t(o.pid), &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        // xdg-open exits non-zero when no viewer took the target.
        if (r == pid_t(o.pid))
            o.outcome = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? VIEWER_OPENED : VIEWER_FAILED;
        else if (r < 0)
            o.outcome = VIEWER_FAILED;
    }
}

ViewerOutcome viewerOutcome(int opener)
{
    reapViewers();
    std::vector<Opener>& all = openers();
    auto found = std::find_if(all.begin(), all.end(), [opener](const Opener& o) { return o.pid == opener; });
    if (found == all.end())
        return VIEWER_FAILED;
    const ViewerOutcome outcome = found->outcome;
    if (outcome != VIEWER_PENDING)
        all.erase(found);
    return outcome;
}

} // namespace vx
