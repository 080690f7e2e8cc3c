#pragma once
// Keeps a second copy of a program from running: an exclusive lock on a file
// in the user's runtime folder, released when the process ends however it
// ends.

#include <string>

namespace vx {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process (or another lock object) holds `name`.
    bool acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }

    // $XDG_RUNTIME_DIR/<name>.lock, else /tmp/<name>-<uid>.lock.
    static std::string lockPath(const std::string& name);

private:
    int fd_ = -1;
};

} // namespace vx
