#pragma once
// The loader of a photographic landscape: six panoramic photographs around
// the pilot over an invisible ground mesh, from the landscape folder and its
// short scene file.

#include <memory>
#include <string>

#include "world/SceneSetup.h"

namespace vx {

class Scene;
class SoundDevice;

// The scene file `sceneFile` of the current directory (the landscape folder):
// extent, light and fog blocks, clear colour, horizon fraction, field of view
// and vertical extent, each after a label word; then "ground.x", the six
// photographs ("%d.bmp" with photoRes, else "L%d.bmp") and "bumpmap.bmp".
// Null when the file does not open, a value is malformed, the extent, field
// of view or vertical extent is not positive, or "ground.x" does not load.
std::unique_ptr<Scene> loadPhotoLandscape(const std::string& sceneFile, const SceneSetup& setup,
                                          SoundDevice* soundDevice);

} // namespace vx
