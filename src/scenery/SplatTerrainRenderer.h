#pragma once
// Draws the terrain patches of a three-dimensional landscape in passes: an
// opaque base texture stretched over the whole terrain, up to six tiled
// colour layers masked by their A8L8 alpha maps, a tiled detail texture near
// the eye and the terrain shadow map. One per scene.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/math/Matrix.h"
#include "host/math/Vector.h"
#include "scenery/SplatPatch.h"
#include "world/SceneRender.h"

namespace vx {

class Renderer;
class SceneBase;
class UiTexture;

class SplatTerrainRenderer : public TerrainRenderer {
public:
    static constexpr int MAX_PATCHES = 2560;

    SplatTerrainRenderer();
    ~SplatTerrainRenderer() override;
    SplatTerrainRenderer(const SplatTerrainRenderer&) = delete;
    SplatTerrainRenderer& operator=(const SplatTerrainRenderer&) = delete;

    // False, and nothing stored, once MAX_PATCHES are listed.
    bool addPatch(SplatPatch* patch);

    void markEmptyLayers();
    void fadeDetailMipLevels();
    void buildCoverageMeshes(Renderer* renderer);

    // The whole terrain: base, layer, detail and shadow passes, as their switches allow.
    void drawSplatPatches(SplatPatch* const* visible, int count, Renderer* renderer, const Vector3& eye,
                          const Vector3& cameraDirection);
    // The base texture only, each patch's world matrix times `extra` (the mirror of a reflection).
    void drawPatchesBaseOnly(SplatPatch* const* list, int count, Renderer* renderer, const Matrix& extra);

    // The scene pass hands its objects over; those that are not patches are left out.
    bool hasPatches() const override { return !patches.empty(); }
    void drawSplatPatches(WorldObject* const* visible, int count, Renderer* renderer, const Vector3& eye,
                          const Vector3& cameraDirection) override;
    void drawPatchesBaseOnly(WorldObject* const* list, int count, Renderer* renderer, const Matrix& extra) override;
    bool isTilingCopy(const WorldObject* patch) const override;
    bool switchLayerPasses(bool on) override
    {
        const bool was = layerPasses != 0;
        layerPasses = on ? 1 : 0;
        return was;
    }

    std::vector<SplatPatch*> patches;
    std::array<std::unique_ptr<UiTexture>, SPLAT_LAYERS> layerAlphaMaps;
    std::array<std::unique_ptr<UiTexture>, SPLAT_LAYERS> layerTextures;
    std::array<std::string, SPLAT_LAYERS> layerNames;
    int layerCount = 0;
    std::unique_ptr<UiTexture> baseTexture;
    std::unique_ptr<UiTexture> detailTexture;
    // The scene's.
    UiTexture* shadowMap = nullptr;
    std::uint8_t basePass = 1, layerPasses = 1, detailPass = 1, shadowPass = 1;
    float layerTiling = 32;
    float detailTiling = 256;
    float layerDistanceSq = 1000000;
    float detailDistance = 100;
    int detailFadeLevel = 1;

private:
    // The patches among the scene pass's objects, in its order.
    const std::vector<SplatPatch*>& patchesAmong(WorldObject* const* objects, int count);

    // White material, depth writes on, the base texture alone; each patch's
    // world matrix, times `extra` when given.
    void drawBaseTexture(SplatPatch* const* list, int count, Renderer* renderer, const Matrix* extra);
    void drawBasePass(SplatPatch* const* visible, int count, Renderer* renderer);
    void drawLayerPasses(SplatPatch* const* visible, int count, Renderer* renderer);
    void drawDetailPass(SplatPatch* const* visible, int count, Renderer* renderer, const Vector3& eye);
    void drawShadowPass(SplatPatch* const* visible, int count, Renderer* renderer);

    std::vector<SplatPatch*> handedOver;
};

// Every texel of one mip level gets the alpha value; formats without alpha are left alone.
void setMipLevelAlpha(UiTexture* texture, int level, std::uint8_t alpha);

// The scene's renderer, made with the deleter the scene holds it by, and
// known to the scene's render pass.
void attachSplatRenderer(SceneBase& scene);

} // namespace vx
