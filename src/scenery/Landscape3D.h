#pragma once
// The loader of a three-dimensional landscape: its ".scn" scene file (header,
// start lists, thermals, light, fog, colours, splat layers, sound block and
// object section) and the terrain textures of its "terrain" and "splats"
// folders, finished into a ready scene.
//
// Every value of the file follows one label word that is read and never
// compared; the order of the values is what binds.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/gfx/GfxTypes.h"
#include "host/math/Vector.h"
#include "world/SceneSetup.h"

namespace vx {

class Canvas;
class Scene;
class SceneBase;
class SoundDevice;
class UiTexture;

// One source of the scene file's sound block, as read.
struct SceneSoundRecord {
    std::string fileName;
    int shape = 0;
    Vector3 position;
    float radius = 0;
    float sizeX = 0, sizeY = 0, sizeZ = 0;
    int minInterval = 0, maxInterval = 0;
};

struct LandscapeLoadOptions {
    // Asked once, when the file names a layer; unset asks the graphics device.
    std::function<bool()> a8l8Supported;
    // Also receives the sound block's sources as read.
    std::vector<SceneSoundRecord>* soundRecords = nullptr;
    // Names the file where a refused object is said.
    std::string fileName;
};

inline constexpr int SCENE_SOUND_SOURCES = 128;

// The scene file `sceneFile` of the current directory (the landscape folder,
// which is current again on return). Null when the file does not open or its
// header is malformed; the object section ends at its first malformed block,
// keeping the objects made before it, and leaves out a block it refuses.
std::unique_ptr<Scene> loadLandscape3D(const std::string& sceneFile, const SceneSetup& setup,
                                       SoundDevice* soundDevice, const LandscapeLoadOptions& options = {});

// Everything after the capacity value, into a scene that already has its
// splat renderer; textures load only when the program's graphics device exists.
bool readSceneFile(std::istream& in, SceneBase& scene, const std::string& landscapeDir,
                   const LandscapeLoadOptions& options);

// Scene bounds, grid, clip values, start lists, thermals, light, fog and the
// two colours. False on a malformed or missing value, or a grid whose
// columns, rows or sizes are not positive or that has over 2^20 cells.
bool readSceneHeader(std::istream& in, SceneBase& scene);
bool readLightBlock(std::istream& in, SceneBase& scene);
// A label word, then an unsigned 32-bit hexadecimal word ("0x" allowed); a
// sign, a value beyond 32 bits or a trailing character makes it malformed.
bool readLabelledHex(std::istream& in, std::uint32_t& colour);
bool readFogBlock(std::istream& in, SceneBase& scene);
// At most SCENE_SOUND_SOURCES are kept; further ones are read and dropped.
bool readSoundBlock(std::istream& in, std::vector<SceneSoundRecord>* records);
// The records as the scene's ambient sources, their waves from the current
// directory's "sounds" folder.
void addSceneSounds(SceneBase& scene, const std::vector<SceneSoundRecord>& records);

// Pictures of the current directory for the program's graphics device: null
// without one, for a name that is not plain, or a file that does not load.
// Without a format, createUiTexture's choice with a full mip chain.
std::unique_ptr<UiTexture> loadTexture(const std::string& name, std::optional<GfxFormat> format = std::nullopt,
                                       uint32_t mipLevels = 0);
std::unique_ptr<Canvas> loadCanvas(const std::string& name);

struct ObjectSectionResult {
    int objectsMade = 0;
    // A block held a malformed value (or the scene was full): the section ended there.
    bool endedEarly = false;
    // Blocks whose values parsed but were refused (a grid too fine or too
    // coarse, a size that is not positive): each object left out alone.
    int objectsRefused = 0;
};

// Objects until the end of the stream. Words: "//" drops the rest of its
// line, "/*" runs to the next word "*/", anything else is a label followed
// by the object keyword and its block. A refused block is said on standard
// error with `fileName`, its line and its keyword.
ObjectSectionResult readObjectSection(std::istream& in, SceneBase& scene, const std::string& landscapeDir,
                                      const std::string& fileName = {});

} // namespace vx
