#include "platform/SoundDevice.h"

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioErrors.h"
#include "platform/WaveFile.h"

namespace vx {

namespace {

constexpr float LISTENER_ROLLOFF = 0.1f;

} // namespace

SoundDevice::SoundDevice(Window* window) : window_(window) {}

SoundDevice::~SoundDevice()
{
    listener_ = nullptr;
    device_.reset();
}

int32_t SoundDevice::initDirectSound()
{
    int32_t result = AUDIO_OK;
    std::unique_ptr<AudioDevice> device = AudioDevice::openDefault(result);
    if (!device)
        return result;
    return initWithDevice(std::move(device));
}

int32_t SoundDevice::initWithDevice(std::unique_ptr<AudioDevice> device)
{
    if (!device)
        return AUDIO_ERR_NO_DRIVER;
    listener_ = nullptr;
    device_ = std::move(device);
    return setDefaultPrimaryFormat();
}

int32_t SoundDevice::setDefaultPrimaryFormat()
{
    return setPrimaryFormat(AUDIO_FORMAT_PCM, 2, 22050, 16);
}

// The mixer keeps the output's own rate and speaker layout and converts every
// buffer to it, as the sound API itself came to do; the requested format
// changes nothing audible, and its result was never looked at.
int32_t SoundDevice::setPrimaryFormat(uint16_t, uint16_t, uint32_t, uint16_t)
{
    if (!device_)
        return AUDIO_ERR_UNINITIALIZED;
    AudioListener& listener = device_->listener();
    const int32_t result = listener.setRolloffFactor(LISTENER_ROLLOFF);
    listener_ = &listener;
    return result;
}

int32_t SoundDevice::createBufferFromWave(const char* fileName, std::unique_ptr<AudioBuffer>& out, bool is3D)
{
    return loadWaveFile(fileName, out, device_.get(), is3D);
}

} // namespace vx
