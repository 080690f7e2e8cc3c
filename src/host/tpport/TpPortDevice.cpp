/*
 * Opens, commands and reads a character device through a replaceable set of system calls. A
 * TpPortDevice owns one descriptor, -1 when closed, and looks up activeSystem at every call, so
 * replacing that pointer also redirects devices that are already open. open() has to succeed
 * before request() or readRecord(), which otherwise fail without a system call.
 */
#include "host/tpport/TpPortDevice.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vx {

namespace {

TpPortSystem realSystem;
TpPortSystem* activeSystem = &realSystem;

} // namespace

std::string tpPortDevicePath()
{
    // A variable that is set but empty counts as unset.
    if (const char* named = std::getenv("VOLANTRIX_TPPORT"); named && *named)
        return named;
    return "/dev/zqtpport";
}

TpPortError tpPortErrorOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        return TPPORT_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
        return TPPORT_ERR_ACCESS_DENIED;
    case ENOMEM:
        return TPPORT_ERR_NOT_ENOUGH_MEMORY;
    case EFAULT:
        return TPPORT_ERR_OUT_OF_MEMORY;
    default:
        return TPPORT_ERR_FAILED;
    }
}

int TpPortSystem::openDevice(const char* path) { return ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC); }

int TpPortSystem::control(int fd, unsigned long request) { return ::ioctl(fd, request); }

long TpPortSystem::readDevice(int fd, void* buffer, size_t size) { return long(::read(fd, buffer, size)); }

int TpPortSystem::closeDevice(int fd) { return ::close(fd); }

// Only the pointer is kept: the object must outlive its use here, including the close() a
// TpPortDevice destructor makes.
void setTpPortSystem(TpPortSystem* system) { activeSystem = system ? system : &realSystem; }

TpPortDevice::~TpPortDevice() { close(); }

TpPortError TpPortDevice::open()
{
    close();
    const int fd = activeSystem->openDevice(tpPortDevicePath().c_str());
    if (fd < 0)
        return tpPortErrorOf(errno);
    fd_ = fd;
    return TPPORT_NO_ERROR;
}

void TpPortDevice::close()
{
    if (fd_ < 0)
        return;
    activeSystem->closeDevice(fd_);
    fd_ = -1;
}

TpPortError TpPortDevice::request(unsigned long code)
{
    if (fd_ < 0)
        return TPPORT_ERR_FAILED;
    return activeSystem->control(fd_, code) == 0 ? TPPORT_NO_ERROR : tpPortErrorOf(errno);
}

TpPortError TpPortDevice::readRecord(uint8_t record[TPPORT_RECORD_SIZE])
{
    if (fd_ < 0)
        return TPPORT_ERR_FAILED;
    long n;
    do {
        // A signal can interrupt the read before it delivers anything, so that case is repeated
        // and not reported.
        n = activeSystem->readDevice(fd_, record, TPPORT_RECORD_SIZE);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return tpPortErrorOf(errno);
    // A short count, such as 128 or 0, sets no errno, so the error is fixed here.
    return n == long(TPPORT_RECORD_SIZE) ? TPPORT_NO_ERROR : TPPORT_ERR_FAILED;
}

} // namespace vx
