/*
 * Drives one OpenAL source and its sample buffer on behalf of an AudioDevice. Playback calls and
 * setters go through live(), which tells whether the device still exists and makes its context
 * current, since OpenAL functions act on whichever context is current. Setters that keep a value
 * check their arguments, then live(), and store it only when both pass, so the getters report the
 * last accepted setting. Teardown happens in release(), reached from this destructor or from the
 * device's, whichever comes first.
 */
#include "host/audio/AudioBuffer.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cmath>

#include "host/audio/AudioDevice.h"
#include "host/audio/AudioErrors.h"
#include "host/audio/OpenAlFrame.h"

namespace vx {

namespace {

constexpr double PI = 3.14159265358979323846;

bool finitePositive(float v)
{
    // The finite test is there to turn away infinity, which would pass v > 0; NaN fails both.
    return std::isfinite(v) && v > 0.0f;
}

// Azimuth in radians, positive to the right, at which a constant-power pan
// would lower the far side by the given hundredths of a decibel; OpenAL's own
// panning law then sets the exact gains.
double panAzimuth(int32_t pan)
{
    // Hundredths of a decibel become an amplitude ratio. Pan 0 gives ratio 1 and azimuth 0; pan
    // 600 is 6 dB, a ratio near 2, and lands about 0.64 radians (37 degrees) to the right; pan
    // 10000 is practically 90 degrees.
    const double ratio = std::pow(10.0, pan / 2000.0);
    return 2.0 * std::atan(ratio) - PI / 2.0;
}

} // namespace

AudioBuffer::AudioBuffer(AudioDevice* device, const AudioFormat& format, uint32_t frames, bool is3D, unsigned source,
                         unsigned buffer)
    : device_(device), format_(format), frames_(frames), is3D_(is3D), source_(source), buffer_(buffer),
      frequency_(format.samplesPerSecond)
{
}

AudioBuffer::~AudioBuffer()
{
    // A null device_ means the device went first and has already released the OpenAL objects.
    // Otherwise detach must precede release, which clears device_.
    if (device_) {
        device_->detach(this);
        release();
    }
}

void AudioBuffer::release()
{
    if (!device_)
        return;
    device_->makeCurrent();
    alSourceStop(source_);
    // OpenAL refuses to delete a buffer that is still attached to a source, so the source lets go
    // of it and is deleted first.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(1, &buffer_);
    source_ = buffer_ = 0;
    device_ = nullptr;
}

bool AudioBuffer::live() const
{
    if (!device_)
        return false;
    device_->makeCurrent();
    return true;
}

void AudioBuffer::applyRolloff(float factor)
{
    // 2D sources keep the roll-off of 0 they got at creation. There is no live() check here: the
    // listener makes the context current before it calls this.
    if (is3D_)
        alSourcef(source_, AL_ROLLOFF_FACTOR, factor);
}

int32_t AudioBuffer::play(bool looping)
{
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Set whatever the state, so a call on a playing buffer changes just this. alSourcePlay is
    // skipped in that case because it would restart the sound from its beginning.
    alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // A paused source resumes where it stopped; a finished one starts over.
    if (state != AL_PLAYING)
        alSourcePlay(source_);
    return AUDIO_OK;
}

int32_t AudioBuffer::stop()
{
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Pausing keeps the position, which is what a stop means here.
    if (state == AL_PLAYING)
        alSourcePause(source_);
    return AUDIO_OK;
}

uint32_t AudioBuffer::status() const
{
    if (!live())
        return 0;
    ALint state = AL_INITIAL, looping = AL_FALSE;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcei(source_, AL_LOOPING, &looping);
    // A paused loop reports 0, not the looping bit alone.
    if (state != AL_PLAYING)
        return 0;
    return AUDIO_STATUS_PLAYING | (looping ? AUDIO_STATUS_LOOPING : 0);
}

uint32_t AudioBuffer::position() const
{
    if (!live())
        return 0;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return offset < 0 ? 0 : uint32_t(offset);
}

int32_t AudioBuffer::setVolume(int32_t hundredthsDb)
{
    if (hundredthsDb < AUDIO_VOLUME_MIN || hundredthsDb > AUDIO_VOLUME_MAX)
        return AUDIO_ERR_INVALID_PARAM;
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    volume_ = hundredthsDb;
    // Decibels to amplitude: -600 gives about 0.5, and the minimum of -10000 gives 0.00001.
    alSourcef(source_, AL_GAIN, float(std::pow(10.0, hundredthsDb / 2000.0)));
    return AUDIO_OK;
}

int32_t AudioBuffer::setPan(int32_t pan)
{
    if (pan < AUDIO_PAN_LEFT || pan > AUDIO_PAN_RIGHT)
        return AUDIO_ERR_INVALID_PARAM;
    // The position of a 3D source belongs to setPosition; panning works by moving the source and
    // would overwrite it.
    if (is3D_)
        return AUDIO_ERR_INVALID_CALL;
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    pan_ = pan;
    const double azimuth = panAzimuth(pan);
    if (format_.channels == 1) {
        // Puts the mono source on a unit circle around the listener: azimuth 0 is (0, 0, -1),
        // straight ahead in OpenAL, and an azimuth to the right gives a positive x.
        alSource3f(source_, AL_POSITION, float(std::sin(azimuth)), 0.0f, float(-std::cos(azimuth)));
    } else if (alIsExtensionPresent("AL_EXT_STEREO_ANGLES")) {
        // OpenAL's angles run anticlockwise: left is +30 degrees.
        const ALfloat angles[2] = {float(PI / 6.0 - azimuth), float(-PI / 6.0 - azimuth)};
        // Both channels turn by the same angle: an azimuth of 30 degrees right changes the pair
        // from +30 and -30 to 0 and -60 degrees.
        alSourcefv(source_, AL_STEREO_ANGLES, angles);
    }
    return AUDIO_OK;
}

int32_t AudioBuffer::setFrequency(uint32_t samplesPerSecond)
{
    if (samplesPerSecond == 0)
        samplesPerSecond = format_.samplesPerSecond;
    if (samplesPerSecond < AUDIO_FREQUENCY_MIN || samplesPerSecond > AUDIO_FREQUENCY_MAX)
        return AUDIO_ERR_INVALID_PARAM;
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    frequency_ = samplesPerSecond;
    // Pitch is relative to the recorded rate: 11025 on a 22050 recording gives 0.5, an octave down
    // and twice as long.
    alSourcef(source_, AL_PITCH, float(double(samplesPerSecond) / format_.samplesPerSecond));
    return AUDIO_OK;
}

int32_t AudioBuffer::setSourceVector(int param, const Vector3& v)
{
    if (!is3D_)
        return AUDIO_ERR_INVALID_CALL;
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    ALfloat converted[3];
    toOpenAl(v, converted);
    alSourcefv(source_, param, converted);
    return AUDIO_OK;
}

int32_t AudioBuffer::setSourceDistance(int param, float distance, float& field)
{
    if (!is3D_)
        return AUDIO_ERR_INVALID_CALL;
    if (!finitePositive(distance))
        return AUDIO_ERR_INVALID_PARAM;
    if (!live())
        return AUDIO_ERR_UNINITIALIZED;
    // field is the member behind the matching getter. It is written after the checks, so a
    // rejected distance leaves both it and the source as they were.
    field = distance;
    alSourcef(source_, param, distance);
    return AUDIO_OK;
}

int32_t AudioBuffer::setPosition(const Vector3& position)
{
    return setSourceVector(AL_POSITION, position);
}

int32_t AudioBuffer::setVelocity(const Vector3& velocity)
{
    return setSourceVector(AL_VELOCITY, velocity);
}

int32_t AudioBuffer::setMinDistance(float distance)
{
    return setSourceDistance(AL_REFERENCE_DISTANCE, distance, minDistance_);
}

int32_t AudioBuffer::setMaxDistance(float distance)
{
    return setSourceDistance(AL_MAX_DISTANCE, distance, maxDistance_);
}

} // namespace vx
