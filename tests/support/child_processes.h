#pragma once
// The children of this test process as the kernel lists them.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vx::test {

// Children that have ended and were never waited for.
inline int zombieChildren()
{
    namespace fs = std::filesystem;
    int zombies = 0;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", error)) {
        std::ifstream in(e.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        zombies += state == 'Z' && parent == ::getpid() ? 1 : 0;
    }
    return zombies;
}

} // namespace vx::test
