#include "host/serial/SerialLine.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx {

std::string serialDevicePath(int portNumber)
{
    if (portNumber < 1 || portNumber > SERIAL_PORT_COUNT)
        return {};
    const std::string variable = "VOLANTRIX_COM" + std::to_string(portNumber);
    if (const char* named = std::getenv(variable.c_str()); named && *named)
        return named;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

SerialOpenResult serialOpenResultOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    // A serial device node without a UART behind it fails its open with EIO.
    case EIO:
        return SERIAL_NO_SUCH_PORT;
    default:
        return SERIAL_BUSY;
    }
}

namespace {

bool configureRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, B9600) != 0 || cfsetospeed(&t, B9600) != 0)
        return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

SerialLine::~SerialLine() { close(); }

SerialOpenResult SerialLine::open(int portNumber)
{
    close();
    const std::string path = serialDevicePath(portNumber);
    if (path.empty())
        return SERIAL_NO_SUCH_PORT;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return serialOpenResultOf(errno);
    // The lock comes first: a holder's exclusive mode is never touched.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return SERIAL_BUSY;
    }
    if (!configureRaw(fd)) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return SERIAL_BUSY;
    }
    fd_ = fd;
    return SERIAL_OPENED;
}

void SerialLine::close()
{
    if (fd_ < 0)
        return;
    // The terminal keeps its exclusive mode while anyone else holds it open.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

long SerialLine::read(uint8_t* buffer, size_t size)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0)
            return long(n);
        if (n == 0) {
            // A hung-up terminal reads as empty for ever: only poll tells it apart.
            pollfd p{fd_, POLLIN, 0};
            return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

} // namespace vx
