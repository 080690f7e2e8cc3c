/*
 * Builds a chain of four square shadow textures and redraws a level only when what it should show
 * has changed. createShadowTextureLevels pairs each texture with a rasteriser; drawLevel then
 * clears the mask, rasterises the sources and calls writeLevel to copy the mask into the texture.
 * The two matrix functions at the end give the light's view and the mapping onto texels, from
 * which a source's toTexels matrix can be composed.
 */
#include "world/ShadowTextureSet.h"

#include <cmath>

#include "platform/GraphicsDevice.h"
#include "widgets/UiTexture.h"
#include "world/ShadowRasterizer.h"

namespace vx {

ShadowTextureSet::ShadowTextureSet() = default;

ShadowTextureSet::~ShadowTextureSet() = default;

bool ShadowTextureSet::createShadowTextureLevels(GraphicsDevice* graphics, int size)
{
    for (int k = 0; k < LEVELS; ++k) {
        textures[std::size_t(k)].reset();
        rasterizers[std::size_t(k)].reset();
    }
    if (!graphics || !graphics->device() || !graphics->system())
        return false;
    if (graphics->system()->checkDeviceFormat(0, DEVTYPE_HAL, graphics->backBufferFormat(), 0, RTYPE_TEXTURE,
                                              FMT_L8) != GFX_OK)
        return false;
    int s = size;
    // Integer halving: 256 gives 256, 128, 64 and 32. An edge below 8 reaches 0 by the last level
    // and fails, so 4 gives 4, 2, 1, 0 and returns false.
    for (int k = 0; k < LEVELS; ++k, s /= 2) {
        GfxTexture* texture = nullptr;
        if (s <= 0 ||
            graphics->device()->createTexture(std::uint32_t(s), std::uint32_t(s), 1, 0, FMT_L8, POOL_MANAGED,
                                              &texture) != GFX_OK)
            return false;
        textures[std::size_t(k)] = std::make_unique<UiTexture>(texture, graphics->device());
        rasterizers[std::size_t(k)] = std::make_unique<ShadowRasterizer>(s);
    }
    return true;
}

int ShadowTextureSet::levelSize(int level) const
{
    if (level < 0 || level >= LEVELS || !rasterizers[std::size_t(level)])
        return 0;
    return rasterizers[std::size_t(level)]->size();
}

void ShadowTextureSet::writeLevel(int level)
{
    if (level < 0 || level >= LEVELS || !rasterizers[std::size_t(level)] || !textures[std::size_t(level)])
        return;
    ShadowRasterizer& r = *rasterizers[std::size_t(level)];
    GfxTexture* texture = textures[std::size_t(level)]->texture();
    if (level == 0)
        r.fillTextureLevel0(texture);
    else if (level == 1)
        r.fillTextureLevel1(texture);
    else
        r.fillTextureLevelN(texture);
}

void ShadowTextureSet::drawLevel(int level, const std::vector<ShadowSource>& sources, bool twoSided)
{
    if (level < 0 || level >= LEVELS || !rasterizers[std::size_t(level)])
        return;
    // Marked before the unchanged test, so a level whose old texels are kept still counts as drawn
    // in this pass.
    levelDrawn[std::size_t(level)] = 1;
    Shown& shown = shown_[std::size_t(level)];
    if (keepUnchangedLevels && shown.valid && shown.twoSided == twoSided && shown.sources == sources)
        return;
    ShadowRasterizer& r = *rasterizers[std::size_t(level)];
    r.clearMask();
    for (const ShadowSource& source : sources)
        r.rasterizeMesh(source.mesh, source.toTexels, twoSided);
    writeLevel(level);
    // Remembered for the next call's comparison. Without a texture writeLevel wrote nothing, so
    // valid stays false and the level is rasterised again next time.
    shown = {textures[std::size_t(level)] != nullptr, twoSided, sources};
}

void ShadowTextureSet::clearDrawnMarks() { levelDrawn.fill(0); }

ShadowTextureSet* createShadowTextureSet(GraphicsDevice* graphics, int size)
{
    auto set = std::make_unique<ShadowTextureSet>();
    if (!set->createShadowTextureLevels(graphics, size))
        return nullptr;
    return set.release();
}

Matrix shadowLightView(const Vector3& sunPosition, const Vector3& centre)
{
    const float length = vector3Length(sunPosition);
    // The limit is about 2.6 degrees from the z axis, on either side. The sun position is an
    // offset from the centre, so its own length is the viewing distance.
    const bool alongZ = length > 0 && std::fabs(sunPosition.z) > 0.999f * length;
    const Vector3 up = alongZ ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    return matrixLookAtLH(sunPosition + centre, centre, up);
}

Matrix shadowTexelMapping(int size)
{
    const float half = float(size) / 2.0f;
    // The translation sits in row 3, as vectors multiply from the left. With size 256, -1 maps to
    // 256, 0 to 128 and 1 to 0.
    Matrix m = matrixScaling(-half, -half, 1.0f);
    m.m[3][0] = half;
    m.m[3][1] = half;
    return m;
}

} // namespace vx
