#pragma once
// The four shadow textures of a caster, one per level of detail, each half
// the size of the one before, with the rasteriser that draws it and a mark
// of whether it was drawn in the current scene pass.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

class GraphicsDevice;
class Mesh;
class ShadowRasterizer;
class UiTexture;

// One mesh of a caster's silhouette and its matrix onto a level's texels.
struct ShadowSource {
    const Mesh* mesh = nullptr;
    Matrix toTexels;
    bool operator==(const ShadowSource&) const = default;
};

class ShadowTextureSet {
public:
    static constexpr int LEVELS = 4;

    ShadowTextureSet();
    virtual ~ShadowTextureSet();
    ShadowTextureSet(const ShadowTextureSet&) = delete;
    ShadowTextureSet& operator=(const ShadowTextureSet&) = delete;

    // L8 textures of size, size / 2, size / 4 and size / 8 texels with their
    // rasterisers; false (whatever was made stays for the destructor) when
    // the device refuses L8 textures or a texture cannot be made.
    bool createShadowTextureLevels(GraphicsDevice* graphics, int size);
    // Edge of a level in texels; 0 for a level that does not exist.
    int levelSize(int level) const;
    // The level's mask into its texture through the level's own writer.
    void writeLevel(int level);
    // The level's mask cleared, every source rasterised into it and the mask
    // written into the texture, and the level marked drawn. A texture that
    // already shows these very sources (a caster that has not moved since the
    // last pass or frame) is kept as it is: drawing it again gives the same texels.
    void drawLevel(int level, const std::vector<ShadowSource>& sources, bool twoSided);
    void clearDrawnMarks();

    // Off, drawLevel always draws; for comparing the two ways.
    bool keepUnchangedLevels = true;

    std::array<std::unique_ptr<UiTexture>, LEVELS> textures;
    std::array<std::unique_ptr<ShadowRasterizer>, LEVELS> rasterizers;
    std::array<std::uint8_t, LEVELS> levelDrawn{};

private:
    struct Shown {
        bool valid = false;
        bool twoSided = false;
        std::vector<ShadowSource> sources;
    };
    std::array<Shown, LEVELS> shown_;
};

// A new set, or null when its textures cannot be made.
ShadowTextureSet* createShadowTextureSet(GraphicsDevice* graphics, int size);

// The look-at from the sun to the caster's centre. Its up is the z axis,
// or the y axis when the sun lies (nearly) on the z axis, where z would give
// no view at all.
Matrix shadowLightView(const Vector3& sunPosition, const Vector3& centre);
// Projected coordinates onto the texels of a level of that edge, both axes
// flipped: the mask's rows are mirrored again when they become texels.
Matrix shadowTexelMapping(int size);

} // namespace vx
