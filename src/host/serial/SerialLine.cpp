#include "host/serial/SerialLine.h"

#include "host/clock/Clock.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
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

SerialOpenResult SerialLine::open(int portNumber, SerialReceiver& receiver)
{
    close();
    const std::string path = serialDevicePath(portNumber);
    if (path.empty())
        return SERIAL_NO_SUCH_PORT;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return serialOpenResultOf(errno);
    // A plain file or a folder is no port at all, whoever else has it open.
    if (!isatty(fd)) {
        ::close(fd);
        return SERIAL_NO_SUCH_PORT;
    }
    // The lock comes first: a holder's exclusive mode is never touched.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return SERIAL_BUSY;
    }
    const int wakeFd = configureRaw(fd) ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wakeFd < 0) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return SERIAL_BUSY;
    }
    // What waited before the open is part of packets whose start was never seen.
    tcflush(fd, TCIFLUSH);
    const int64_t openedAt = clockNanos();
    fd_ = fd;
    wakeFd_ = wakeFd;
    try {
        reader_ = std::thread([this, &receiver, openedAt] { readLoop(receiver, openedAt); });
    } catch (const std::system_error&) {
        close();
        return SERIAL_BUSY;
    }
    return SERIAL_OPENED;
}

void SerialLine::close()
{
    if (fd_ < 0)
        return;
    if (reader_.joinable()) {
        const uint64_t wake = 1;
        (void)!::write(wakeFd_, &wake, sizeof wake);
        reader_.join();
    }
    ::close(wakeFd_);
    wakeFd_ = -1;
    // The terminal keeps its exclusive mode while anyone else holds it open.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

void SerialLine::readLoop(SerialReceiver& receiver, int64_t openedAt)
{
    constexpr int64_t silence = SERIAL_SILENCE_CHARACTERS * SERIAL_CHARACTER_NANOS;
    constexpr int64_t quiet = SERIAL_QUIET_CHARACTERS * SERIAL_CHARACTER_NANOS;
    // Bytes that arrive just after the open were mostly on their way before
    // it. Counted from the open, not from when this thread got to run.
    int64_t lastArrival = openedAt;
    bool silent = false;
    uint8_t buffer[4096];
    for (;;) {
        // A silent line is waited on without a time-out: it costs nothing.
        int timeoutMs = -1;
        if (!silent) {
            const int64_t left = lastArrival + quiet - clockNanos();
            timeoutMs = left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            receiver.lineFailed();
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (ready == 0) {
            receiver.fellSilent();
            silent = true;
            continue;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            receiver.lineFailed();
            return;
        }
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // A hung-up terminal reads as empty or fails.
        if (n <= 0) {
            receiver.lineFailed();
            return;
        }
        const int64_t now = clockNanos();
        if (!silent && now - n * SERIAL_CHARACTER_NANOS - lastArrival >= silence)
            receiver.fellSilent();
        silent = false;
        lastArrival = now;
        receiver.received(buffer, size_t(n));
    }
}

} // namespace vx
