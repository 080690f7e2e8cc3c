#pragma once
// Finds the 36-byte packets of a transmitter's serial interface in the line's
// byte stream. The packets carry no start byte: an interface sends a packet
// and then pauses, so a packet starts after a silence of the line. A run of
// bytes between two silences is taken only when it is whole packets (the
// newest of them counts); anything else is a packet cut by opening the port
// mid-way or damaged by a lost or stray byte, and is dropped rather than
// shifted into the next one.
//
// A line whose silences frame no whole packets (it sends back to back) is
// framed by the packet's own structure instead: bytes 1 to 9 (buttons and channels) move, the others never do. Of
// the 36 alignments the one under which every byte that changed between
// packets lies within bytes 2 to 9 (or 1 to 9) is held until it stops
// fitting. Alignments found by silences are held the same way, so both
// agree; a run framed by silences that contradicts the held alignment counts
// only when the next run confirms it.

#include <cstddef>
#include <cstdint>

namespace vx {

inline constexpr size_t SERIAL_PACKET_SIZE = 36;

// Made as a line opens: nothing framed, no silence seen yet.
class SerialPacketFramer {
public:
    // Bytes in the order the line delivered them.
    void feed(const uint8_t* bytes, size_t count);
    void lineSilent();
    // Whether a packet was framed since the last take; the newest is copied.
    bool takeNewest(uint8_t (&packet)[SERIAL_PACKET_SIZE]);
    bool hasNewPacket() const { return fresh_; }

private:
    void feedByte(uint8_t byte);
    bool fits(unsigned alignment) const;
    int bestFit() const;
    void publishFramedBySilence(unsigned alignment);
    void publish(unsigned alignment);

    // The last 36 bytes, byte k of the stream at k mod 36.
    uint8_t history_[SERIAL_PACKET_SIZE] = {};
    uint64_t position_ = 0;
    // The run since the last silence, and whether that silence was seen.
    uint64_t runStart_ = 0;
    bool anchored_ = false;
    // Where silences last closed a run of whole packets.
    uint64_t framedBySilence_ = 0;
    // Stream positions (mod 36) whose byte differed from the one 36 before,
    // since `compareFrom_`.
    uint64_t changed_ = 0;
    uint64_t compareFrom_ = 0;
    // The alignment held: the stream position (mod 36) of packet byte 0.
    int held_ = -1;
    // A whole run framed by silences under an alignment that does not fit:
    // a second one in a row overrules the structure.
    int contender_ = -1;
    uint8_t newest_[SERIAL_PACKET_SIZE] = {};
    bool fresh_ = false;
};

} // namespace vx
