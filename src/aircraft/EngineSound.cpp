/*
 * Turns a pitch factor into the playback rate of a looping positioned sound. A factor of 0 gives
 * the minimum frequency and 1 the maximum. An update restarts the loop if it has stopped, then
 * passes on rate, position and velocity.
 */
#include "aircraft/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioFormat.h"

namespace vx {

EngineSound::EngineSound() = default;

EngineSound::~EngineSound() = default;

void EngineSound::setFrequencyRange(std::int32_t minimum, std::int32_t maximum)
{
    minFrequency = minimum;
    maxFrequency = maximum;
    frequencyRange = maximum - minimum;
    currentFrequency = minimum;
}

void EngineSound::setPitchFactor(float pitch)
{
    // In double and held to 32 bits: an engine over-revving or a pitch left
    // at its 1000 start value must not overflow the integer.
    const double offset = std::trunc(static_cast<double>(frequencyRange) * static_cast<double>(pitch));
    // With the range 200 to 18000 a pitch of 0.5 gives 200 + 8900 = 9100. A product that is not
    // finite falls back to the minimum.
    const double frequency = static_cast<double>(minFrequency) + (std::isfinite(offset) ? offset : 0.0);
    currentFrequency = static_cast<std::int32_t>(std::clamp(frequency, -2147483648.0, 2147483647.0));
}

void EngineSound::setVolumeLevel(std::int32_t percent)
{
    volume = percent;
    setVolume(percent);
}

std::uint32_t EngineSound::playbackFrequency() const
{
    // Held in range before the cast, so a negative frequency cannot wrap to a huge unsigned rate.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(currentFrequency, AUDIO_FREQUENCY_MIN,
                                                               AUDIO_FREQUENCY_MAX));
}

void EngineSound::updateSound(const Vector3& position, const Vector3& velocity, float pitch)
{
    if (!isPlaying())
        playLooping();
    setPitchFactor(pitch);
    setFrequency(playbackFrequency());
    setPosition(position);
    setVelocity(velocity);
}

void EngineSound::updateSoundDefaultPitch(const Vector3& position, const Vector3& velocity)
{
    updateSound(position, velocity, 1.0f);
}

} // namespace vx
