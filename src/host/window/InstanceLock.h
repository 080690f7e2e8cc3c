#pragma once
// Keeps a second copy of a program from running: a lock on a file in the
// user's runtime folder, released when the process ends however it ends. The
// lock belongs to the process alone: a child it forks (a message-box helper)
// never holds it, so a copy that dies leaves the lock free.

#include <string>

namespace vx {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process (or another lock object) holds `name`
    // (heldElsewhere()), or when the lock file cannot be opened (failure()
    // says why). A missing lock folder is created.
    bool acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }
    bool heldElsewhere() const { return heldElsewhere_; }
    // The path and the system's reason of the last failed acquire.
    const std::string& failure() const { return failure_; }

    // $XDG_RUNTIME_DIR/<name>.lock, else /tmp/<name>-<uid>.lock.
    static std::string lockPath(const std::string& name);

private:
    int fd_ = -1;
    std::string path_;
    bool heldElsewhere_ = false;
    std::string failure_;
};

} // namespace vx
