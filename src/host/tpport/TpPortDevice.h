#pragma once
// The parallel-port transmitter driver: a character device named by
// $VOLANTRIX_TPPORT when set, else /dev/zqtpport. Its four requests are ioctl
// calls without an argument, and a read of 256 bytes gives the 32 latest edge
// timestamps (unsigned 64-bit, little-endian, a ring). Failures are reported
// as the error numbers the driver's callers compare; the errno of a failed
// call is taken before anything else runs.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

inline constexpr unsigned long TPPORT_START = 0x162004;
inline constexpr unsigned long TPPORT_STOP = 0x162008;
inline constexpr unsigned long TPPORT_CLAIM = 0x16200C;
inline constexpr unsigned long TPPORT_RELEASE = 0x162010;
inline constexpr size_t TPPORT_RECORD_SIZE = 256;

enum TpPortError {
    TPPORT_NO_ERROR = 0,
    TPPORT_ERR_NOT_FOUND = 2,
    TPPORT_ERR_ACCESS_DENIED = 5, // also a device or port held by another program
    TPPORT_ERR_NOT_ENOUGH_MEMORY = 8,
    TPPORT_ERR_OUT_OF_MEMORY = 14,
    TPPORT_ERR_FAILED = 31,
};

std::string tpPortDevicePath();
TpPortError tpPortErrorOf(int errnoValue);

// The system calls the device is reached through. Tests put an in-process
// device in their place; each call sets errno as the real one does.
class TpPortSystem {
public:
    virtual ~TpPortSystem() = default;
    virtual int openDevice(const char* path);
    virtual int control(int fd, unsigned long request);
    virtual long readDevice(int fd, void* buffer, size_t size);
    virtual int closeDevice(int fd);
};

// Null puts the real calls back.
void setTpPortSystem(TpPortSystem* system);

class TpPortDevice {
public:
    TpPortDevice() = default;
    ~TpPortDevice();
    TpPortDevice(const TpPortDevice&) = delete;
    TpPortDevice& operator=(const TpPortDevice&) = delete;

    // Opens the device for reading and writing; an open device is closed first.
    TpPortError open();
    void close();
    bool isOpen() const { return fd_ >= 0; }
    TpPortError request(unsigned long code);
    // The whole record or a failure: a short read is TPPORT_ERR_FAILED.
    TpPortError readRecord(uint8_t record[TPPORT_RECORD_SIZE]);

private:
    int fd_ = -1;
};

} // namespace vx
