#include "host/process/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace vx {

int startProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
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
        r = ::waitpid(pid_t(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid_t(pid) || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int runProgram(const std::vector<std::string>& argv)
{
    int pid = startProgram(argv);
    return pid < 0 ? -1 : waitProgram(pid);
}

bool openInViewer(const std::string& target)
{
    if (target.empty())
        return false;
    // "--" is not understood by xdg-open; a target starting with '-' would be
    // read as an option, so it is refused.
    if (target[0] == '-')
        return false;
    return startProgram({"xdg-open", target}) > 0;
}

} // namespace vx
