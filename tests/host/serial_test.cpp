#include "host/serial/SerialLine.h"

#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx {
namespace {

using test::PtyTransmitter;
using test::ScopedEnv;

TEST(SerialLine, PortNamesComeFromTheEnvironmentOrTheSerialDevices)
{
    {
        ScopedEnv empty("VOLANTRIX_COM3", "");
        EXPECT_EQ(serialDevicePath(3), "/dev/ttyS2");
    }
    {
        ScopedEnv usb("VOLANTRIX_COM3", "/dev/ttyUSB0");
        EXPECT_EQ(serialDevicePath(3), "/dev/ttyUSB0");
    }
    EXPECT_EQ(serialDevicePath(0), "");
    EXPECT_EQ(serialDevicePath(5), "");
}

TEST(SerialLine, OpenFailuresByErrno)
{
    const struct {
        int errnoValue;
        SerialOpenResult result;
    } cases[] = {
        {ENOENT, SERIAL_NO_SUCH_PORT}, {ENOTDIR, SERIAL_NO_SUCH_PORT}, {ENODEV, SERIAL_NO_SUCH_PORT},
        {ENXIO, SERIAL_NO_SUCH_PORT},  {EIO, SERIAL_NO_SUCH_PORT},     {EACCES, SERIAL_BUSY},
        {EPERM, SERIAL_BUSY},          {EBUSY, SERIAL_BUSY},           {EINVAL, SERIAL_BUSY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialOpenResultOf(c.errnoValue), c.result) << "errno " << c.errnoValue;
}

TEST(SerialLine, OpensATerminalRawAt9600BaudWithoutWaiting)
{
    PtyTransmitter tx(2);
    SerialLine line;
    ASSERT_EQ(line.open(2), SERIAL_OPENED);
    EXPECT_TRUE(line.isOpen());

    termios t{};
    ASSERT_EQ(tcgetattr(tx.slaveFd(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

    uint8_t buffer[64];
    EXPECT_EQ(line.read(buffer, sizeof buffer), 0);
    // Bytes a cooked terminal would act on pass through unchanged.
    const std::vector<uint8_t> bytes = {0x03, 0x0D, 0x11, 0x13, 0x7F, 0x00, 0xFF};
    tx.write(bytes);
    long got = 0;
    while (got < long(bytes.size())) {
        const long n = line.read(buffer + got, sizeof buffer - size_t(got));
        ASSERT_GE(n, 0);
        got += n;
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got), bytes);
}

TEST(SerialLine, OpenResults)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "vx_no_such_tty").string();
    SerialLine line;
    {
        ScopedEnv port("VOLANTRIX_COM4", missing);
        EXPECT_EQ(line.open(4), SERIAL_NO_SUCH_PORT);
    }
    {
        // Something that is not a terminal cannot be set up as a line.
        ScopedEnv port("VOLANTRIX_COM4", "/dev/null");
        EXPECT_EQ(line.open(4), SERIAL_BUSY);
        EXPECT_FALSE(line.isOpen());
    }
    EXPECT_EQ(line.open(5), SERIAL_NO_SUCH_PORT);
    EXPECT_EQ(line.open(0), SERIAL_NO_SUCH_PORT);
}

TEST(SerialLine, ALineIsHeldExclusivelyUntilClosed)
{
    PtyTransmitter tx(1);
    auto exclusive = [&] {
        int on = -1;
        EXPECT_EQ(ioctl(tx.slaveFd(), TIOCGEXCL, &on), 0);
        return on;
    };
    SerialLine first, second;
    ASSERT_EQ(first.open(1), SERIAL_OPENED);
    EXPECT_EQ(exclusive(), 1);
    EXPECT_EQ(second.open(1), SERIAL_BUSY);
    // The refused opener left the holder's exclusive mode alone.
    EXPECT_EQ(exclusive(), 1);
    first.close();
    // Closing gives the terminal back, also to openers the exclusive mode would refuse.
    EXPECT_EQ(exclusive(), 0);
    ASSERT_EQ(second.open(1), SERIAL_OPENED);
    second.close();
    EXPECT_EQ(exclusive(), 0);
}

TEST(SerialLine, AHungUpLineFailsItsReads)
{
    PtyTransmitter tx(1);
    SerialLine line;
    ASSERT_EQ(line.open(1), SERIAL_OPENED);
    tx.hangUp();
    uint8_t buffer[8];
    EXPECT_EQ(line.read(buffer, sizeof buffer), -1);
    line.close();
    EXPECT_EQ(line.read(buffer, sizeof buffer), -1);
}

} // namespace
} // namespace vx
