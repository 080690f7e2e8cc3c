// The serial interface's line reader: the processor time it takes per second
// of line traffic, and that a quiet line takes none (the reader sleeps in
// poll until bytes come). The time counted is the whole process's less the
// benchmark thread's own, which leaves the reader thread.
#include "shell/SerialPacketFramer.h"
#include "shell/SerialPortInterface.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double otherThreadsCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// COM1 on a pseudo-terminal, open on an interface object.
class BenchLine {
public:
    BenchLine()
    {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        setenv("VOLANTRIX_COM1", name, 1);
        ok_ = port.openPort(1) == PORT_OK;
    }
    ~BenchLine()
    {
        port.closePort();
        unsetenv("VOLANTRIX_COM1");
        close(master_);
        close(slave_);
    }
    bool ok() const { return ok_; }
    void write(const uint8_t* bytes, size_t count) { (void)!::write(master_, bytes, count); }

    SerialPortInterface port;

private:
    int master_ = -1;
    int slave_ = -1;
    bool ok_ = false;
};

std::vector<uint8_t> packetStream(int packets)
{
    std::vector<uint8_t> bytes;
    for (int k = 0; k < packets; ++k) {
        std::array<uint8_t, SERIAL_PACKET_SIZE> p{};
        p.fill(0xA5);
        p[1] = 0;
        for (size_t c = 0; c < 8; ++c)
            p[2 + c] = uint8_t(75 + (k * 11 + int(c) * 7) % 86);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}

// One second of traffic per iteration, written `range(0)` bytes at a time at
// 9600 baud: 36 is a packet in one piece with a pause after it (20 packets a
// second); 1 is every character on its own, back to back, the most wake-ups a
// line can cause.
void BM_SerialReaderPerSecondOfTraffic(benchmark::State& state)
{
    BenchLine line;
    if (!line.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const auto piece = size_t(state.range(0));
    const bool wholePackets = piece == SERIAL_PACKET_SIZE;
    // 20 packets with their pauses, or 27 back to back (972 characters).
    const std::vector<uint8_t> bytes = packetStream(wholePackets ? 20 : 27);
    const std::chrono::nanoseconds step = wholePackets ? std::chrono::nanoseconds(std::chrono::milliseconds(50))
                                                       : std::chrono::nanoseconds(10'000'000'000 / 9600);
    double readerSeconds = 0;
    for (auto _ : state) {
        const double before = otherThreadsCpuSeconds();
        auto due = Clock::now();
        for (size_t at = 0; at + piece <= bytes.size(); at += piece) {
            line.write(bytes.data() + at, piece);
            due += step;
            std::this_thread::sleep_until(due);
        }
        line.port.waitForPacket(100);
        benchmark::DoNotOptimize(line.port.readPort());
        readerSeconds += otherThreadsCpuSeconds() - before;
    }
    state.counters["reader_cpu_per_line_second"] = readerSeconds / double(state.iterations());
}
BENCHMARK(BM_SerialReaderPerSecondOfTraffic)->Arg(36)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// An open line with nothing arriving, for a second per iteration.
void BM_SerialReaderOnAQuietLine(benchmark::State& state)
{
    BenchLine line;
    if (!line.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    double readerSeconds = 0;
    for (auto _ : state) {
        const double before = otherThreadsCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        readerSeconds += otherThreadsCpuSeconds() - before;
    }
    state.counters["reader_cpu_per_quiet_second"] = readerSeconds / double(state.iterations());
}
BENCHMARK(BM_SerialReaderOnAQuietLine)->Iterations(3)->Unit(benchmark::kMillisecond);

// The framing alone: packets with a silence after each.
void BM_SerialPacketFramer(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = packetStream(1000);
    SerialPacketFramer framer;
    uint8_t packet[SERIAL_PACKET_SIZE];
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += SERIAL_PACKET_SIZE) {
            framer.feed(bytes.data() + at, SERIAL_PACKET_SIZE);
            framer.lineSilent();
            benchmark::DoNotOptimize(framer.takeNewest(packet));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SerialPacketFramer);

} // namespace
