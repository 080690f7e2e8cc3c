#pragma once
// The container half of a scene: what the world objects need of it here is
// the scene's set-up values, whether it is a photographic landscape, and the
// mesh cache that objects share by file name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Mesh;
class PhotoSky;

// Built by the flight from the graphics and sound settings, copied whole into the scene.
struct SceneSetup {
    std::int32_t envMapping = 0;
    std::int32_t reflectionSize = 0;
    std::uint8_t wavyReflections = 0;
    std::uint8_t terrainBumpmapping = 0;
    std::uint8_t terrainDetail = 0;
    std::int32_t shadowDetail = 0;
    std::uint8_t terrainObjects = 0;
    std::uint8_t particleFx = 0;
    std::uint8_t terrainExtent = 0;
    // An object is culled when its squared eye distance over its squared
    // bounding radius exceeds this.
    float objectVisibility = 0;
    std::uint8_t photoRes = 0;
    std::int32_t soundFxVolume = 0;
    std::int32_t engineFxVolume = 0;
};

class SceneBase {
public:
    static constexpr int MODEL_CACHE_SIZE = 4096;

    explicit SceneBase(const SceneSetup& setup);
    virtual ~SceneBase();
    SceneBase(const SceneBase&) = delete;
    SceneBase& operator=(const SceneBase&) = delete;

    // The cached mesh of that name (compared without regard to case), else
    // loaded from the current directory and cached; null when it does not
    // load (a later request tries again) or the cache is full.
    Mesh* getModel(const std::string& fileName);
    int modelCount() const { return static_cast<int>(models.size()); }

    SceneSetup setup;
    // The panorama of a photographic landscape, set by its loader.
    PhotoSky* photoSky = nullptr;

private:
    std::vector<std::unique_ptr<Mesh>> models;
    std::vector<std::string> modelNames;
};

} // namespace vx
