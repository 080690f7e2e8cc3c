#include "shell/SerialPortInterface.h"

#include "shell/Globals.h"
#include "shell/TpPortInterface.h"
#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>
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

// Reads until the port shows a packet other than `last` (or the deadline passes).
std::optional<SerialPacketBytes> nextPacket(SerialPortInterface& port, const SerialPacketBytes& last)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LINE_DEADLINE_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        port.waitForPacket(100);
        if (!port.readPort())
            return std::nullopt;
        SerialPacketBytes p;
        std::copy(std::begin(port.packet), std::end(port.packet), p.begin());
        if (p != last)
            return p;
    }
    return std::nullopt;
}

std::vector<uint8_t> bytesOf(const SerialPacketBytes& p) { return {p.begin(), p.end()}; }

} // namespace


// Whether `p` is one of packets `first` to `last` of a moving stream.
bool isSentPacket(const SerialPacketBytes& p, int first, int last)
{
    for (int k = first; k <= last; ++k)
        if (p == movingSerialPacket(k))
            return true;
    return false;
}

// The packet number of a moving stream's packet, or -1.
int packetNumber(const SerialPacketBytes& p, int count)
{
    for (int k = 0; k < count; ++k)
        if (p == movingSerialPacket(k))
            return k;
    return -1;
}

TEST(SerialPortInterface, EveryStartOffsetReadsTheRightPacket)
{
    // How soon (within two packets) is the framer's: a terminal run by a busy
    // machine may hand the cut packet over together with the next one, which
    // then goes with it. What the real line must show is that whatever the
    // offset, the first packet read is a whole one with its own channels.
    for (size_t offset = 0; offset < SERIAL_PACKET_SIZE; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        PtyTransmitter tx(1);
        SerialPortInterface port;
        ASSERT_EQ(port.openPort(1), PORT_OK);
        // The port opened `offset` bytes into packet 0: the rest of it comes
        // first, then whole packets at the interface's pace.
        tx.startFeeding(
            [&](int k) {
                const std::vector<uint8_t> p = bytesOf(movingSerialPacket(k));
                return k == 0 ? std::vector<uint8_t>(p.begin() + long(offset), p.end()) : p;
            },
            SERIAL_PACKET_PERIOD, PtyTransmitter::AFTER_READER);
        const std::optional<SerialPacketBytes> first = nextPacket(port, SerialPacketBytes{});
        ASSERT_TRUE(first);
        // Packet 0 only when it came whole, after the line was quiet since the open.
        EXPECT_GE(packetNumber(*first, 1000), offset == 0 ? 0 : 1) << "channel 0 at " << int((*first)[2]);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(port.packetChannel(c), (*first)[size_t(2 + c)]);
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(port.buttonHeld(b), ((*first)[1] >> b & 1) != 0);
        tx.stopStreaming();
    }
}

TEST(SerialPortInterface, ALostOrStrayByteIsRightAgainAfterTheNextSilence)
{
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "lost byte" : "stray byte");
        PtyTransmitter tx(2);
        SerialPortInterface port;
        ASSERT_EQ(port.openPort(2), PORT_OK);
        // Packets 0 to 9; packet 4 loses its seventh byte or gains one there.
        tx.startFeeding(
            [&](int k) {
                if (k > 9)
                    return std::vector<uint8_t>();
                std::vector<uint8_t> p = bytesOf(movingSerialPacket(k));
                if (k == 4 && lost)
                    p.erase(p.begin() + 6);
                else if (k == 4)
                    p.insert(p.begin() + 6, 0x3C);
                return p;
            },
            SERIAL_PACKET_PERIOD, PtyTransmitter::AFTER_READER);
        // Every packet read is one that was sent whole, up to the last.
        SerialPacketBytes last{};
        while (last != movingSerialPacket(9)) {
            const std::optional<SerialPacketBytes> p = nextPacket(port, last);
            ASSERT_TRUE(p) << "packet 9 never came";
            last = *p;
            EXPECT_TRUE(isSentPacket(last, 0, 3) || isSentPacket(last, 5, 9))
                << "a packet framed in the wrong place: channel 0 at " << int(last[2]);
        }
        tx.stopStreaming();
    }
}

TEST(SerialPortInterface, BytesWaitingBeforeTheOpenAreNotAPacket)
{
    PtyTransmitter tx(1);
    // The tail of one packet and a whole one, sent before anyone listened.
    const SerialPacketBytes old = movingSerialPacket(1);
    tx.write(old.data() + 10, old.size() - 10);
    tx.write(old);
    for (int i = 0; i < int(LINE_DEADLINE_MS) && tx.queued() < 62; ++i)
        usleep(1000);
    ASSERT_EQ(tx.queued(), 62);

    SerialPortInterface port;
    ASSERT_EQ(port.openPort(1), PORT_OK);
    EXPECT_EQ(port.portNumber(), 1);
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(channelsOf(port), (std::array<int, 8>{})) << "nothing sent since the open";

    const SerialPacketBytes fresh = movingSerialPacket(2);
    deliver(tx, port, fresh);
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(0, std::memcmp(port.packet, fresh.data(), SERIAL_PACKET_SIZE));
    // No data waiting: the packet is kept.
    EXPECT_TRUE(port.readPort());
    EXPECT_EQ(0, std::memcmp(port.packet, fresh.data(), SERIAL_PACKET_SIZE));
    EXPECT_EQ(port.packetChannel(8), 0);
    EXPECT_EQ(port.packetChannel(-1), 0);
}

TEST(SerialPortInterface, PacketsArrivingBetweenTwoReadsGiveTheNewest)
{
    PtyTransmitter tx(3);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(3), PORT_OK);
    deliver(tx, port, movingSerialPacket(0));
    ASSERT_TRUE(port.readPort());
    // Frames slower than packets: twenty arrive before the next read.
    tx.startFeeding([](int k) { return k < 20 ? bytesOf(movingSerialPacket(1 + k)) : std::vector<uint8_t>(); },
                    SERIAL_PACKET_PERIOD, PtyTransmitter::AFTER_READER);
    for (int i = 0; i < int(LINE_DEADLINE_MS) && tx.feeding(); ++i)
        usleep(1000);
    ASSERT_FALSE(tx.feeding());
    // The newest framed: from the end of the twenty (the last ones may still
    // be closing), never the first of them waiting in a queue; then the last.
    ASSERT_TRUE(port.readPort());
    SerialPacketBytes got;
    std::copy(std::begin(port.packet), std::end(port.packet), got.begin());
    EXPECT_GE(packetNumber(got, 21), 10) << "channel 0 at " << int(got[2]);
    while (got != movingSerialPacket(20)) {
        const std::optional<SerialPacketBytes> next = nextPacket(port, got);
        ASSERT_TRUE(next) << "packet 20 never came";
        EXPECT_GT(packetNumber(*next, 21), packetNumber(got, 21));
        got = *next;
    }
}

TEST(SerialPortInterface, BackToBackPacketsLockOntoTheirStructure)
{
    PtyTransmitter tx(4);
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(4), PORT_OK);
    // No pause between packets: ten bytes every ten character times,
    // cutting packets anywhere.
    std::vector<uint8_t> stream;
    for (int k = 0; k < 400; ++k) {
        const SerialPacketBytes p = movingSerialPacket(k);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    const size_t start = 13;
    tx.startFeeding(
        [&](int k) {
            const size_t at = start + size_t(k) * 10;
            return at + 10 <= stream.size() ? std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(at + 10))
                                            : std::vector<uint8_t>();
        },
        std::chrono::microseconds(10 * 1042));
    // Packets are framed, and every one is a packet that was sent.
    SerialPacketBytes last{};
    for (int framed = 0; framed < 20; ++framed) {
        const std::optional<SerialPacketBytes> p = nextPacket(port, last);
        ASSERT_TRUE(p) << "only " << framed << " packets framed";
        last = *p;
        EXPECT_TRUE(isSentPacket(last, 0, 399)) << "a packet framed in the wrong place: channel 0 at " << int(last[2]);
    }
    tx.stopStreaming();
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
        deliver(tx, port, serialPacket(sticks, reads[r].bits));
        ASSERT_TRUE(port.readPort());
        EXPECT_EQ(port.buttonHeld(0), reads[r].held0) << r;
        EXPECT_EQ(port.buttonPressed(0), reads[r].pressed0) << r;
        EXPECT_EQ(port.buttonHeld(2), reads[r].held2) << r;
        EXPECT_EQ(port.buttonPressed(2), reads[r].pressed2) << r;
        EXPECT_FALSE(port.buttonHeld(1));
    }
    // A read with nothing new keeps the packet, so nothing is pressed again.
    deliver(tx, port, serialPacket(sticks, 0x01));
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
    // A path that is not a terminal names no port; it is not one in use.
    for (const std::string& notATerminal : {std::string("/dev/null"), std::filesystem::temp_directory_path().string()}) {
        ScopedEnv com2("VOLANTRIX_COM2", notATerminal);
        EXPECT_EQ(port.openPort(2), PORT_NOT_AVAILABLE) << notATerminal;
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

TEST(SerialPortInterface, AHangUpGivesZeroPacketsAndTheNextOpenFindsThePortAgain)
{
    SerialPortInterface port;
    {
        PtyTransmitter tx(1);
        ASSERT_EQ(port.openPort(1), PORT_OK);
        deliver(tx, port, movingSerialPacket(4));
        ASSERT_TRUE(port.readPort());
        EXPECT_NE(port.packetChannel(0), 0);
        // The adapter is pulled out.
        tx.hangUp();
        for (int i = 0; i < int(LINE_DEADLINE_MS) && port.readPort(); ++i)
            usleep(1000);
        EXPECT_FALSE(port.readPort());
        EXPECT_EQ(channelsOf(port), (std::array<int, 8>{}));
        EXPECT_FALSE(port.waitForPacket(LINE_DEADLINE_MS));
    }
    // Plugged in again (a new terminal behind the same name): the next open reads it.
    PtyTransmitter back(1);
    ASSERT_EQ(port.openPort(1), PORT_OK);
    deliver(back, port, movingSerialPacket(5));
    ASSERT_TRUE(port.readPort());
    EXPECT_EQ(port.packetChannel(0), movingSerialPacket(5)[2]);
}

TEST(SerialPortInterface, ClosingStopsTheReaderAndTheLineIsFreeAgain)
{
    PtyTransmitter tx(2);
    tx.startStreaming(movingSerialPacket(1));
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(2), PORT_OK);
    ASSERT_TRUE(port.waitForPacket(LINE_DEADLINE_MS));
    port.closePort();
    EXPECT_EQ(port.portNumber(), 0);
    EXPECT_FALSE(port.readPort());
    EXPECT_FALSE(port.waitForPacket(0));
    // Another interface object (the next page) gets the same line and the same packets.
    SerialPortInterface next;
    ASSERT_EQ(next.openPort(2), PORT_OK);
    ASSERT_TRUE(next.waitForPacket(LINE_DEADLINE_MS));
    ASSERT_TRUE(next.readPort());
    EXPECT_EQ(0, std::memcmp(next.packet, movingSerialPacket(1).data(), SERIAL_PACKET_SIZE));
}

TEST(SerialPortInterface, SignalIsSeenOnlyWhenAChannelIsNonZero)
{
    PtyTransmitter tx(2);
    // An interface that sends packets of zero channels (no transmitter attached).
    tx.startStreaming(serialPacket({0, 0, 0, 0, 0, 0, 0, 0}, 0xFF, 0xFF));
    SerialPortInterface port;
    ASSERT_EQ(port.openPort(2), PORT_OK);
    EXPECT_FALSE(port.detectPortSignal());
    // The transmitter is switched on; the interface was sending all along.
    tx.setStreamPacket(serialPacket({0, 0, 0, 0, 0, 0, 0, 140}));
    EXPECT_TRUE(port.detectPortSignal());
    EXPECT_EQ(port.packetChannel(7), 140);
}

TEST(SerialPortInterface, TheProbeFindsAnInterfaceOpenedAtAnyPointOfItsStream)
{
    // The controller list and the wizard each open the line where the
    // interface happens to be; both must see the interface and its channels.
    PtyTransmitter tx(3);
    const SerialPacketBytes sent = serialPacket({121, 122, 123, 124, 125, 126, 127, 128}, 0x02);
    tx.startStreaming(sent);
    for (int opening = 0; opening < 4; ++opening) {
        SerialPortInterface port;
        ASSERT_EQ(port.openPort(3), PORT_OK);
        ASSERT_TRUE(port.detectPortSignal()) << "opening " << opening;
        EXPECT_EQ(0, std::memcmp(port.packet, sent.data(), SERIAL_PACKET_SIZE)) << "opening " << opening;
        // Reopened a little later: another point of the stream.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * opening));
    }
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

    deliver(com1, *serialPorts[0], movingSerialPacket(6));
    ASSERT_TRUE(serialPorts[0]->readPort());
    EXPECT_EQ(serialPorts[0]->packetChannel(1), movingSerialPacket(6)[3]);

    closeInterfaceDevices();
    for (SerialPortInterface* p : serialPorts)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tpPort, nullptr);
    // The lines were closed with their objects.
    SerialPortInterface again;
    EXPECT_EQ(again.openPort(1), PORT_OK);
}
