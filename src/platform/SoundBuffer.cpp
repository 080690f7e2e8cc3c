/*
 * Forwards playback calls to the one buffer that loadWave fills, turning percent volume and pan
 * into the buffer's units on the way.
 */
#include "platform/SoundBuffer.h"

#include <algorithm>

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioErrors.h"
#include "platform/SoundDevice.h"

namespace vx {

int32_t volumeToHundredthsDb(int percent)
{
    // Linear in decibels, not in amplitude: 75 gives (375 - 500) * 20 = -2500, and 130 is first
    // held at 100 and gives 0.
    return (std::clamp(percent, 0, 100) * 5 - 500) * 20;
}

SoundBuffer::SoundBuffer() = default;

SoundBuffer::~SoundBuffer() = default;

int32_t SoundBuffer::setPan(int32_t pan)
{
    if (!buffer_)
        return AUDIO_ERR_UNINITIALIZED;
    // Clamping before the multiplication rules out overflow; 250 becomes 100 and is passed on as
    // 10000.
    return buffer_->setPan(std::clamp(pan, -100, 100) * 100);
}

int32_t SoundBuffer::loadWave(const char* fileName, SoundDevice* device)
{
    buffer_.reset();
    if (!device)
        return AUDIO_ERR_UNINITIALIZED;
    return device->createBufferFromWave(fileName, buffer_, false);
}

int32_t SoundBuffer::playOnce()
{
    return buffer_ ? buffer_->play(false) : AUDIO_ERR_UNINITIALIZED;
}

int32_t SoundBuffer::playLooping()
{
    return buffer_ ? buffer_->play(true) : AUDIO_ERR_UNINITIALIZED;
}

void SoundBuffer::stopPlaying()
{
    if (buffer_)
        buffer_->stop();
}

void SoundBuffer::setVolume(int percent)
{
    if (buffer_)
        buffer_->setVolume(volumeToHundredthsDb(percent));
}

bool SoundBuffer::isPlaying() const
{
    // Status is a set of flags, so only the playing bit is tested.
    return buffer_ && (buffer_->status() & AUDIO_STATUS_PLAYING) != 0;
}

int32_t SoundBuffer::setFrequency(uint32_t samplesPerSecond)
{
    return buffer_ ? buffer_->setFrequency(samplesPerSecond) : AUDIO_ERR_UNINITIALIZED;
}

} // namespace vx
