/*
 * Checks a serial line that reads a terminal on a thread of its own and reports to a receiver. A
 * pseudo-terminal plays the sending device: the test writes to it, the line's reader picks the
 * bytes up, and RecordingReceiver stores bytes, silences and failure under one mutex. The test
 * thread waits on that record with a deadline instead of sleeping. The transmitter for a port is
 * set up before the line opens that port, and the receiver is declared before the line so that it
 * outlives the reader.
 */
#include "host/serial/SerialLine.h"

#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx {
namespace {

using test::LINE_DEADLINE_MS;
using test::PtyTransmitter;
using test::SerialPacketBytes;
using test::serialPacket;
using test::ScopedEnv;

TEST(SerialLine, PortNamesComeFromTheEnvironmentOrTheSerialDevices)
{
    {
        // An empty variable counts as unset, and COM3 falls back to ttyS2 because the devices
        // count from zero.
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
    // Errors that say no device is behind the path give SERIAL_NO_SUCH_PORT; refused access, and
    // EINVAL with it, gives SERIAL_BUSY.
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

// What a line reported: each byte as '.', each silence as 'S'.
class RecordingReceiver : public SerialReceiver {
public:
    void received(const uint8_t* bytes, size_t count) override
    {
        // Reports come in on the reader thread while the test thread looks at the same fields, so
        // each access takes the mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        // One dot for each byte, not for each call, so the record does not depend on how the
        // reader splits the input.
        events_.append(count, '.');
        changed_.notify_all();
    }
    void fellSilent() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ += 'S';
        changed_.notify_all();
    }
    void lineFailed() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        changed_.notify_all();
    }

    // Waits until the reports satisfy `done`; false at the deadline.
    bool waitUntil(const std::function<bool(const std::string& events, const std::vector<uint8_t>& bytes, bool failed)>& done)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is also tested before the first wait, so a report that came earlier is not
        // missed. It runs with the mutex held: a `done` that called events() or bytes() would lock
        // it twice and hang.
        return changed_.wait_for(lock, std::chrono::milliseconds(LINE_DEADLINE_MS),
                                 [&] { return done(events_, bytes_, failed_); });
    }
    bool waitForEvents(const std::string& events)
    {
        // Needs an exact match, so a surplus silence makes the wait run into its deadline and
        // fail.
        return waitUntil([&](const std::string& e, const std::vector<uint8_t>&, bool) { return e == events; });
    }
    bool waitForBytes(size_t count)
    {
        // At least `count`, since one report may bring more bytes than were awaited.
        return waitUntil([&](const std::string&, const std::vector<uint8_t>& b, bool) { return b.size() >= count; });
    }
    std::string events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy made under the lock, which the reader can no longer change.
        return events_;
    }
    std::vector<uint8_t> bytes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> bytes_;
    std::string events_;
    bool failed_ = false;
};

// Linux lists one entry in this folder for each thread of the process, the calling one included.
size_t threadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(SerialLine, OpensATerminalRawAt9600BaudAndPassesEveryByte)
{
    PtyTransmitter tx(2);
    RecordingReceiver receiver;
    SerialLine line;
    ASSERT_EQ(line.open(2, receiver), SERIAL_OPENED);
    EXPECT_TRUE(line.isOpen());

    // The settings belong to the terminal and not to a descriptor, so the slave descriptor shows
    // what the line has set through its own.
    termios t{};
    ASSERT_EQ(tcgetattr(tx.slaveFd(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);

    // Bytes a cooked terminal would act on pass through unchanged.
    const std::vector<uint8_t> bytes = {0x03, 0x0D, 0x11, 0x13, 0x7F, 0x00, 0xFF};
    // In a cooked terminal 0x03 raises an interrupt, 0x0D can become a newline, 0x11 and 0x13
    // steer the flow and 0x7F erases.
    tx.write(bytes);
    ASSERT_TRUE(receiver.waitForBytes(bytes.size()));
    EXPECT_EQ(receiver.bytes(), bytes);
}

TEST(SerialLine, InputWaitingAtTheOpenIsDiscarded)
{
    PtyTransmitter tx(3);
    // The middle of a packet and more, sent before anyone listened.
    const std::vector<uint8_t> stale(50, 0x5A);
    tx.write(stale);
    // Waits until all 50 bytes are queued; any that arrived after the open would count as fresh
    // input and spoil the comparison below.
    for (int i = 0; i < int(LINE_DEADLINE_MS) && tx.queued() < int(stale.size()); ++i)
        usleep(1000);
    ASSERT_EQ(tx.queued(), int(stale.size()));

    RecordingReceiver receiver;
    SerialLine line;
    ASSERT_EQ(line.open(3, receiver), SERIAL_OPENED);
    const std::vector<uint8_t> fresh = {1, 2, 3, 4};
    tx.write(fresh);
    ASSERT_TRUE(receiver.waitForBytes(fresh.size()));
    EXPECT_EQ(receiver.bytes(), fresh);
}

TEST(SerialLine, SilencesAreReportedOnceWhereTheLineFellQuiet)
{
    PtyTransmitter tx(1);
    RecordingReceiver receiver;
    SerialLine line;
    ASSERT_EQ(line.open(1, receiver), SERIAL_OPENED);
    // Nothing arrived since the open: the line is quiet.
    ASSERT_TRUE(receiver.waitForEvents("S")) << receiver.events();
    const SerialPacketBytes packet = serialPacket({120, 121, 122, 123, 124, 125, 126, 127});
    // Stands for one packet in the event record, so a silence reported in the middle of a packet
    // breaks the match.
    const std::string run(packet.size(), '.');
    tx.write(packet);
    ASSERT_TRUE(receiver.waitForEvents("S" + run + "S")) << receiver.events();
    tx.write(packet);
    // Each packet adds its dots and a single S; the long quiet after it must not add another.
    ASSERT_TRUE(receiver.waitForEvents("S" + run + "S" + run + "S")) << receiver.events();
}

TEST(SerialLine, OpenResults)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "vx_no_such_tty").string();
    RecordingReceiver receiver;
    SerialLine line;
    {
        ScopedEnv port("VOLANTRIX_COM4", missing);
        EXPECT_EQ(line.open(4, receiver), SERIAL_NO_SUCH_PORT);
    }
    // Something that is not a terminal is no port, not a busy one.
    for (const std::string& notATerminal : {std::string("/dev/null"), std::filesystem::temp_directory_path().string()}) {
        ScopedEnv port("VOLANTRIX_COM4", notATerminal);
        EXPECT_EQ(line.open(4, receiver), SERIAL_NO_SUCH_PORT) << notATerminal;
        EXPECT_FALSE(line.isOpen());
    }
    // Ports 5 and 0 have no device path, so the open fails with the same result as for a missing
    // device.
    EXPECT_EQ(line.open(5, receiver), SERIAL_NO_SUCH_PORT);
    EXPECT_EQ(line.open(0, receiver), SERIAL_NO_SUCH_PORT);
}

TEST(SerialLine, ALineIsHeldExclusivelyUntilClosed)
{
    PtyTransmitter tx(1);
    auto exclusive = [&] {
        // Starts at -1, which is neither answer, so a failed ioctl cannot pass for on or off.
        int on = -1;
        EXPECT_EQ(ioctl(tx.slaveFd(), TIOCGEXCL, &on), 0);
        return on;
    };
    RecordingReceiver receiver;
    SerialLine first, second;
    ASSERT_EQ(first.open(1, receiver), SERIAL_OPENED);
    EXPECT_EQ(exclusive(), 1);
    EXPECT_EQ(second.open(1, receiver), SERIAL_BUSY);
    // The refused opener left the holder's exclusive mode alone.
    EXPECT_EQ(exclusive(), 1);
    first.close();
    // Closing gives the terminal back, also to openers the exclusive mode would refuse.
    EXPECT_EQ(exclusive(), 0);
    ASSERT_EQ(second.open(1, receiver), SERIAL_OPENED);
    second.close();
    EXPECT_EQ(exclusive(), 0);
}

TEST(SerialLine, ClosingStopsTheReader)
{
    PtyTransmitter tx(2);
    // The steady stream keeps the reader busy, so closing has to stop it in the middle of traffic.
    tx.startStreaming(serialPacket({120, 120, 120, 120, 120, 120, 120, 120}));
    // Counted after the streaming has started, so that a thread of the transmitter would already
    // be included.
    const size_t before = threadCount();
    RecordingReceiver receiver;
    {
        SerialLine line;
        ASSERT_EQ(line.open(2, receiver), SERIAL_OPENED);
        EXPECT_EQ(threadCount(), before + 1);
        ASSERT_TRUE(receiver.waitForBytes(1));
        line.close();
        // The count is back as soon as close returns, so close has to wait for the reader to end;
        // otherwise it could still call the receiver.
        EXPECT_EQ(threadCount(), before);
        EXPECT_FALSE(line.isOpen());
        // Reopened, the line reads again; its destructor stops the reader too.
        ASSERT_EQ(line.open(2, receiver), SERIAL_OPENED);
        EXPECT_EQ(threadCount(), before + 1);
    }
    EXPECT_EQ(threadCount(), before);
}

TEST(SerialLine, AHangUpIsReported)
{
    PtyTransmitter tx(1);
    RecordingReceiver receiver;
    SerialLine line;
    ASSERT_EQ(line.open(1, receiver), SERIAL_OPENED);
    tx.hangUp();
    // Takes just the failure flag, since a silence may or may not be reported before the hang-up.
    EXPECT_TRUE(receiver.waitUntil([](const std::string&, const std::vector<uint8_t>&, bool failed) { return failed; }));
    // The reader ended with the line; closing is still clean.
    line.close();
    EXPECT_FALSE(line.isOpen());
}

} // namespace
} // namespace vx
