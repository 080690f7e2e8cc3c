#pragma once
// A transmitter's serial interface on a pseudo-terminal: COM n is pointed at
// the terminal's slave side ($VOLANTRIX_COM<n>) and the test writes packets
// into the master side, one at a time or from a thread that keeps the line
// fed like a transmitter that never stops sending. A terminal has no baud
// rate: a packet written in one write arrives at once, and the pause after
// it stands for its time on the wire plus the interface's gap.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vx::test {

// An environment variable set for the life of the object, then put back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            saved_ = old, hadSaved_ = true;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (hadSaved_)
            setenv(name_.c_str(), saved_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, saved_;
    bool hadSaved_ = false;
};

using SerialPacketBytes = std::array<uint8_t, 36>;

// A packet takes 37.5 ms at 9600 baud; the interface then pauses for 12.5 ms.
inline constexpr std::chrono::microseconds SERIAL_PACKET_TIME{37500};
inline constexpr std::chrono::microseconds SERIAL_PACKET_PERIOD{50000};
// How long a test waits for the line's reader before it gives up: far longer
// than anything takes on a machine that is merely busy.
inline constexpr unsigned LINE_DEADLINE_MS = 20000;

// Byte 1 the buttons, bytes 2 to 9 the channels; the unused bytes carry a
// marker so a packet cut in the wrong place is seen.
inline SerialPacketBytes serialPacket(const std::array<uint8_t, 8>& channels, uint8_t buttons = 0, uint8_t marker = 0xA5)
{
    SerialPacketBytes p{};
    p.fill(marker);
    p[0] = marker;
    p[1] = buttons;
    for (size_t c = 0; c < 8; ++c)
        p[2 + c] = channels[c];
    return p;
}

// Packet k of a transmitter's stream: the first `movingChannels` channels move
// from packet to packet (never to the unused bytes' value), the buttons too
// unless asked otherwise; the unused bytes never change.
inline SerialPacketBytes movingSerialPacket(int k, bool buttonsMove = true, int movingChannels = 8)
{
    std::array<uint8_t, 8> c{};
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = i < movingChannels ? uint8_t(75 + (k * 11 + i * 7) % 86) : uint8_t(120 + i);
    return serialPacket(c, buttonsMove ? uint8_t(k % 3) : 0);
}

class PtyTransmitter {
public:
    // COM n (1 to 4) becomes this terminal for as long as the object lives.
    explicit PtyTransmitter(int portNumber) : variable_("VOLANTRIX_COM" + std::to_string(portNumber))
    {
        // Until the terminal exists the port names nothing.
        device_ = std::make_unique<ScopedEnv>(variable_, "/nonexistent/volantrix-test-device");
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        // Raw from the start: bytes written before the interface opens must
        // not be taken as line editing or signals.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        slaveName_ = name;
        setenv(variable_.c_str(), name, 1);
    }

    ~PtyTransmitter()
    {
        stopStreaming();
        device_.reset();
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
    }

    PtyTransmitter(const PtyTransmitter&) = delete;
    PtyTransmitter& operator=(const PtyTransmitter&) = delete;

    const std::string& slaveName() const { return slaveName_; }
    int slaveFd() const { return slave_; }

    void write(const uint8_t* bytes, size_t count)
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        while (count > 0) {
            const ssize_t n = ::write(master_, bytes, count);
            if (n < 0 && errno == EINTR)
                continue;
            ASSERT_GT(n, 0) << std::strerror(errno);
            bytes += n;
            count -= size_t(n);
        }
    }
    void write(const SerialPacketBytes& p) { write(p.data(), p.size()); }
    void write(const std::vector<uint8_t>& bytes) { write(bytes.data(), bytes.size()); }

    // Bytes waiting to be read on the slave side.
    int queued() const
    {
        int n = 0;
        ioctl(slave_, FIONREAD, &n);
        return n;
    }

    // A packet as an interface sends it: after a pause of a packet's length
    // (so the line was quiet however late the port was opened), in one write,
    // so the terminal delivers it whole however busy the machine is.
    void send(const SerialPacketBytes& packet)
    {
        std::this_thread::sleep_for(SERIAL_PACKET_PERIOD);
        write(packet);
    }

    // Keeps sending `packet` (or the one set since) at the interface's pace,
    // whether or not the port is open, as a transmitter that never stops.
    void startStreaming(const SerialPacketBytes& packet)
    {
        setStreamPacket(packet);
        if (feeding_)
            return;
        startFeeding([this](int) {
            std::lock_guard<std::mutex> lock(packetMutex_);
            return std::vector<uint8_t>(streamPacket_.begin(), streamPacket_.end());
        });
    }
    void setStreamPacket(const SerialPacketBytes& packet)
    {
        std::lock_guard<std::mutex> lock(packetMutex_);
        streamPacket_ = packet;
    }
    // Writes next(0), next(1), ... each in one write, `pause` apart, until
    // next gives nothing or the feeding is stopped (a feeder already running
    // is stopped first). Bytes nobody reads pile up on the line, as they would
    // on a wire, up to a bound that keeps the writes from blocking.
    //
    // Paced `FROM_SCHEDULE`, a feeder held up by a busy machine catches up
    // rather than opening gaps. Paced `AFTER_READER`, each pause starts once
    // the port's reader has taken the bytes before: a wire delivers bytes as
    // they are sent, but a terminal keeps them for a reader the machine has
    // not run yet and hands them over run together with the next ones.
    enum Pacing { FROM_SCHEDULE, AFTER_READER };
    void startFeeding(std::function<std::vector<uint8_t>(int)> next,
                      std::chrono::microseconds pause = SERIAL_PACKET_PERIOD, Pacing pacing = FROM_SCHEDULE)
    {
        stopStreaming();
        streaming_ = true;
        feeding_ = true;
        streamer_ = std::thread([this, next = std::move(next), pause, pacing] {
            auto due = std::chrono::steady_clock::now();
            for (int k = 0; streaming_; ++k) {
                const std::vector<uint8_t> bytes = next(k);
                if (bytes.empty())
                    break;
                if (queued() < 2048)
                    write(bytes);
                if (pacing == AFTER_READER) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LINE_DEADLINE_MS);
                    while (streaming_ && queued() > 0 && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    due = std::chrono::steady_clock::now();
                }
                due += pause;
                std::this_thread::sleep_until(due);
            }
            feeding_ = false;
        });
    }
    // Whether a feeder started with startFeeding is still writing.
    bool feeding() const { return feeding_; }
    void stopStreaming()
    {
        if (!streaming_.exchange(false))
            return;
        streamer_.join();
    }

    // The far end goes away: reads on the slave side fail from now on.
    void hangUp()
    {
        stopStreaming();
        close(master_);
        master_ = -1;
    }

private:
    std::string variable_;
    std::unique_ptr<ScopedEnv> device_;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::mutex writeMutex_;
    std::mutex packetMutex_;
    SerialPacketBytes streamPacket_{};
    std::atomic<bool> streaming_{false};
    std::atomic<bool> feeding_{false};
    std::thread streamer_;
};

// Sends a packet and waits until the port's reader has framed it, so the
// next read of the port (a page's or the flight's frame) takes it.
template <class Port> void deliver(PtyTransmitter& tx, Port& port, const SerialPacketBytes& packet)
{
    tx.send(packet);
    ASSERT_TRUE(port.waitForPacket(LINE_DEADLINE_MS)) << "the packet was never framed";
}

} // namespace vx::test
