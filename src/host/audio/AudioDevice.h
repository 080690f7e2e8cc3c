#pragma once
// The sound output: one OpenAL device and context, the listener and the
// buffers made on it. Positions, directions and velocities are given in the
// simulator's left-handed frame (x right, y up, z forward); the conversion to
// OpenAL's right-handed frame is private to host/audio.
//
// Distances follow the sound API the simulator was written for: below a
// buffer's minimum distance a sound is at full level, beyond it every doubling
// of the distance lowers the level by 6 dB times the listener's roll-off
// factor, and beyond the maximum distance it gets no quieter.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/AudioFormat.h"
#include "host/math/Vector.h"

namespace vx {

class AudioBuffer;
class AudioDevice;

// The one listener of a device.
class AudioListener {
public:
    int32_t setPosition(const Vector3& position);
    int32_t setVelocity(const Vector3& velocity);
    int32_t setOrientation(const Vector3& front, const Vector3& top);
    // 0 (no fall-off) to 10; applies to every 3D buffer of the device.
    int32_t setRolloffFactor(float factor);
    float rolloffFactor() const { return rolloff_; }

private:
    friend class AudioDevice;
    explicit AudioListener(AudioDevice& device) : device_(device) {}
    int32_t setVector(int param, const Vector3& v);
    AudioDevice& device_;
    float rolloff_ = 1.0f;
};

class AudioDevice {
public:
    // The default output device; null with the reason in result
    // (AUDIO_ERR_NO_DRIVER when the machine has no sound output).
    static std::unique_ptr<AudioDevice> openDefault(int32_t& result);
    // A device that mixes into memory at the given rate as interleaved stereo
    // floats (renderLoopback); null when OpenAL lacks ALC_SOFT_loopback.
    static std::unique_ptr<AudioDevice> openLoopback(int sampleRate, int32_t& result);
    static bool loopbackAvailable();

    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool isLoopback() const { return loopback_; }
    // Mixes the next frames of a loopback device into out (2 floats a frame).
    bool renderLoopback(float* out, int frames);

    AudioListener& listener() { return listener_; }

    // A buffer holding a copy of the samples; a 3D buffer takes mono only.
    int32_t createBuffer(const AudioFormat& format, const uint8_t* samples, size_t bytes, bool is3D,
                         std::unique_ptr<AudioBuffer>& out);

    // OpenAL's device and context, opaque above this module's sources.
    struct Handles;

private:
    friend class AudioBuffer;
    friend class AudioListener;

    AudioDevice(std::unique_ptr<Handles> handles, bool loopback);
    void makeCurrent() const;
    void attach(AudioBuffer* buffer);
    void detach(AudioBuffer* buffer);

    std::unique_ptr<Handles> handles_;
    bool loopback_ = false;
    AudioListener listener_{*this};
    std::vector<AudioBuffer*> buffers_;
};

} // namespace vx
