#pragma once
// One sound loaded from a wave file: played once or looped, stopped (keeping
// its position), panned and set to a volume in percent. Every call on a sound
// that did not load does nothing, so a missing file only means silence.

#include <cstdint>
#include <memory>

namespace vx {

class AudioBuffer;
class SoundDevice;

class SoundBuffer {
public:
    SoundBuffer();
    // -100 (left) to 100 (right).
    virtual int32_t setPan(int32_t pan);
    virtual int32_t loadWave(const char* fileName, SoundDevice* device);
    virtual ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    int32_t playOnce();
    int32_t playLooping();
    void stopPlaying();
    // 0 to 100 percent; values outside are held at the nearer end.
    void setVolume(int percent);
    bool isPlaying() const;
    // Playback rate in samples per second (0: the file's own rate).
    int32_t setFrequency(uint32_t samplesPerSecond);

    bool loaded() const { return buffer_ != nullptr; }
    AudioBuffer* buffer() const { return buffer_.get(); }

protected:
    std::unique_ptr<AudioBuffer> buffer_;
};

// Hundredths of a decibel for a volume in percent: 100 gives 0, 50 gives
// -5000, 0 gives -10000.
int32_t volumeToHundredthsDb(int percent);

} // namespace vx
