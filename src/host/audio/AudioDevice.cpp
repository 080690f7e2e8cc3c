/*
 * Opens an OpenAL device and context, on the default output or as a loopback that mixes into
 * memory, and creates the buffers that play on it. Both ways of opening end in finishContext,
 * which sets up the context and distance model. The caller owns the buffers while the device keeps
 * raw pointers to them: createBuffer attaches, a dying buffer detaches itself, and a dying device
 * releases those that remain. Listener and buffer operations make this device's context current
 * first, because OpenAL functions take no context argument.
 */
#include "host/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioErrors.h"
#include "host/audio/OpenAlFrame.h"

namespace vx {

struct AudioDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Stays null for a default device; renderLoopback tests loopback_ before it calls through
    // this.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

namespace {

// Lets through just the four layouts that openAlFormat can name, mono or stereo at 8 or 16 bits.
// openAlFormat does no checking of its own, so this has to run first.
bool validFormat(const AudioFormat& f)
{
    return f.formatTag == AUDIO_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSecond >= AUDIO_FREQUENCY_MIN &&
           f.samplesPerSecond <= AUDIO_FREQUENCY_MAX;
}

ALenum openAlFormat(const AudioFormat& f)
{
    if (f.channels == 1)
        return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Buffer sizes the sound API accepts, in bytes.
constexpr size_t BUFFER_BYTES_MIN = 4;
constexpr size_t BUFFER_BYTES_MAX = 0x0FFFFFFF;

// Takes over the device: if no context can be made, the device is closed here and result is set,
// so the callers simply return null. On success the new context is left current.
std::unique_ptr<AudioDevice::Handles> finishContext(ALCdevice* device, const ALCint* attributes,
                                                    int32_t& result)
{
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        result = AUDIO_ERR_FAIL;
        return nullptr;
    }
    auto handles = std::make_unique<AudioDevice::Handles>();
    handles->device = device;
    handles->context = context;
    alcMakeContextCurrent(context);
    // The exponent model is the one in which the roll-off factor multiplies
    // the natural 6 dB per doubling of distance.
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
    result = AUDIO_OK;
    return handles;
}

} // namespace

AudioDevice::AudioDevice(std::unique_ptr<Handles> handles, bool loopback)
    : handles_(std::move(handles)), loopback_(loopback)
{
}

std::unique_ptr<AudioDevice> AudioDevice::openDefault(int32_t& result)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        result = AUDIO_ERR_NO_DRIVER;
        return nullptr;
    }
    auto handles = finishContext(device, nullptr, result);
    if (!handles)
        return nullptr;
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(handles), false));
}

bool AudioDevice::loopbackAvailable()
{
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE;
}

std::unique_ptr<AudioDevice> AudioDevice::openLoopback(int sampleRate, int32_t& result)
{
    // Preset for the early returns below: a missing extension, a missing entry point and a failed
    // open all report no driver.
    result = AUDIO_ERR_NO_DRIVER;
    if (!loopbackAvailable())
        return nullptr;
    // Extension functions are looked up by name at run time. All three are needed, and they are
    // checked before a device is opened so that nothing has to be closed when one is absent.
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoop || !formatSupported || !render)
        return nullptr;
    ALCdevice* device = openLoop(nullptr);
    if (!device)
        return nullptr;
    if (!formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        result = AUDIO_ERR_BAD_FORMAT;
        return nullptr;
    }
    // Plain panning and no limiter, so levels can be measured exactly.
    std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY, sampleRate};
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter"))
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    // OpenAL reads the list as key and value pairs up to a zero key, so the terminator goes in
    // after the optional pairs.
    attributes.push_back(0);
    auto handles = finishContext(device, attributes.data(), result);
    if (!handles)
        return nullptr;
    handles->renderSamples = render;
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(handles), true));
}

AudioDevice::~AudioDevice()
{
    // Buffers that outlive the device become inert rather than dangling.
    makeCurrent();
    // release() leaves buffers_ alone, so the loop's iterators stay valid. It also clears the
    // buffer's device_, which keeps the buffer's destructor from calling back into this object
    // later.
    for (AudioBuffer* buffer : buffers_)
        buffer->release();
    buffers_.clear();
    // The order matters: the context stops being current, then is destroyed, then the device is
    // closed, since alcCloseDevice fails on a device that still has contexts.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(handles_->context);
    alcCloseDevice(handles_->device);
}

void AudioDevice::makeCurrent() const
{
    if (alcGetCurrentContext() != handles_->context)
        alcMakeContextCurrent(handles_->context);
}

void AudioDevice::attach(AudioBuffer* buffer)
{
    buffers_.push_back(buffer);
}

void AudioDevice::detach(AudioBuffer* buffer)
{
    // A pointer that is not in the list changes nothing.
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

bool AudioDevice::renderLoopback(float* out, int frames)
{
    if (!loopback_ || frames < 0)
        return false;
    // out needs room for 2 * frames floats, so 480 frames take 960. The call names its device
    // explicitly, which is why the context is not made current here.
    handles_->renderSamples(handles_->device, out, frames);
    return true;
}

int32_t AudioListener::setVector(int param, const Vector3& v)
{
    device_.makeCurrent();
    ALfloat converted[3];
    toOpenAl(v, converted);
    alListenerfv(param, converted);
    return AUDIO_OK;
}

int32_t AudioListener::setPosition(const Vector3& position)
{
    return setVector(AL_POSITION, position);
}

int32_t AudioListener::setVelocity(const Vector3& velocity)
{
    return setVector(AL_VELOCITY, velocity);
}

int32_t AudioListener::setOrientation(const Vector3& front, const Vector3& top)
{
    device_.makeCurrent();
    // OpenAL takes the orientation as six floats, front vector then up vector; each is converted
    // separately into its half.
    ALfloat o[6];
    toOpenAl(front, o);
    toOpenAl(top, o + 3);
    alListenerfv(AL_ORIENTATION, o);
    return AUDIO_OK;
}

// NaN is rejected too, because it fails the comparisons inside the negated range test.
int32_t AudioListener::setRolloffFactor(float factor)
{
    // The range of the sound API: 0 turns distance attenuation off, 10 is ten
    // times the natural fall-off.
    if (!(factor >= 0.0f && factor <= 10.0f))
        return AUDIO_ERR_INVALID_PARAM;
    rolloff_ = factor;
    device_.makeCurrent();
    // OpenAL keeps the roll-off factor per source, so a new value has to be pushed to the buffers
    // that already exist. Those made later pick up rolloff_ in createBuffer.
    for (AudioBuffer* buffer : device_.buffers_)
        buffer->applyRolloff(factor);
    return AUDIO_OK;
}

int32_t AudioDevice::createBuffer(const AudioFormat& format, const uint8_t* samples, size_t bytes, bool is3D,
                                  std::unique_ptr<AudioBuffer>& out)
{
    // Whatever out held is destroyed before anything is checked, so out is empty after every error
    // return.
    out.reset();
    if (!validFormat(format) || (is3D && format.channels != 1))
        return AUDIO_ERR_BAD_FORMAT;
    // 16-bit stereo takes 2 * 2 = 4 bytes a frame; 4003 bytes then hold 1000 frames and the last 3
    // bytes are left out.
    const size_t frameBytes = size_t(format.channels) * (format.bitsPerSample / 8);
    if (!samples || bytes < BUFFER_BYTES_MIN || bytes > BUFFER_BYTES_MAX || bytes / frameBytes == 0)
        return AUDIO_ERR_INVALID_PARAM;
    // A trailing partial frame cannot be played; it is dropped.
    const uint32_t frames = uint32_t(bytes / frameBytes);

    makeCurrent();
    // Discards an error left by earlier calls; alGetError clears what it returns, so the checks
    // below see only their own failures.
    alGetError();
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return AUDIO_ERR_OUT_OF_MEMORY;
    // The size is counted in whole frames because OpenAL rejects data that ends inside a frame.
    alBufferData(buffer, openAlFormat(format), samples, ALsizei(frames * frameBytes), ALsizei(format.samplesPerSecond));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return AUDIO_ERR_OUT_OF_MEMORY;
    }
    alGenSources(1, &source);
    // Sources are a limited resource, so this can fail although the samples fitted. The buffer is
    // deleted, as no AudioBuffer exists yet to do it.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return AUDIO_ERR_ALLOCATED;
    }
    alSourcei(source, AL_BUFFER, ALint(buffer));
    if (is3D) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, AUDIO_DEFAULT_MIN_DISTANCE);
        alSourcef(source, AL_MAX_DISTANCE, AUDIO_DEFAULT_MAX_DISTANCE);
        alSourcef(source, AL_ROLLOFF_FACTOR, listener_.rolloff_);
    } else {
        // A 2D sound sits straight ahead of the listener, where pan 0 puts
        // it, and never fades with distance.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    out.reset(new AudioBuffer(this, format, frames, is3D, source, buffer));
    // From here on roll-off changes and the device's destructor reach the buffer. The list holds a
    // plain pointer; ownership stays with out.
    attach(out.get());
    return AUDIO_OK;
}

} // namespace vx
