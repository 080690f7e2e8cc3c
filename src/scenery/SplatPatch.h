#pragma once
// One terrain patch of a three-dimensional landscape (a "TER_SPLAT" object):
// a piece of the ground mesh that the splat terrain renderer draws in its
// base, layer, detail and shadow passes, with one coverage mesh per layer
// holding only the faces where that layer shows.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/WorldObject.h"

namespace vx {

class Mesh;
class Renderer;
class UiTexture;

constexpr int SPLAT_LAYERS = 6;

// Columns and rows of a texture, both ends included; empty for a texture
// without texels.
struct TexelRect {
    int left = 0, right = -1, top = 0, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// The texels under texture coordinates u in [uMin, uMax] and v in [vMin,
// vMax] of a width x height texture: from trunc(width * uMin) to
// trunc(width * uMax + 0.5), rows likewise, held inside the texture so that
// coordinates of 1 or beyond 0 to 1 are judged by the edge texels.
TexelRect texelRect(float uMin, float uMax, float vMin, float vMax, int width, int height);

// The faces of a patch that one layer (or the shadow map) covers. Each mesh
// keeps within 16-bit indices, so a large patch may need several.
struct CoverageMesh {
    std::vector<std::unique_ptr<Mesh>> meshes;
};

class SplatPatch : public WorldObject {
public:
    SplatPatch();
    ~SplatPatch() override;

    // The base block only.
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // The texel rectangle of every vertex of the model; empty without a model or texture.
    TexelRect texelRectOfPatch(const UiTexture* texture) const;
    // True when a texel of the patch's rectangle holds, in its byte at
    // byteIndex, something other than value; false without a texture.
    bool textureRegionDiffers(const UiTexture* texture, std::uint8_t value, int byteIndex, int bytesPerTexel) const;
    // The faces of the model whose own texel rectangle holds a texel that
    // differs from value; out stays null when no face does.
    void buildCoverageMesh(std::shared_ptr<CoverageMesh>& out, const UiTexture* texture, std::uint8_t value,
                           int byteIndex, int bytesPerTexel, Renderer* renderer) const;

    // Shared with the tiling copies, so the source and its copies free them once.
    std::array<std::shared_ptr<CoverageMesh>, SPLAT_LAYERS> layerMeshes;
    std::shared_ptr<CoverageMesh> shadowMesh;
    std::array<std::uint8_t, SPLAT_LAYERS> layerAbsent{};
    std::uint8_t hasShadow = 1;
    // A "Terrain Extent" copy made by finaliseScene.
    std::uint8_t tilingCopy = 0;
};

} // namespace vx
