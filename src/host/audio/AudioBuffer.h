#pragma once
// One sound on an AudioDevice, with the semantics the simulator was written
// for: stop keeps the play position and the next play resumes from it; play on
// a playing buffer only changes whether it loops; a one-shot that reaches its
// end returns to the start. Volume is in hundredths of a decibel (0 full,
// -10000 silent), pan in hundredths of a decibel of attenuation of the far
// side (-10000 left only .. 10000 right only), frequency is the playback rate.
// A buffer whose device has gone ignores every call.

#include <cstdint>

#include "host/audio/AudioFormat.h"
#include "host/math/Vector.h"

namespace vx {

class AudioDevice;

constexpr uint32_t AUDIO_STATUS_PLAYING = 0x1;
constexpr uint32_t AUDIO_STATUS_LOOPING = 0x4;

constexpr int32_t AUDIO_VOLUME_MIN = -10000;
constexpr int32_t AUDIO_VOLUME_MAX = 0;
constexpr int32_t AUDIO_PAN_LEFT = -10000;
constexpr int32_t AUDIO_PAN_RIGHT = 10000;
constexpr float AUDIO_DEFAULT_MIN_DISTANCE = 1.0f;
constexpr float AUDIO_DEFAULT_MAX_DISTANCE = 1.0e9f;

class AudioBuffer {
public:
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    int32_t play(bool looping);
    int32_t stop();
    uint32_t status() const;
    // Play position in sample frames.
    uint32_t position() const;

    int32_t setVolume(int32_t hundredthsDb);
    int32_t volume() const { return volume_; }
    int32_t setPan(int32_t pan);
    int32_t pan() const { return pan_; }
    // 0 restores the recorded rate.
    int32_t setFrequency(uint32_t samplesPerSecond);
    uint32_t frequency() const { return frequency_; }

    bool is3D() const { return is3D_; }
    const AudioFormat& format() const { return format_; }
    uint32_t frames() const { return frames_; }

    // 3D buffers only; AUDIO_ERR_INVALID_CALL on a 2D buffer.
    int32_t setPosition(const Vector3& position);
    int32_t setVelocity(const Vector3& velocity);
    int32_t setMinDistance(float distance);
    int32_t setMaxDistance(float distance);
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }

private:
    friend class AudioDevice;
    friend class AudioListener;
    AudioBuffer(AudioDevice* device, const AudioFormat& format, uint32_t frames, bool is3D,
                unsigned source, unsigned buffer);
    void release();
    void applyRolloff(float factor);
    bool live() const;
    int32_t setSourceVector(int param, const Vector3& v);
    int32_t setSourceDistance(int param, float distance, float& field);

    AudioDevice* device_ = nullptr;
    AudioFormat format_;
    uint32_t frames_ = 0;
    bool is3D_ = false;
    unsigned source_ = 0;
    unsigned buffer_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
    float minDistance_ = AUDIO_DEFAULT_MIN_DISTANCE;
    float maxDistance_ = AUDIO_DEFAULT_MAX_DISTANCE;
};

} // namespace vx
