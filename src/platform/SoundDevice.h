#pragma once
// The program's sound output with its listener. Without an output device the
// object still exists and every sound made through it fails to load, so the
// program runs silently.

#include <cstdint>
#include <memory>

namespace vx {

class AudioBuffer;
class AudioDevice;
class AudioListener;
class Window;

class SoundDevice {
public:
    explicit SoundDevice(Window* window);
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the default output; AUDIO_ERR_NO_DRIVER on a machine without one.
    int32_t initDirectSound();
    // The same set-up on a device the caller opened (a loopback device in tests).
    int32_t initWithDevice(std::unique_ptr<AudioDevice> device);
    int32_t setDefaultPrimaryFormat();
    int32_t setPrimaryFormat(uint16_t formatTag, uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
    int32_t createBufferFromWave(const char* fileName, std::unique_ptr<AudioBuffer>& out, bool is3D);

    // Null until set-up succeeded.
    AudioListener* listener() const { return listener_; }
    AudioDevice* audioDevice() const { return device_.get(); }
    Window* window() const { return window_; }

private:
    Window* window_ = nullptr;
    std::unique_ptr<AudioDevice> device_;
    AudioListener* listener_ = nullptr;
};

} // namespace vx
