#pragma once
// A sound positioned in the scene (mono files only). Positions and velocities
// are in scene coordinates; the listener is the SoundDevice's.

#include "host/math/Vector.h"
#include "platform/SoundBuffer.h"

namespace vx {

class Sound3D : public SoundBuffer {
public:
    Sound3D();
    // A positioned sound is panned by its position: AUDIO_ERR_NOT_IMPLEMENTED.
    int32_t setPan(int32_t pan) override;
    int32_t loadWave(const char* fileName, SoundDevice* device) override;
    ~Sound3D() override;

    bool has3DBuffer() const;
    int32_t setPosition(const Vector3& position);
    int32_t setVelocity(const Vector3& velocity);
    // Full level up to the minimum distance; no quieter beyond the maximum.
    int32_t setMinDistance(float distance);
    int32_t setMaxDistance(float distance);
};

} // namespace vx
