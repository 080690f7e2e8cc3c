#pragma once
// The graphics and sound choices a flight hands to its scene, copied whole
// into the scene when it is made.

#include <cstdint>

namespace vx {

struct SceneSetup {
    // 0 off, 1 environment texture, 2 environment cube.
    std::int32_t envMapping = 0;
    // Edge of the reflection target in pixels; 0 = no reflections.
    std::int32_t reflectionSize = 0;
    std::uint8_t wavyReflections = 0;
    std::uint8_t terrainBumpmapping = 0;
    std::uint8_t terrainDetail = 0;
    // Edge of a part's shadow texture (128 or 256).
    std::int32_t shadowDetail = 128;
    // When 0 only terrain, sky, water and decals are loaded, so every start
    // position is placed on the ground.
    std::uint8_t terrainObjects = 1;
    std::uint8_t particleFx = 1;
    std::uint8_t terrainExtent = 0;
    // Squared eye distance over squared bounding radius beyond which an object is culled.
    float objectVisibility = 50000.0f;
    std::uint8_t photoRes = 0;
    std::int32_t soundFxVolume = 100;
    std::int32_t engineFxVolume = 100;
};

} // namespace vx
