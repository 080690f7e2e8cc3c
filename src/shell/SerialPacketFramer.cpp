#include "shell/SerialPacketFramer.h"

#include <climits>
#include <cstring>

namespace vx {

namespace {

constexpr uint64_t ALL_POSITIONS = (uint64_t(1) << SERIAL_PACKET_SIZE) - 1;
// Packet bytes that may change: the buttons and the channels, or the channels alone.
constexpr uint64_t MOVING_BYTES = 0x3FE;
constexpr uint64_t CHANNEL_BYTES = 0x3FC;
// This long without silences that frame whole packets: the interface sends back to back.
constexpr uint64_t BACK_TO_BACK_BYTES = 4 * SERIAL_PACKET_SIZE;

// Stream positions (mod 36) as packet bytes under an alignment.
uint64_t asPacketBytes(uint64_t positions, unsigned alignment)
{
    return ((positions >> alignment) | (positions << (SERIAL_PACKET_SIZE - alignment))) & ALL_POSITIONS;
}

} // namespace

void SerialPacketFramer::feed(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        feedByte(bytes[i]);
}

void SerialPacketFramer::feedByte(uint8_t byte)
{
    const size_t slot = position_ % SERIAL_PACKET_SIZE;
    if (position_ >= compareFrom_ + SERIAL_PACKET_SIZE && history_[slot] != byte)
        changed_ |= uint64_t(1) << slot;
    history_[slot] = byte;
    ++position_;

    if (held_ >= 0 && !fits(unsigned(held_)))
        held_ = -1;
    if (held_ < 0 && changed_ != 0) {
        const int fit = bestFit();
        if (fit < 0) {
            // Nothing fits: the stream slipped by a lost or stray byte. Start afresh.
            changed_ = 0;
            compareFrom_ = position_;
        } else if (position_ >= compareFrom_ + 2 * SERIAL_PACKET_SIZE) {
            // Only once every byte of a packet was compared with the one before.
            held_ = fit;
        }
    }
    if (held_ >= 0 && position_ - framedBySilence_ >= BACK_TO_BACK_BYTES &&
        (position_ + SERIAL_PACKET_SIZE - unsigned(held_)) % SERIAL_PACKET_SIZE == 0)
        publish(unsigned(held_));
}

void SerialPacketFramer::lineSilent()
{
    const uint64_t length = position_ - runStart_;
    if (anchored_ && length > 0 && length % SERIAL_PACKET_SIZE == 0) {
        const auto alignment = unsigned(runStart_ % SERIAL_PACKET_SIZE);
        if (held_ < 0 || fits(alignment)) {
            publishFramedBySilence(alignment);
        } else if (contender_ == int(alignment)) {
            changed_ = 0;
            compareFrom_ = position_;
            publishFramedBySilence(alignment);
        } else {
            contender_ = int(alignment);
        }
    }
    runStart_ = position_;
    anchored_ = true;
}

bool SerialPacketFramer::takeNewest(uint8_t (&packet)[SERIAL_PACKET_SIZE])
{
    if (!fresh_)
        return false;
    std::memcpy(packet, newest_, SERIAL_PACKET_SIZE);
    fresh_ = false;
    return true;
}

bool SerialPacketFramer::fits(unsigned alignment) const
{
    return (asPacketBytes(changed_, alignment) & ~MOVING_BYTES) == 0;
}

int SerialPacketFramer::bestFit() const
{
    // Channels moving alone fit better than with the buttons; then the
    // alignment whose first moving byte is the earliest channel.
    int best = -1;
    int bestRank = INT_MAX;
    for (unsigned a = 0; a < SERIAL_PACKET_SIZE; ++a) {
        const uint64_t moved = asPacketBytes(changed_, a);
        if ((moved & ~MOVING_BYTES) != 0)
            continue;
        const int rank = ((moved & ~CHANNEL_BYTES) != 0 ? 64 : 0) + __builtin_ctzll(moved);
        if (rank < bestRank) {
            best = int(a);
            bestRank = rank;
        }
    }
    return best;
}

void SerialPacketFramer::publishFramedBySilence(unsigned alignment)
{
    held_ = int(alignment);
    contender_ = -1;
    framedBySilence_ = position_;
    publish(alignment);
}

void SerialPacketFramer::publish(unsigned alignment)
{
    for (size_t j = 0; j < SERIAL_PACKET_SIZE; ++j)
        newest_[j] = history_[(alignment + j) % SERIAL_PACKET_SIZE];
    fresh_ = true;
}

} // namespace vx
