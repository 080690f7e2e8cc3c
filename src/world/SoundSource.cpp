/*
 * Keeps the scene's sounds in one indexed list and decides on each update which ambient ones are
 * heard. addSound appends a source and returns its index, which playSoundAt takes for effect
 * sounds. updateSoundSources handles just the sources marked ambient: it moves each sound to the
 * point of its shape nearest the listener, then stops, loops or repeats it. A source without a
 * loaded sound stays in the list and is passed over, so indices remain stable.
 */
#include "world/SoundSource.h"

#include <algorithm>
#include <optional>

#include "host/files/Files.h"
#include "host/random/Random.h"
#include "platform/Sound3D.h"
#include "world/SceneBase.h"

namespace vx {

SoundSource::SoundSource() = default;

SoundSource::~SoundSource() = default;

Vector3 nearestSoundPoint(const Vector3& listener, const SoundSource& source)
{
    const Vector3& p = source.position;
    if (source.shape == SOUND_SPHERE) {
        const Vector3 offset = listener - p;
        // Also covers a listener exactly at the centre, where the offset has no direction to
        // normalise. Outside, a radius of 5 and a listener 20 away along x give the point 5 along
        // x.
        if (vector3Length(offset) <= source.radius + 0.01f)
            return listener;
        return p + vector3Normalize(offset) * source.radius;
    }
    if (source.shape == SOUND_BOX) {
        const Vector3 half{source.sizeX * 0.5f, source.sizeY * 0.5f, source.sizeZ * 0.5f};
        const Vector3 low = p - half;
        const Vector3 high = p + half;
        // Each axis is clamped on its own, which needs sizes that are not negative. With sizeX 10
        // centred on 0, a listener at x = 8 gives 5, one at x = 3 keeps 3.
        return {std::clamp(listener.x, low.x, high.x), std::clamp(listener.y, low.y, high.y),
                std::clamp(listener.z, low.z, high.z)};
    }
    return p;
}

namespace {

// The wave file of a source; null when it is not a plain name, is missing or
// does not load.
std::unique_ptr<Sound3D> loadSourceSound(const std::string& fileName, SoundDevice* device, int volume)
{
    const std::optional<std::string> folder = findPlainName("sounds");
    // Set up before the wave's name is looked up; without a sounds folder the current one serves.
    const ScopedDirectory inSounds(folder.value_or("."));
    const std::optional<std::string> path = findPlainName(fileName);
    if (!path)
        return nullptr;
    auto sound = std::make_unique<Sound3D>();
    if (sound->loadWave(path->c_str(), device) != 0 || !sound->loaded())
        return nullptr;
    sound->setVolume(volume);
    return sound;
}

} // namespace

int SceneBase::addSound(const std::string& fileName)
{
    // A full list gives -1, which playSoundAt ignores, so callers may store the result unchecked.
    if (static_cast<int>(soundSources.size()) >= MAX_SOUND_SOURCES)
        return -1;
    auto source = std::make_unique<SoundSource>();
    source->fileName = fileName.substr(0, SoundSource::MAX_FILE_NAME);
    if (soundDevice)
        source->sound = loadSourceSound(source->fileName, soundDevice, setup.soundFxVolume);
    soundSources.push_back(std::move(source));
    return static_cast<int>(soundSources.size()) - 1;
}

void SceneBase::loadEffectSounds()
{
    fireSoundIndex = addSound("bulletFire.wav");
    hitSoundIndex = addSound("bulletHit.wav");
    splashSoundIndex = addSound("watersplash.wav");
    breakSoundIndex = addSound("breakage.wav");
}

void SceneBase::playSoundAt(int index, const Vector3& position)
{
    if (index < 0 || index >= static_cast<int>(soundSources.size()))
        return;
    Sound3D* sound = soundSources[index]->sound.get();
    if (!sound)
        return;
    sound->setPosition(position);
    sound->playOnce();
}

void SceneBase::updateSoundSources(const Vector3& listener, int elapsedMs)
{
    for (const std::unique_ptr<SoundSource>& source : soundSources) {
        Sound3D* sound = source->sound.get();
        if (!sound || !source->ambient)
            continue;
        const Vector3 p = nearestSoundPoint(listener, *source);
        sound->setPosition(p);
        // The range is 150, measured from the nearest point and not the centre: a sphere of radius
        // 50 whose centre is 180 away is still heard at 130. The countdown stands still while out
        // of range.
        if (vector3LengthSq(listener - p) > SOUND_RANGE_SQ) {
            sound->stopPlaying();
            continue;
        }
        sound->setVolume(setup.soundFxVolume);
        if (sound->isPlaying())
            continue;
        if (source->minInterval <= 0 && source->maxInterval <= 0) {
            sound->playLooping();
            continue;
        }
        source->countdown -= elapsedMs;
        if (source->countdown <= 0) {
            sound->playOnce();
            const float r = randomUnit();
            // With intervals of 2000 and 6000, r = 0.25 gives a wait of 3000 ms. The countdown
            // starts at 0, so a repeating source plays on its first update within range.
            source->countdown =
                static_cast<int>(source->minInterval + r * (source->maxInterval - source->minInterval));
        }
    }
}

void SceneBase::stopSoundSources()
{
    for (const std::unique_ptr<SoundSource>& source : soundSources) {
        if (source->sound)
            source->sound->stopPlaying();
    }
}

void SceneBase::applySoundSourceVolumes()
{
    // Reaches effect sounds and distant ambient ones too, whose volume updateSoundSources does not
    // refresh.
    for (const std::unique_ptr<SoundSource>& source : soundSources) {
        if (source->sound)
            source->sound->setVolume(setup.soundFxVolume);
    }
}

} // namespace vx
