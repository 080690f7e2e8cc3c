/*
 * Loads a wave into a buffer created for 3D and forwards position, velocity and distances to it,
 * returning AUDIO_ERR_UNINITIALIZED while no buffer is held.
 */
#include "platform/Sound3D.h"

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioErrors.h"
#include "platform/SoundDevice.h"

namespace vx {

Sound3D::Sound3D() = default;

Sound3D::~Sound3D() = default;

int32_t Sound3D::setPan(int32_t)
{
    return AUDIO_ERR_NOT_IMPLEMENTED;
}

int32_t Sound3D::loadWave(const char* fileName, SoundDevice* device)
{
    // Dropped before the device check, so a failed reload leaves no old sound behind.
    buffer_.reset();
    if (!device)
        return AUDIO_ERR_UNINITIALIZED;
    // True asks for a 3D buffer, for which the loader refuses files with more than one channel.
    return device->createBufferFromWave(fileName, buffer_, true);
}

bool Sound3D::has3DBuffer() const
{
    return buffer_ && buffer_->is3D();
}

int32_t Sound3D::setPosition(const Vector3& position)
{
    return buffer_ ? buffer_->setPosition(position) : AUDIO_ERR_UNINITIALIZED;
}

int32_t Sound3D::setVelocity(const Vector3& velocity)
{
    return buffer_ ? buffer_->setVelocity(velocity) : AUDIO_ERR_UNINITIALIZED;
}

int32_t Sound3D::setMinDistance(float distance)
{
    return buffer_ ? buffer_->setMinDistance(distance) : AUDIO_ERR_UNINITIALIZED;
}

int32_t Sound3D::setMaxDistance(float distance)
{
    return buffer_ ? buffer_->setMaxDistance(distance) : AUDIO_ERR_UNINITIALIZED;
}

} // namespace vx
