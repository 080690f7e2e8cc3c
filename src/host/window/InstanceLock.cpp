#include "host/window/InstanceLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vx {

namespace {

// Record locks belong to a process, not to an open file: they do not pass to
// a forked child, but neither do they keep two objects of one process apart,
// and closing any descriptor of the file drops them. The paths this process
// holds are therefore kept here, and a held file is never opened twice.
std::set<std::string>& heldPaths()
{
    static std::set<std::string> paths;
    return paths;
}

void makeFolders(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0700);
}

} // namespace

InstanceLock::~InstanceLock() { release(); }

std::string InstanceLock::lockPath(const std::string& name)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

bool InstanceLock::acquire(const std::string& name)
{
    release();
    heldElsewhere_ = false;
    failure_.clear();
    const std::string path = lockPath(name);
    if (heldPaths().count(path)) {
        heldElsewhere_ = true;
        return false;
    }
    makeFolders(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure_ = path + ": " + std::strerror(errno);
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EACCES || error == EAGAIN)
            heldElsewhere_ = true;
        else
            failure_ = path + ": " + std::strerror(error);
        return false;
    }
    fd_ = fd;
    path_ = path;
    heldPaths().insert(path);
    return true;
}

void InstanceLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        heldPaths().erase(path_);
        path_.clear();
    }
}

} // namespace vx
