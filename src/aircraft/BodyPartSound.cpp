// BodyPart: the part's looping positioned sound.

#include "aircraft/BodyPart.h"
#include "aircraft/EngineSound.h"
#include "host/audio/AudioErrors.h"
#include "host/files/Files.h"

namespace vx {

namespace {

constexpr const char* NO_SOUND = "noSound";

} // namespace

// The pointer goes back to null because the methods below use it as their test for having a sound
// at all.
void BodyPart::deleteSound()
{
    delete partSound;
    partSound = nullptr;
}

// Without a device, or with the name "noSound", the call leaves an earlier sound and its result
// untouched. Otherwise the old sound goes first, and a refused name or failed load ends with
// partSound null and a nonzero soundLoadResult, so later calls return early.
void BodyPart::loadSound(SoundDevice* device)
{
    if (!device || soundName == NO_SOUND)
        return;
    deleteSound();
    partSound = new EngineSound();
    // The name comes from the model file: only a plain name inside the model folder is opened.
    const std::optional<std::string> path = findPlainName(soundName);
    soundLoadResult = path ? partSound->loadWave(path->c_str(), device) : AUDIO_ERR_FAIL;
    if (soundLoadResult != 0 || !partSound->loaded())
        deleteSound();
}

void BodyPart::startSound()
{
    if (soundLoadResult != 0 || !partSound)
        return;
    partSound->setPitchFactor(soundPitch);
    partSound->playLooping();
    soundPlaying = 1;
    soundPaused = 0;
}

void BodyPart::stopSound()
{
    if (soundLoadResult != 0 || !partSound)
        return;
    partSound->stopPlaying();
    soundPlaying = 0;
    soundPaused = 0;
}

// Works as a toggle. soundPlaying stays 1 during a pause, which is how the next call knows there
// is something to resume.
void BodyPart::pauseSound()
{
    if (soundLoadResult != 0 || !partSound || !soundPlaying)
        return;
    if (soundPaused) {
        startSound();
    } else {
        partSound->stopPlaying();
        soundPaused = 1;
    }
}

void BodyPart::updateSound3D()
{
    if (soundLoadResult != 0 || !partSound)
        return;
    // Row 3 of the world matrix holds the translation.
    const Vector3 at{worldMatrix.m[3][0], worldMatrix.m[3][1], worldMatrix.m[3][2]};
    partSound->updateSoundDefaultPitch(at, rootPart()->getBodyLinearVelocity());
}

void BodyPart::setSoundVolume(int volume)
{
    if (soundLoadResult != 0 || !partSound)
        return;
    partSound->setVolumeLevel(volume);
}

} // namespace vx
