// The parallel-port interface on arbitrary driver records: any 32 timestamps
// decode into a frame of at most 30 channels, and every channel beyond the
// frame reads 0.
#include "host/tpport/TpPortDevice.h"
#include "shell/TpPortInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Serves the fuzz input as the driver's records, 256 bytes a read.
class RecordDriver : public vx::TpPortSystem {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;
    int openDevice(const char*) override { return 3; }
    int control(int, unsigned long) override { return 0; }
    long readDevice(int, void* buffer, size_t n) override
    {
        const size_t take = std::min(n, size);
        if (take == 0) {
            errno = EIO;
            return -1;
        }
        std::memcpy(buffer, data, take);
        data += take;
        size -= take;
        return long(take);
    }
    int closeDevice(int) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordDriver driver;
    driver.data = data;
    driver.size = size;
    vx::setTpPortSystem(&driver);
    {
        vx::TpPortInterface tp;
        if (tp.openDriver(1) != vx::PORT_OK)
            __builtin_trap();
        while (tp.readDriver()) {
            if (tp.channelCount < 0 || tp.channelCount > vx::TPPORT_EDGE_COUNT - 2)
                __builtin_trap();
            for (int i = tp.channelCount; i < vx::TPPORT_EDGE_COUNT; ++i)
                if (tp.pulseChannel(i) != 0)
                    __builtin_trap();
        }
        for (int i = 0; i < vx::TPPORT_EDGE_COUNT; ++i)
            if (tp.pulseChannel(i) != 0)
                __builtin_trap();
    }
    vx::setTpPortSystem(nullptr);
    return 0;
}
