#pragma once
// A transmitter's serial interface on a pseudo-terminal: COM n is pointed at
// the terminal's slave side ($VOLANTRIX_COM<n>) and the test writes packets
// into the master side, at once or from a thread that keeps the line fed
// like a transmitter that never stops sending.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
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

    // Sends `packet` whenever fewer than ten packets wait, so the line always
    // holds whole packets and never blocks a writer in the middle of one.
    void startStreaming(const SerialPacketBytes& packet)
    {
        setStreamPacket(packet);
        if (streaming_.exchange(true))
            return;
        write(packet);
        streamer_ = std::thread([this] {
            while (streaming_) {
                if (queued() < 360) {
                    SerialPacketBytes p;
                    {
                        std::lock_guard<std::mutex> lock(packetMutex_);
                        p = streamPacket_;
                    }
                    write(p);
                }
                usleep(2000);
            }
        });
    }
    void setStreamPacket(const SerialPacketBytes& packet)
    {
        std::lock_guard<std::mutex> lock(packetMutex_);
        streamPacket_ = packet;
    }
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
    std::thread streamer_;
};

} // namespace vx::test
