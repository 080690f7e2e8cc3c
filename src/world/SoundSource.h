#pragma once
// A positioned sound of the scene: an ambient source read from the scene file
// (a point, a sphere or a box, looping or repeating at random intervals while
// the listener is within range) or an effect sound played on request.

#include <cstdint>
#include <memory>
#include <string>

#include "host/math/Vector.h"

namespace vx {

class Sound3D;

enum SoundShape { SOUND_POINT = 0, SOUND_SPHERE = 1, SOUND_BOX = 2 };

struct SoundSource {
    // Longest file name kept, in bytes.
    static constexpr std::size_t MAX_FILE_NAME = 255;

    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    std::string fileName;
    // Null without a sound device or when the file did not load.
    std::unique_ptr<Sound3D> sound;
    Vector3 position;
    int shape = SOUND_POINT;
    float radius = 0;
    // Full box lengths, centred on position.
    float sizeX = 0, sizeZ = 0, sizeY = 0;
    // Milliseconds between repeats; both 0 loops continuously.
    int minInterval = 0, maxInterval = 0;
    // Milliseconds until the next repeat; runs only while the sound is silent.
    int countdown = 0;
    // Effect sounds (0) play only on request.
    std::uint8_t ambient = 0;
};

// Ambient sources further than this from the listener are silent.
inline constexpr float SOUND_RANGE_SQ = 22500.0f;

// The point of the source nearest to the listener: the listener itself when
// inside a sphere or box.
Vector3 nearestSoundPoint(const Vector3& listener, const SoundSource& source);

} // namespace vx
