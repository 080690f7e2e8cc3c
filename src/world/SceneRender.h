#pragma once
// What the scene's render pass needs of the objects drawn at fixed points of
// it (the terrain renderer, the sun) and the targets the water reflection is
// rendered into. The pass itself is SceneBase's (SceneRender.cpp).

#include "host/math/Matrix.h"
#include "host/math/Vector.h"
#include "world/WorldObject.h"

namespace vx {

class GfxSurface;
class GfxTexture;
class GraphicsDevice;
class Renderer;

// The splat terrain of a landscape; the scene owns it.
class TerrainRenderer {
public:
    virtual ~TerrainRenderer() = default;
    // Without patches the terrain is made of TER_SQUARE objects the pass draws itself.
    virtual bool hasPatches() const = 0;
    virtual void drawSplatPatches(WorldObject* const* patches, int count, Renderer* renderer, const Vector3& eye,
                                  const Vector3& direction) = 0;
    // The base texture only, every patch with its world matrix times `extra`.
    virtual void drawPatchesBaseOnly(WorldObject* const* patches, int count, Renderer* renderer,
                                     const Matrix& extra) = 0;
    // The copies that repeat the terrain beyond its bounds stay out of the reflection.
    virtual bool isTilingCopy(const WorldObject* patch) const = 0;
    // The extra views draw without the layer passes; returns whether they were on.
    // A terrain without layers has none to switch.
    virtual bool switchLayerPasses(bool) { return false; }
};

// The scene's sun fades out while an object hides it from the eye.
class SunObject : public WorldObject {
public:
    virtual void updateOcclusion(WorldObject* const* objects, int count, const Vector3& eye) = 0;
};

// The panorama of a photographic landscape, drawn behind everything else of
// the pass; the scene owns it.
class Panorama {
public:
    virtual ~Panorama() = default;
    // Degrees: the horizontal angle the screen width shows.
    virtual float panoramaFieldOfView() const = 0;
    // Degrees: the look pitches the photographs cover.
    virtual float lowestPitch() const = 0;
    virtual float highestPitch() const = 0;
    // Aims the panorama along eye to at and draws what the viewport sees of it.
    virtual void drawPanorama(GraphicsDevice* graphicsDevice, const Vector3& eye, const Vector3& at) = 0;
};

// Texture, render target and depth surface of the water reflection, all
// size x size; either all three exist or none.
class ReflectionTargets {
public:
    ReflectionTargets() = default;
    ~ReflectionTargets() { release(); }
    ReflectionTargets(const ReflectionTargets&) = delete;
    ReflectionTargets& operator=(const ReflectionTargets&) = delete;

    void release();
    bool exist() const { return texture != nullptr; }

    GfxTexture* texture = nullptr;
    GfxSurface* surface = nullptr;
    GfxSurface* depth = nullptr;
};

// In-place quicksorts by sortKey of list[first..last]; equal keys end in no set order.
void sortByDistanceAscending(WorldObject** list, int first, int last);
void sortByDistanceDescending(WorldObject** list, int first, int last);

} // namespace vx
