#include "shell/SerialPortInterface.h"

#include "shell/Globals.h"
#include "shell/TpPortInterface.h"
#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vx;
using namespace vx::test;

namespace {

std::array<int, 8> channelsOf(const SerialPortInterface& port)
{
    std::array<int, 8> c{};
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = port.packetChannel(i);
    return c;
}

// Packet k of a test stream: every channel and the buttons differ from packet to packet.
SerialPacketBytes numberedPacket(int k)
{
    std::array<uint8_t, 8> c{};
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = uint8_t(75 + (k * 11 + i * 7) % 91);
    return serialPacket(c, uint8_t(k * 37 + 1), uint8_t(0xC0 + k));
}

} // namespace

TEST(SerialPacketStream, NewestWholePacketWhateverTheSplit)
{
    // Packets 0 to 4 back to back, cut into reads of these sizes; after each
    // read the newest packet completed so far, or -1 for none yet.
    std::vector<uint8_t> bytes;
    for (int k = 0; k < 5; ++k) {
        const SerialPacketBytes p = numberedPacket(k);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    const struct {
        std::vector<size_t> reads;
        std::vector<int> newest;
    } cases[] = {
        {{36, 36, 36, 36, 36}, {0, 1, 2, 3, 4}},
        {{1, 35, 35, 1, 108}, {-1, 0, 0, 1, 4}},
        {{17, 17, 17, 17, 112}, {-1, -1, 0, 0, 4}},
        {{180}, {4}},
        {{71, 1, 107, 1}, {0, 1, 3, 4}},
        {{0, 35, 0, 2}, {-1, -1, -1, 0}},
    };
    for (const auto& c : cases) {
        SerialPacketStream stream;
        uint8_t newest[SERIAL_PACKET_SIZE] = {};
        size_t at = 0;
        int expected = -1;
        for (size_t r = 0; r < c.reads.size(); ++r) {
            const bool completed = stream.feed(bytes.data() + at, c.reads[r], newest);
            at += c.reads[r];
            EXPECT_EQ(completed, c.newest[r] != expected) << "read " << r;
            expected = c.newest[r];
            if (expected >= 0) {
                const SerialPacketBytes want = numberedPacket(expected);
                EXPECT_EQ(0, std::memcmp(newest, want.data(), SERIAL_PACKET_SIZE)) << "read " << r;
            }
        }
    }
}

TEST(SerialPortInterface, ReadsTheNewestWholePacketThroughATerminal)
{
    PtyTransmitter tx(1);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(1), PORT_OK);
    EXPECT_EQ(port.portNumber(), 1);

    // Nothing sent yet: a successful read with a zero packet.
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(channelsOf(port), (std::array<int, 8>{}));

    const SerialPacketBytes a = numberedPacket(1), b = numberedPacket(2), c = numberedPacket(3);
    // A packet cut after 20 bytes: the first half completes nothing.
    tx.write(a.data(), 20);
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(channelsOf(port), (std::array<int, 8>{}));
    tx.write(a.data() + 20, 16);
    tx.write(b.data(), 5);
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(port.packetChannel(0), a[2]);
    EXPECT_EQ(port.packetChannel(7), a[9]);

    // The rest of b, all of c and the start of another: c is the newest whole packet.
    tx.write(b.data() + 5, 31);
    tx.write(c);
    tx.write(a.data(), 30);
    EXPECT_TRUE(port.readPort());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(port.packetChannel(i), c[size_t(2 + i)]) << i;
    EXPECT_EQ(port.buttonHeld(0), (c[1] & 1) != 0);

    // No data waiting: the packet is kept.
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(port.packetChannel(3), c[5]);
    EXPECT_EQ(port.packetChannel(8), 0);
    EXPECT_EQ(port.packetChannel(-1), 0);
}

TEST(SerialPortInterface, ABurstAtLineRateKeepsOnlyTheNewestPacket)
{
    PtyTransmitter tx(3);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(3), PORT_OK);
    // Frames slower than packets: fifty arrive between two reads.
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> burst;
        for (int k = 0; k < 50; ++k) {
            const SerialPacketBytes p = numberedPacket(round * 50 + k);
            burst.insert(burst.end(), p.begin(), p.end());
        }
        tx.write(burst);
        while (tx.queued() < int(burst.size())) {
        }
        ASSERT_TRUE(port.readPort());
        const SerialPacketBytes last = numberedPacket(round * 50 + 49);
        EXPECT_EQ(0, std::memcmp(port.packet, last.data(), SERIAL_PACKET_SIZE)) << "round " << round;
        EXPECT_EQ(tx.queued(), 0);
    }
}

TEST(SerialPortInterface, ButtonsHeldAndPressedOnce)
{
    PtyTransmitter tx(1);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(1), PORT_OK);
    const std::array<uint8_t, 8> sticks = {120, 120, 120, 120, 120, 120, 120, 120};
    // Button bits per read, and whether buttons 0 and 2 are held and pressed.
    const struct {
        uint8_t bits;
        bool held0, pressed0, held2, pressed2;
    } reads[] = {
        {0x05, true, true, true, true},
        {0x05, true, false, true, false},
        {0x04, false, false, true, false},
        {0x01, true, true, false, false},
        {0x00, false, false, false, false},
    };
    for (size_t r = 0; r < std::size(reads); ++r) {
        tx.write(serialPacket(sticks, reads[r].bits));
        ASSERT_TRUE(port.readPort());
        EXPECT_EQ(port.buttonHeld(0), reads[r].held0) << r;
        EXPECT_EQ(port.buttonPressed(0), reads[r].pressed0) << r;
        EXPECT_EQ(port.buttonHeld(2), reads[r].held2) << r;
        EXPECT_EQ(port.buttonPressed(2), reads[r].pressed2) << r;
        EXPECT_FALSE(port.buttonHeld(1));
    }
    // A read with nothing new keeps the packet, so nothing is pressed again.
    tx.write(serialPacket(sticks, 0x01));
    ASSERT_TRUE(port.readPort());
    EXPECT_TRUE(port.buttonPressed(0));
    ASSERT_TRUE(port.readPort());
    EXPECT_TRUE(port.buttonHeld(0));
    EXPECT_FALSE(port.buttonPressed(0));
    EXPECT_FALSE(port.buttonHeld(8));
    EXPECT_FALSE(port.buttonHeld(-1));
}

TEST(SerialPortInterface, OpenResults)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "vx_no_such_com").string();
    SerialPortInterface port;
    {
        ScopedEnv com2("VOLANTRIX_COM2", missing);
        EXPECT_EQ(port.openPort(2), PORT_NOT_AVAILABLE);
        EXPECT_EQ(port.portNumber(), 0);
    }
    {
        ScopedEnv com2("VOLANTRIX_COM2", "/dev/null");
        EXPECT_EQ(port.openPort(2), PORT_IN_USE);
    }
    EXPECT_EQ(port.openPort(5), PORT_NOT_AVAILABLE);
    EXPECT_EQ(port.portNumber(), 0);

    // A closed interface reads a zero packet and fails.
    EXPECT_FALSE(port.readPort());
    EXPECT_EQ(port.packetChannel(0), 0);
    EXPECT_FALSE(port.detectPortSignal());
}

TEST(SerialPortInterface, APortHeldByAnotherProcessIsInUse)
{
    PtyTransmitter tx(4);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string path = tx.slaveName();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);
        ::close(ready[0]);
        // Another program holding the line as this one does.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    SerialPortInterface port;
    EXPECT_EQ(port.openPort(4), PORT_IN_USE);
    EXPECT_EQ(port.portNumber(), 0);

    ::close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(port.openPort(4), PORT_OK);
    ::close(ready[0]);
}

TEST(SerialPortInterface, AHungUpLineGivesAZeroPacket)
{
    PtyTransmitter tx(1);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(1), PORT_OK);
    tx.write(numberedPacket(4));
    ASSERT_TRUE(port.readPort());
    EXPECT_NE(port.packetChannel(0), 0);
    tx.hangUp();
    EXPECT_FALSE(port.readPort());
    EXPECT_EQ(channelsOf(port), (std::array<int, 8>{}));
}

TEST(SerialPortInterface, SignalIsSeenOnlyWhenAChannelIsNonZero)
{
    PtyTransmitter tx(2);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(2), PORT_OK);
    // An interface that sends packets of zero channels (no transmitter attached).
    tx.write(serialPacket({0, 0, 0, 0, 0, 0, 0, 0}, 0xFF, 0xFF));
    EXPECT_FALSE(port.detectPortSignal());
    tx.startStreaming(serialPacket({0, 0, 0, 0, 0, 0, 0, 140}));
    EXPECT_TRUE(port.detectPortSignal());
    EXPECT_EQ(port.packetChannel(7), 140);
}

TEST(InterfaceDevices, OpenFillsEmptySlotsAndCloseDeletesAll)
{
    PtyTransmitter com1(1), com3(3);
    const std::string missing = (std::filesystem::temp_directory_path() / "vx_no_such_port").string();
    ScopedEnv com2("VOLANTRIX_COM2", "/dev/null"), com4("VOLANTRIX_COM4", missing), tp("VOLANTRIX_TPPORT", missing);

    SerialPortInterface* kept = new SerialPortInterface;
    serialPorts[2] = kept;
    openInterfaceDevices();
    for (SerialPortInterface* p : serialPorts)
        ASSERT_NE(p, nullptr);
    ASSERT_NE(tpPort, nullptr);
    EXPECT_EQ(serialPorts[0]->portNumber(), 1);
    EXPECT_EQ(serialPorts[1]->portNumber(), 0);
    EXPECT_EQ(serialPorts[2], kept);
    EXPECT_EQ(kept->portNumber(), 0);
    EXPECT_EQ(serialPorts[3]->portNumber(), 0);
    EXPECT_FALSE(tpPort->isDriverOpen());

    com1.write(numberedPacket(6));
    ASSERT_TRUE(serialPorts[0]->readPort());
    EXPECT_EQ(serialPorts[0]->packetChannel(1), numberedPacket(6)[3]);

    closeInterfaceDevices();
    for (SerialPortInterface* p : serialPorts)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tpPort, nullptr);
    // The lines were closed with their objects.
    SerialPortInterface again;
    EXPECT_EQ(again.openPort(1), PORT_OK);
}
