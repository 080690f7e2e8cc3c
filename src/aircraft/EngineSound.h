#pragma once
// The looping positioned sound of a part: its playback frequency follows a
// pitch factor between a minimum and a maximum frequency, and its position
// and velocity follow the part.

#include <cstdint>

#include "host/math/Vector.h"
#include "platform/Sound3D.h"

namespace vx {

class EngineSound : public Sound3D {
public:
    EngineSound();
    ~EngineSound() override;

    void setFrequencyRange(std::int32_t minimum, std::int32_t maximum);
    void setPitchFactor(float pitch);
    void setVolumeLevel(std::int32_t percent);
    void updateSound(const Vector3& position, const Vector3& velocity, float pitch);
    void updateSoundDefaultPitch(const Vector3& position, const Vector3& velocity);
    // The rate handed to the buffer: the current frequency held inside what
    // the sound device accepts.
    std::uint32_t playbackFrequency() const;

    std::int32_t minFrequency = 200;
    std::int32_t maxFrequency = 18000;
    std::int32_t currentFrequency = 1000;
    std::int32_t frequencyRange = 17800;
    std::int32_t volume = 100;
};

} // namespace vx
