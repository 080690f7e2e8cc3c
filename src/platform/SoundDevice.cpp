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

int32_t SoundDevice::setPrimaryFormat(uint16_t formatTag, uint16_t channels, uint32_t samplesPerSecond,
                                      uint16_t bitsPerSample)
{
    if (!device_)
        return AUDIO_ERR_UNINITIALIZED;
    AudioFormat format;
    format.formatTag = formatTag;
    format.channels = channels;
    format.samplesPerSecond = samplesPerSecond;
    format.bitsPerSample = bitsPerSample;
    format.blockAlign = uint16_t(bitsPerSample / 8 * channels);
    format.avgBytesPerSecond = format.blockAlign * samplesPerSecond;
    // The output format is a request: the mixer plays every buffer whatever
    // rate it settles on, so its answer is not needed.
    device_->setOutputFormat(format);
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
