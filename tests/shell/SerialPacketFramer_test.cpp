#include "shell/SerialPacketFramer.h"

#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vx;
using namespace vx::test;

namespace {

// A framer fed as the line's reader feeds it.
struct Line {
    void bytes(const uint8_t* b, size_t n) { framer.feed(b, n); }
    void packet(const SerialPacketBytes& p) { framer.feed(p.data(), p.size()); }
    void silence() { framer.lineSilent(); }
    std::optional<SerialPacketBytes> take()
    {
        uint8_t out[SERIAL_PACKET_SIZE];
        if (!framer.takeNewest(out))
            return std::nullopt;
        SerialPacketBytes p;
        std::copy(std::begin(out), std::end(out), p.begin());
        return p;
    }
    SerialPacketFramer framer;
};

} // namespace

TEST(SerialPacketFramer, EveryStartOffsetFramesTheFirstWholePacketAfterASilence)
{
    for (size_t offset = 0; offset < SERIAL_PACKET_SIZE; ++offset) {
        // The port opened `offset` bytes into packet 0; whether the silence
        // after that cut packet was seen or missed (a reader woken late),
        // packet 1 or at the latest packet 2 is right and nothing before is taken.
        for (bool silenceAfterCut : {true, false}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << (silenceAfterCut ? "" : ", silence missed"));
            Line line;
            const SerialPacketBytes cut = movingSerialPacket(0);
            line.bytes(cut.data() + offset, cut.size() - offset);
            EXPECT_FALSE(line.take());
            if (silenceAfterCut) {
                line.silence();
                EXPECT_FALSE(line.take());
            }
            line.packet(movingSerialPacket(1));
            EXPECT_FALSE(line.take()) << "a packet counts once the silence after it closes it";
            line.silence();
            EXPECT_EQ(line.take(), silenceAfterCut ? std::optional(movingSerialPacket(1)) : std::nullopt);
            line.packet(movingSerialPacket(2));
            line.silence();
            EXPECT_EQ(line.take(), movingSerialPacket(2));
        }
    }
}

TEST(SerialPacketFramer, ALostOrStrayByteCostsOnlyItsPacket)
{
    for (bool lost : {true, false}) {
        for (size_t at : {0, 1, 2, 5, 9, 10, 20, 35}) {
            SCOPED_TRACE(testing::Message() << (lost ? "lost" : "stray") << " byte at " << at);
            Line line;
            line.silence();
            for (int k = 0; k < 6; ++k) {
                SerialPacketBytes p = movingSerialPacket(k);
                std::vector<uint8_t> sent(p.begin(), p.end());
                if (k == 3) {
                    if (lost)
                        sent.erase(sent.begin() + long(at));
                    else
                        sent.insert(sent.begin() + long(at), 0x3C);
                }
                line.bytes(sent.data(), sent.size());
                line.silence();
                EXPECT_EQ(line.take(), k == 3 ? std::nullopt : std::optional(p)) << "packet " << k;
            }
        }
    }
}

TEST(SerialPacketFramer, ABurstOfPacketsGivesTheNewest)
{
    Line line;
    line.silence();
    std::vector<uint8_t> burst;
    for (int k = 0; k < 50; ++k) {
        const SerialPacketBytes p = movingSerialPacket(k);
        burst.insert(burst.end(), p.begin(), p.end());
    }
    line.bytes(burst.data(), burst.size());
    line.silence();
    EXPECT_EQ(line.take(), movingSerialPacket(49));
    EXPECT_FALSE(line.take()) << "taken once";
    // No data: nothing new, the caller keeps what it has.
    line.silence();
    EXPECT_FALSE(line.take());
}

TEST(SerialPacketFramer, BackToBackPacketsLockOntoTheirStructure)
{
    const struct {
        const char* name;
        bool buttonsMove;
        int movingChannels;
    } streams[] = {
        {"everything moves", true, 8},
        {"channels without the buttons", false, 8},
        {"only the four sticks", false, 4},
    };
    for (const auto& stream : streams) {
        for (size_t offset = 0; offset < SERIAL_PACKET_SIZE; ++offset) {
            SCOPED_TRACE(testing::Message() << stream.name << ", offset " << offset);
            Line line;
            const SerialPacketBytes cut = movingSerialPacket(0, stream.buttonsMove, stream.movingChannels);
            line.bytes(cut.data() + offset, cut.size() - offset);
            for (int k = 1; k <= 12; ++k) {
                const SerialPacketBytes p = movingSerialPacket(k, stream.buttonsMove, stream.movingChannels);
                line.packet(p);
                const std::optional<SerialPacketBytes> got = line.take();
                // Never a packet cut in the wrong place; every packet once locked on.
                if (got || k >= 6) {
                    EXPECT_EQ(got, p) << "packet " << k;
                }
            }
        }
    }
}

TEST(SerialPacketFramer, TheHeldAlignmentIsKeptUntilItStopsFitting)
{
    Line line;
    int k = 0;
    for (; k < 8; ++k)
        line.packet(movingSerialPacket(k));
    ASSERT_EQ(line.take(), movingSerialPacket(7));

    // Pauses in the middle of packets (a busy interface): a run between two
    // of them that is as long as a packet does not shift the channels.
    for (int pause = 0; pause < 2; ++pause, ++k) {
        const SerialPacketBytes p = movingSerialPacket(k);
        line.bytes(p.data(), 17);
        line.silence();
        line.bytes(p.data() + 17, p.size() - 17);
    }
    for (int more = 0; more < 6; ++more, ++k) {
        line.packet(movingSerialPacket(k));
        const std::optional<SerialPacketBytes> got = line.take();
        if (got || more >= 4) {
            EXPECT_EQ(got, movingSerialPacket(k)) << "packet " << k;
        }
    }

    // A lost byte: the alignment stops fitting and the right one is found again.
    SerialPacketBytes damaged = movingSerialPacket(k++);
    line.bytes(damaged.data(), 4);
    line.bytes(damaged.data() + 5, damaged.size() - 5);
    for (int more = 0; more < 8; ++more, ++k)
        line.packet(movingSerialPacket(k));
    EXPECT_EQ(line.take(), movingSerialPacket(k - 1));
}

TEST(SerialPacketFramer, PacketsThatNeverChangeNeedTheirSilences)
{
    const SerialPacketBytes still = serialPacket({120, 120, 120, 120, 120, 120, 120, 120});
    // Back to back, nothing tells one alignment from another: nothing is framed.
    Line backToBack;
    for (int k = 0; k < 20; ++k)
        backToBack.packet(still);
    EXPECT_FALSE(backToBack.take());
    // With a pause after each, every packet is framed.
    Line paused;
    paused.silence();
    for (int k = 0; k < 3; ++k) {
        paused.packet(still);
        paused.silence();
        EXPECT_EQ(paused.take(), still);
    }
}
