/*
 * Runs the port interface against a scripted in-process driver, so that channel decoding, status
 * codes and the order of device calls can be checked without hardware. The fixture installs the
 * fake through setTpPortSystem before each of its tests and takes it out afterwards. ringOf builds
 * the 32 timestamps a read delivers, readDriver turns them into channels, and the tests look at
 * these through pulseChannel. The last two tests use no fixture: one installs its own fake, the
 * other goes to the real file system.
 */
#include "shell/TpPortInterface.h"

#include "host/tpport/TpPortDevice.h"
#include "support/pty_transmitter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vx;

namespace {

// openDevice hands this out and the other device calls check it, so an interface that loses its
// descriptor fails the test.
constexpr int FAKE_FD = 77;

// The driver as an in-process device: scripted failures, a log of every
// call, and records of 32 timestamps served in turn.
class FakeDriver : public TpPortSystem {
public:
    int openDevice(const char* path) override
    {
        log.push_back("open");
        openedPath = path;
        if (openErrno) {
            errno = openErrno;
            return -1;
        }
        return FAKE_FD;
    }
    int control(int fd, unsigned long request) override
    {
        EXPECT_EQ(fd, FAKE_FD);
        log.push_back(requestName(request));
        // The call is logged before it fails, so a refused claim still appears in the log. Stop
        // and release cannot be made to fail.
        if (int e = request == TPPORT_CLAIM ? claimErrno : request == TPPORT_START ? startErrno : 0) {
            errno = e;
            return -1;
        }
        return 0;
    }
    long readDevice(int fd, void* buffer, size_t size) override
    {
        EXPECT_EQ(fd, FAKE_FD);
        EXPECT_EQ(size, TPPORT_RECORD_SIZE);
        if (records.empty()) {
            errno = EIO;
            return -1;
        }
        // A copy, because pop_front below destroys the front element. The last record stays queued
        // and repeats, so one record serves any number of reads.
        const std::vector<uint64_t> stamps = records.front();
        if (records.size() > 1)
            records.pop_front();
        auto* out = static_cast<uint8_t*>(buffer);
        // Lowest byte first, whatever the byte order of the host. A queued record must hold at
        // least 32 stamps.
        for (size_t j = 0; j < 32; ++j)
            for (size_t b = 0; b < 8; ++b)
                out[8 * j + b] = uint8_t(stamps[j] >> (8 * b));
        // A short read still fills the whole buffer, so the returned length is the sole sign that
        // one timestamp is lacking.
        return shortRead ? long(TPPORT_RECORD_SIZE) - 8 : long(TPPORT_RECORD_SIZE);
    }
    int closeDevice(int fd) override
    {
        EXPECT_EQ(fd, FAKE_FD);
        log.push_back("close");
        // Whatever closing leaves in errno must not become the reported status.
        errno = EIO;
        return 0;
    }

    static std::string requestName(unsigned long request)
    {
        switch (request) {
        case TPPORT_CLAIM: return "claim";
        case TPPORT_START: return "start";
        case TPPORT_STOP: return "stop";
        case TPPORT_RELEASE: return "release";
        default: return "request " + std::to_string(request);
        }
    }

    int openErrno = 0, claimErrno = 0, startErrno = 0;
    bool shortRead = false;
    std::vector<std::string> log;
    std::string openedPath;
    std::deque<std::vector<uint64_t>> records;
};

// Edge times of a repeating frame of pulses (ticks) and one gap, written into
// the driver's ring with the newest edge at slot `newest`.
std::vector<uint64_t> ringOf(const std::vector<uint64_t>& frame, int newest, uint64_t start = 1000000)
{
    std::vector<uint64_t> times(32);
    uint64_t t = start;
    for (int e = 0; e < 32; ++e) {
        // frame[e] is the distance from edge e to edge e + 1, so n pulses take n + 1 edges, and
        // the long entry parts one frame from the next.
        times[size_t(e)] = t;
        t += frame[size_t(e) % frame.size()];
    }
    // times[31] is the newest; slot (newest - k) holds the k-th newest.
    std::vector<uint64_t> ring(32);
    // Adding 64 keeps the left side of % positive, as newest - k goes down to -31. With newest 7,
    // k = 7 fills slot 0 with times[24] and k = 8 wraps to slot 31 with times[23].
    for (int k = 0; k < 32; ++k)
        ring[size_t((newest - k + 64) % 32)] = times[size_t(31 - k)];
    return ring;
}

// Each test gets a new fixture and so a fake with an empty log and no scripted failures. TearDown
// unhooks the fake before the member is destroyed.
class TpPortTest : public ::testing::Test {
protected:
    void SetUp() override { setTpPortSystem(&driver); }
    void TearDown() override { setTpPortSystem(nullptr); }
    FakeDriver driver;
};

std::vector<uint32_t> firstChannels(const TpPortInterface& tp, int n)
{
    std::vector<uint32_t> c;
    for (int i = 0; i < n; ++i)
        c.push_back(tp.pulseChannel(i));
    return c;
}

} // namespace

TEST_F(TpPortTest, DecodesTheLatestWholeFrameInTransmissionOrder)
{
    // Nine edges make a frame here. Edges 27 to 31 belong to one still under way, so the latest
    // whole frame is edges 18 to 26: eight steps of 5400 ticks, each giving 540.
    const std::vector<uint64_t> eight = {5400, 5400, 5400, 5400, 5400, 5400, 5400, 5400, 100000};
    const std::vector<uint64_t> distinct = {3700, 4400, 5404, 5405, 6100, 7100, 100000};
    const struct {
        std::vector<uint64_t> frame;
        // Moves the same edges round the ring. The decoded channels must not depend on where the
        // newest one lies.
        int newest;
        int count;
        std::vector<uint32_t> channels;
    } cases[] = {
        {eight, 31, 8, {540, 540, 540, 540, 540, 540, 540, 540}},
        {eight, 7, 8, {540, 540, 540, 540, 540, 540, 540, 540}},
        // 5404 ticks round to 540, 5405 to 541; the order is the order sent.
        {distinct, 31, 6, {370, 440, 540, 541, 610, 710}},
        {distinct, 12, 6, {370, 440, 540, 541, 610, 710}},
        // Evenly spaced edges have no gap: no frame.
        {{5400}, 31, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{5400}, 3, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        driver.records = {ringOf(c.frame, c.newest)};
        TpPortInterface tp;
        ASSERT_EQ(tp.openDriver(1), PORT_OK);
        ASSERT_TRUE(tp.readDriver());
        EXPECT_EQ(tp.channelCount, c.count) << "newest " << c.newest;
        EXPECT_EQ(firstChannels(tp, int(c.channels.size())), c.channels) << "newest " << c.newest;
        // The index just past the expected channels must read 0, even when it is 8.
        EXPECT_EQ(tp.pulseChannel(int(c.channels.size())), 0u);
    }
}

TEST_F(TpPortTest, ChannelsAFrameNoLongerHasReadZero)
{
    driver.records = {ringOf({5400, 5400, 5400, 5400, 5400, 5400, 5400, 5400, 100000}, 31),
                      ringOf({6000, 6000, 6000, 6000, 100000}, 31)};
    TpPortInterface tp;
    ASSERT_EQ(tp.openDriver(1), PORT_OK);
    ASSERT_TRUE(tp.readDriver());
    EXPECT_EQ(tp.pulseChannel(7), 540u);
    // This record has four pulses, so channels 4 to 7 must be cleared, while the 540 of the
    // earlier frame moves to previousChannels.
    ASSERT_TRUE(tp.readDriver());
    EXPECT_EQ(tp.channelCount, 4);
    EXPECT_EQ(firstChannels(tp, 8), (std::vector<uint32_t>{600, 600, 600, 600, 0, 0, 0, 0}));
    EXPECT_EQ(tp.previousChannels[7], 540u);
}

TEST_F(TpPortTest, AFailedReadGivesZeroChannels)
{
    driver.records = {ringOf({5400, 5400, 100000}, 31)};
    TpPortInterface tp;
    ASSERT_EQ(tp.openDriver(1), PORT_OK);
    ASSERT_TRUE(tp.readDriver());
    EXPECT_EQ(tp.pulseChannel(0), 540u);
    driver.shortRead = true;
    EXPECT_FALSE(tp.readDriver());
    EXPECT_EQ(tp.pulseChannel(0), 0u);
    driver.shortRead = false;
    driver.records.clear();
    EXPECT_FALSE(tp.readDriver());
    tp.closeDriver();
    EXPECT_FALSE(tp.readDriver());
    EXPECT_FALSE(tp.detectDriverSignal());
}

TEST_F(TpPortTest, OpenClaimsAndStartsAndCloseUndoesBoth)
{
    TpPortInterface tp;
    ASSERT_EQ(tp.openDriver(7), PORT_OK);
    EXPECT_TRUE(tp.isDriverOpen());
    EXPECT_EQ(tp.openArgument, 7);
    // Opening twice closes and opens the device again.
    ASSERT_EQ(tp.openDriver(1), PORT_OK);
    // The second open first undoes the earlier one in reverse order, then starts from the
    // beginning.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"open", "claim", "start", "stop", "release", "close", "open",
                                                    "claim", "start"}));
    driver.log.clear();
    tp.closeDriver();
    EXPECT_EQ(driver.log, (std::vector<std::string>{"stop", "release", "close"}));
    EXPECT_FALSE(tp.isDriverOpen());
    EXPECT_EQ(tp.openArgument, 0);
    tp.closeDriver();
    EXPECT_EQ(driver.log.size(), 3u);
}

TEST_F(TpPortTest, StatusOfEveryFailure)
{
    // The step that fails, its errno, the status and the calls made.
    const struct {
        // The meaning of an errno depends on the step: EACCES is PORT_IN_USE from open or claim
        // but PORT_START_FAILED from start. The fake's close sets errno to EIO, so a claim refused
        // with EBUSY would come out as PORT_NOT_AVAILABLE if errno were read after closing.
        int openErrno, claimErrno, startErrno;
        int status;
        std::vector<std::string> log;
    } cases[] = {
        {ENOENT, 0, 0, PORT_DRIVER_MISSING, {"open"}},
        {ENODEV, 0, 0, PORT_DRIVER_MISSING, {"open"}},
        {EIO, 0, 0, PORT_DRIVER_MISSING, {"open"}},
        {EACCES, 0, 0, PORT_IN_USE, {"open"}},
        {EPERM, 0, 0, PORT_IN_USE, {"open"}},
        {EBUSY, 0, 0, PORT_IN_USE, {"open"}},
        {0, EACCES, 0, PORT_IN_USE, {"open", "claim", "close"}},
        {0, EBUSY, 0, PORT_IN_USE, {"open", "claim", "close"}},
        {0, ENOMEM, 0, PORT_OUT_OF_MEMORY, {"open", "claim", "close"}},
        {0, EFAULT, 0, PORT_OUT_OF_MEMORY, {"open", "claim", "close"}},
        {0, EIO, 0, PORT_NOT_AVAILABLE, {"open", "claim", "close"}},
        {0, ENOTTY, 0, PORT_NOT_AVAILABLE, {"open", "claim", "close"}},
        // A failed start releases the port it claimed.
        {0, 0, ENOMEM, PORT_OUT_OF_MEMORY, {"open", "claim", "start", "release", "close"}},
        {0, 0, EFAULT, PORT_OUT_OF_MEMORY, {"open", "claim", "start", "release", "close"}},
        {0, 0, EIO, PORT_START_FAILED, {"open", "claim", "start", "release", "close"}},
        {0, 0, EACCES, PORT_START_FAILED, {"open", "claim", "start", "release", "close"}},
    };
    for (const auto& c : cases) {
        driver.openErrno = c.openErrno;
        driver.claimErrno = c.claimErrno;
        driver.startErrno = c.startErrno;
        driver.log.clear();
        TpPortInterface tp;
        EXPECT_EQ(tp.openDriver(1), c.status) << c.openErrno << " " << c.claimErrno << " " << c.startErrno;
        EXPECT_EQ(driver.log, c.log) << c.openErrno << " " << c.claimErrno << " " << c.startErrno;
        EXPECT_FALSE(tp.isDriverOpen());
        // Both flags must be 0 even in the start cases, where the claim had succeeded and was then
        // released.
        EXPECT_EQ(tp.claimed, 0);
        EXPECT_EQ(tp.started, 0);
        EXPECT_FALSE(tp.readDriver());
    }
}

TEST_F(TpPortTest, SignalNeedsANonZeroChannel)
{
    TpPortInterface tp;
    EXPECT_FALSE(tp.detectDriverSignal());
    // Edges without a gap: the driver runs but no transmitter is plugged in.
    driver.records = {ringOf({5400}, 31)};
    ASSERT_EQ(tp.openDriver(1), PORT_OK);
    EXPECT_FALSE(tp.detectDriverSignal());
    // The signal is in the third record, so a true result needs three reads within this one call.
    // The channels then hold that frame: 4000 and 5000 ticks give 400 and 500.
    driver.records = {ringOf({5400}, 31), ringOf({5400}, 31), ringOf({4000, 5000, 100000}, 9)};
    EXPECT_TRUE(tp.detectDriverSignal());
    EXPECT_EQ(tp.pulseChannel(0), 400u);
    EXPECT_EQ(tp.pulseChannel(1), 500u);
}

TEST(TpPortDevice, TheDeviceIsNamedByTheEnvironment)
{
    {
        vx::test::ScopedEnv empty("VOLANTRIX_TPPORT", "");
        EXPECT_EQ(tpPortDevicePath(), "/dev/zqtpport");
    }
    FakeDriver driver;
    setTpPortSystem(&driver);
    vx::test::ScopedEnv named("VOLANTRIX_TPPORT", "/dev/tpport7");
    TpPortInterface tp;
    EXPECT_EQ(tp.openDriver(1), PORT_OK);
    EXPECT_EQ(driver.openedPath, "/dev/tpport7");
    tp.closeDriver();
    setTpPortSystem(nullptr);
}

TEST(TpPortDevice, RealCallsWithoutTheDriver)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vx_tpport_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TpPortInterface tp;
    {
        // Nothing there: the driver is missing.
        vx::test::ScopedEnv none("VOLANTRIX_TPPORT", (dir / "none").string());
        EXPECT_EQ(tp.openDriver(1), PORT_DRIVER_MISSING);
    }
    {
        // A file that is no driver opens but refuses the claim.
        std::ofstream(dir / "plain") << std::string(256, 'x');
        vx::test::ScopedEnv plain("VOLANTRIX_TPPORT", (dir / "plain").string());
        // A plain file opens normally, but the claim fails on it with ENOTTY, which the status
        // table above maps to PORT_NOT_AVAILABLE.
        EXPECT_EQ(tp.openDriver(1), PORT_NOT_AVAILABLE);
        EXPECT_FALSE(tp.isDriverOpen());
    }
    fs::remove_all(dir);
}
