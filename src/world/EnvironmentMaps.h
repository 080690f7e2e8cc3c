#pragma once
// The render targets the scene draws its surroundings into for the shine of
// an aircraft: one texture seen from the aircraft towards the camera
// (environment mode 1), or the six world-aligned faces of a cube (mode 2).

#include <cstdint>

namespace vx {

class GfxCubeTexture;
class GfxSurface;
class GfxTexture;

class EnvironmentTargets {
public:
    EnvironmentTargets() = default;
    ~EnvironmentTargets() { release(); }
    EnvironmentTargets(const EnvironmentTargets&) = delete;
    EnvironmentTargets& operator=(const EnvironmentTargets&) = delete;

    void release();
    void releaseTexture();
    void releaseCube();
    bool textureExists() const { return texture != nullptr; }
    bool cubeExists() const { return cube != nullptr; }

    // Mode 1: texture, the target it is rendered through and its depth, all textureSize square.
    GfxTexture* texture = nullptr;
    GfxSurface* surface = nullptr;
    GfxSurface* depth = nullptr;
    std::uint32_t textureSize = 0;
    // Mode 2: the cube, rendered face by face, and the depth the faces share.
    GfxCubeTexture* cube = nullptr;
    GfxSurface* cubeDepth = nullptr;
    std::uint32_t cubeSize = 0;
};

} // namespace vx
