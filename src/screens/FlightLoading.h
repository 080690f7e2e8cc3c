#pragma once
// How a flight builds its scene and its aircraft from the settings: the scene
// set-up record, the landscape loaders, the model loader shared with the
// aircraft preview, and the failure settings copied into an aircraft.

#include <functional>
#include <string>

#include "world/SceneSetup.h"

namespace vx {

class FlyingModel;
class Scene;
class SoundDevice;

// The graphics and sound choices of the settings for a photographic or a
// three-dimensional landscape; stored values out of range take the defaults.
SceneSetup buildSceneSetup(bool photo);

// A landscape loader: the scene file's name (the current directory is the
// landscape's folder), the set-up and the sound device; the finished scene
// (owned by the caller) or null.
using LandscapeLoader = std::function<Scene*(const std::string& sceneFile, const SceneSetup&, SoundDevice*)>;
// The loaders of the two landscape kinds (the scenery layer's own unless a
// test replaces them). Unset, that kind cannot be loaded: the flight
// reports the landscape as missing.
extern LandscapeLoader landscape3dLoader;
extern LandscapeLoader photoLandscapeLoader;

// The landscape's scene, or false when its index names no landscape of its
// kind or its loader fails. The current directory is installDir afterwards.
bool loadLandscapeScene(Scene*& sceneOut, int landscapeIndex, bool photo);

// A new aircraft from models/<modelNames[index]>: made by the scene and added
// to it when there is one, else free-standing (the preview). False, with
// modelOut null, when the index or the file is bad.
bool loadFlyingModel(FlyingModel*& modelOut, Scene* scene, int modelIndex);

// Fuel, failure and indestructibility settings into an aircraft; nothing for null.
void copyFailureSettingsToModel(FlyingModel* model);

} // namespace vx
