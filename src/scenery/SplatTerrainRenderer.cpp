/*
 * Draws terrain in layers over the same ground: an opaque base that fills the depth buffer, then
 * blended colour layers, a close-range detail texture and a shadow map. Preparation runs once,
 * before drawing: patches are added, their empty layers marked, and coverage meshes built for the
 * layers that remain, so that each blended pass touches few faces. The marks must come before the
 * meshes because building relies on them. Drawing takes lists of patches, or of mixed scene
 * objects that are first filtered, and puts the shared device states back when it ends. The
 * patches are borrowed pointers, which must outlive their use here.
 */
#include "scenery/SplatTerrainRenderer.h"

#include <algorithm>

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "widgets/UiTexture.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

int bytesPerTexelOf(const UiTexture* texture)
{
    GfxSurfaceDesc desc;
    // The 0 returned on failure makes the later texel scan refuse the texture, so callers need no
    // check of their own.
    if (!texture || !texture->texture() || gfxFailed(texture->texture()->getLevelDesc(0, desc)))
        return 0;
    return formatBytesPerPixel(desc.format);
}

bool formatHasAlpha(GfxFormat format)
{
    return format == FMT_A8R8G8B8 || format == FMT_A4R4G4B4 || format == FMT_A1R5G5B5 || format == FMT_A8L8;
}

GfxTexture* textureOf(const UiTexture* texture) { return texture ? texture->texture() : nullptr; }

void setTextureTransform(Renderer* renderer, uint32_t stage, const Matrix& m)
{
    // The texture transforms of the stages are numbered consecutively from TS_TEXTURE0.
    renderer->device()->setTransform(TS_TEXTURE0 + stage, m);
}

void setMipFilter(Renderer* renderer, uint32_t stage, uint32_t filter)
{
    renderer->device()->setTextureStageState(stage, TSS_MIPFILTER, filter);
}

// Stage 0 as every textured pass after the base one uses it: the texture's
// colour, its alpha times the diffuse alpha.
void setTextureColourStage(Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    // Taking the first argument alone leaves the diffuse colour out of the picture, while its
    // alpha still scales the result.
    device->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
}

void drawCoverage(Renderer* renderer, const CoverageMesh* coverage)
{
    // A layer that touches no face has no coverage mesh at all, so null is an ordinary case.
    if (!coverage)
        return;
    for (const std::unique_ptr<Mesh>& mesh : coverage->meshes)
        renderer->drawMeshSubsets(mesh.get());
}

// Both texture stages read the mesh's one coordinate pair as two coordinates.
void beginTerrainStages(Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    for (uint32_t stage = 0; stage < 2; ++stage) {
        // Both stages use coordinate set 0 but have a transform each, which lets a layer's colour
        // tile many times while its alpha map stretches once over the same coordinates.
        device->setTextureStageState(stage, TSS_TEXCOORDINDEX, 0);
        device->setTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    }
}

} // namespace

SplatTerrainRenderer::SplatTerrainRenderer() = default;

SplatTerrainRenderer::~SplatTerrainRenderer() = default;

bool SplatTerrainRenderer::addPatch(SplatPatch* patch)
{
    // The caller keeps ownership; a false return means the patch will not be drawn by this
    // renderer. Duplicates are not looked for.
    if (!patch || static_cast<int>(patches.size()) >= MAX_PATCHES)
        return false;
    patches.push_back(patch);
    return true;
}

// ---- preparation -----------------------------------------------------------

void SplatTerrainRenderer::markEmptyLayers()
{
    const int shadowBytes = bytesPerTexelOf(shadowMap);
    for (SplatPatch* patch : patches) {
        // A layer is absent when byte 1 of each two-byte texel under the patch is 0; in an A8L8
        // map that byte is the alpha. A missing map gives the same answer, since it never differs.
        for (int i = 0; i < SPLAT_LAYERS; ++i)
            patch->layerAbsent[size_t(i)] = !patch->textureRegionDiffers(layerAlphaMaps[size_t(i)].get(), 0, 1, 2);
        // The shadow map works the other way round: 255 throughout means no shadow. Without a map
        // the byte size is 0 and the patch gets none.
        patch->hasShadow = patch->textureRegionDiffers(shadowMap, 255, 0, shadowBytes);
    }
}

void setMipLevelAlpha(UiTexture* texture, int level, std::uint8_t alpha)
{
    GfxTexture* t = textureOf(texture);
    // The sign is tested before the cast, which would turn -1 into a huge level number.
    if (!t || level < 0 || static_cast<uint32_t>(level) >= t->levelCount())
        return;
    // Each level's own size: halving the top size goes wrong for non-square chains.
    GfxSurfaceDesc desc;
    if (gfxFailed(t->getLevelDesc(uint32_t(level), desc)) || !formatHasAlpha(desc.format))
        return;
    GfxLockedRect locked;
    if (gfxFailed(t->lockRect(uint32_t(level), locked, nullptr, 0)))
        return;
    // One row at a time goes through 32-bit pixels with alpha in the top byte, so the same mask
    // serves every format: 0x80112233 with alpha 0 becomes 0x00112233. Colours are kept.
    std::vector<uint32_t> row(desc.width);
    for (uint32_t y = 0; y < desc.height; ++y) {
        auto* bits = static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
        unpackPixels(bits, desc.width, desc.format, row.data());
        for (uint32_t& texel : row)
            texel = (texel & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
        packPixels(row.data(), desc.width, desc.format, bits);
    }
    t->unlockRect(uint32_t(level));
}

void SplatTerrainRenderer::fadeDetailMipLevels()
{
    GfxTexture* t = textureOf(detailTexture.get());
    if (!t)
        return;
    // Smaller levels are chosen for distant ground, and with alpha 0 the detail vanishes there. A
    // fade level of 3 in a chain of nine clears levels 3 to 8; a negative one clears them all.
    for (int level = std::max(0, detailFadeLevel); level < static_cast<int>(t->levelCount()); ++level)
        setMipLevelAlpha(detailTexture.get(), level, 0);
}

void SplatTerrainRenderer::buildCoverageMeshes(Renderer* renderer)
{
    const int shadowBytes = bytesPerTexelOf(shadowMap);
    for (SplatPatch* patch : patches) {
        for (int i = 0; i < SPLAT_LAYERS; ++i) {
            const UiTexture* alpha = layerAlphaMaps[size_t(i)].get();
            // Relies on markEmptyLayers having run. The byte, value and step used below must match
            // those it used, or a layer could be skipped that has faces to show.
            if (!alpha || patch->layerAbsent[size_t(i)])
                continue;
            // buildCoverageMesh leaves its output alone when no face qualifies, so without the
            // reset an old mesh would remain.
            patch->layerMeshes[size_t(i)].reset();
            patch->buildCoverageMesh(patch->layerMeshes[size_t(i)], alpha, 0, 1, 2, renderer);
        }
        if (patch->hasShadow) {
            patch->shadowMesh.reset();
            patch->buildCoverageMesh(patch->shadowMesh, shadowMap, 255, 0, shadowBytes, renderer);
        }
    }
}

// ---- drawing -----------------------------------------------------------------

void SplatTerrainRenderer::drawBaseTexture(SplatPatch* const* list, int count, Renderer* renderer,
                                           const Matrix* extra)
{
    renderer->setMaterialDiffuse(1, 1, 1, 1);
    renderer->setMaterialAmbient(1, 1, 1, 1);
    setMipFilter(renderer, 0, TEXF_POINT);
    setMipFilter(renderer, 1, TEXF_POINT);
    renderer->setZWriteEnable(true);
    // The later passes draw the same ground again at equal depth, which a strict less-than test
    // would reject.
    renderer->setZFunc(CMP_LESSEQUAL);
    setTextureTransform(renderer, 0, Matrix::identity());
    setTextureTransform(renderer, 1, Matrix::identity());
    renderer->setStageTexture(0, textureOf(baseTexture.get()));
    renderer->setStageTexture(1, nullptr);
    for (int i = 0; i < count; ++i) {
        SplatPatch* patch = list[i];
        if (!patch->model)
            continue;
        // The extra matrix applies after the patch's own placement, so one matrix can move the
        // whole terrain, for instance into a mirror image.
        renderer->setWorldTransform(extra ? matrixMultiply(patch->worldMatrix, *extra) : patch->worldMatrix);
        renderer->drawMeshMaterialsOnly(patch->model);
    }
}

void SplatTerrainRenderer::drawBasePass(SplatPatch* const* visible, int count, Renderer* renderer)
{
    drawBaseTexture(visible, count, renderer, nullptr);
    // The depth of the ground is now settled; the blended passes test against it without writing.
    renderer->setZWriteEnable(false);
}

void SplatTerrainRenderer::drawLayerPasses(SplatPatch* const* visible, int count, Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    // Stage 0 repeats the layer's colour texture, while stage 1 lays its alpha map over the ground
    // unscaled.
    setTextureTransform(renderer, 0, matrixScaling(layerTiling, layerTiling, 1));
    setTextureTransform(renderer, 1, Matrix::identity());
    setMipFilter(renderer, 0, TEXF_LINEAR);
    setMipFilter(renderer, 1, TEXF_LINEAR);
    for (int layer = 0; layer < SPLAT_LAYERS; ++layer) {
        GfxTexture* colour = textureOf(layerTextures[size_t(layer)].get());
        GfxTexture* alpha = textureOf(layerAlphaMaps[size_t(layer)].get());
        // A layer needs both its colour and its alpha map; one alone is skipped.
        if (!colour || !alpha)
            continue;
        renderer->setStageTexture(0, colour);
        setTextureColourStage(renderer);
        renderer->setStageTexture(1, alpha);
        // Stage 1 multiplies what stage 0 produced by the map. With texture and diffuse alpha at 1
        // and a map alpha of 0.5, the layer is drawn with alpha 0.5.
        device->setTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
        device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
        device->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
        device->setTextureStageState(1, TSS_ALPHAOP, TOP_MODULATE);
        device->setTextureStageState(1, TSS_ALPHAARG1, TA_TEXTURE);
        device->setTextureStageState(1, TSS_ALPHAARG2, TA_CURRENT);
        for (int i = 0; i < count; ++i) {
            SplatPatch* patch = visible[i];
            // The sort key is compared with a squared distance, so no root is taken. The negated
            // form also skips a patch whose key is NaN.
            if (!patch->model || patch->layerAbsent[size_t(layer)] || !(patch->sortKey < layerDistanceSq))
                continue;
            const CoverageMesh* coverage = patch->layerMeshes[size_t(layer)].get();
            if (!coverage)
                continue;
            renderer->setWorldTransform(patch->worldMatrix);
            drawCoverage(renderer, coverage);
        }
    }
}

void SplatTerrainRenderer::drawDetailPass(SplatPatch* const* visible, int count, Renderer* renderer,
                                          const Vector3& eye)
{
    // Detail has its own tiling and uses the full patch mesh, since it has no coverage mesh to
    // limit it.
    setTextureTransform(renderer, 0, matrixScaling(detailTiling, detailTiling, 1));
    renderer->setStageTexture(0, textureOf(detailTexture.get()));
    renderer->setStageTexture(1, nullptr);
    // Its own stage states: without a layer pass in this draw they would be whatever came before.
    setTextureColourStage(renderer);
    setMipFilter(renderer, 0, TEXF_LINEAR);
    setMipFilter(renderer, 1, TEXF_LINEAR);
    for (int i = 0; i < count; ++i) {
        SplatPatch* patch = visible[i];
        if (!patch->model)
            continue;
        const Vector3 offset(patch->worldMatrix.m[3][0], patch->worldMatrix.m[3][1], patch->worldMatrix.m[3][2]);
        const Vector3 low = patch->model->boxMinimum() + offset;
        const Vector3 high = patch->model->boxMaximum() + offset;
        const float d = detailDistance;
        // Keeps a patch when the eye is within d of its box on all three axes. With low.x at 100
        // and d at 50, an eye at x = 49 skips the patch and one at x = 50 passes that side.
        if (eye.x < low.x - d || eye.x > high.x + d || eye.y < low.y - d || eye.y > high.y + d ||
            eye.z < low.z - d || eye.z > high.z + d)
            continue;
        renderer->setWorldTransform(patch->worldMatrix);
        renderer->drawMeshSubsets(patch->model);
    }
    setMipFilter(renderer, 0, TEXF_POINT);
    setMipFilter(renderer, 1, TEXF_POINT);
}

void SplatTerrainRenderer::drawShadowPass(SplatPatch* const* visible, int count, Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    setTextureTransform(renderer, 0, Matrix::identity());
    setTextureTransform(renderer, 1, Matrix::identity());
    // The shadow texture covers the ground by its alpha: at 0.25 the result is a quarter shadow
    // colour and three quarters of what was there.
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    renderer->setStageTexture(0, textureOf(shadowMap));
    renderer->setStageTexture(1, nullptr);
    setTextureColourStage(renderer);
    setMipFilter(renderer, 0, TEXF_POINT);
    for (int i = 0; i < count; ++i) {
        SplatPatch* patch = visible[i];
        // Both are tested because a patch can be marked as shadowed and still have no mesh, when
        // none could be made.
        if (!patch->model || !patch->hasShadow || !patch->shadowMesh)
            continue;
        renderer->setWorldTransform(patch->worldMatrix);
        drawCoverage(renderer, patch->shadowMesh.get());
    }
}

void SplatTerrainRenderer::drawSplatPatches(SplatPatch* const* visible, int count, Renderer* renderer,
                                            const Vector3& eye, const Vector3&)
{
    // A null list is accepted with a count of 0, as an empty vector may hand one over.
    if (!renderer || count < 0 || (count > 0 && !visible))
        return;
    GfxDevice* device = renderer->device();
    renderer->disableLighting();
    beginTerrainStages(renderer);
    renderer->disableAlphaBlend();

    if (basePass)
        drawBasePass(visible, count, renderer);
    // The order from here on matters, as each pass blends over the result of the ones before:
    // layers, then detail, then shadows on top of both.
    renderer->enableAlphaBlend();
    if (layerPasses)
        drawLayerPasses(visible, count, renderer);
    if (detailPass && textureOf(detailTexture.get()))
        drawDetailPass(visible, count, renderer, eye);
    if (shadowPass && textureOf(shadowMap))
        drawShadowPass(visible, count, renderer);

    // Later draws expect plain state, so both stages lose their textures and transforms, whichever
    // passes ran.
    renderer->disableAlphaBlend();
    for (uint32_t stage = 0; stage < 2; ++stage) {
        renderer->setStageTexture(stage, nullptr);
        device->setTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        setMipFilter(renderer, stage, TEXF_POINT);
    }
    renderer->enableLighting();
    // The textured passes switched stage 0 to the texture alone; lit meshes need it multiplied by
    // the diffuse colour again.
    device->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    renderer->setZWriteEnable(true);
    renderer->setZFunc(CMP_LESSEQUAL);
}

void SplatTerrainRenderer::drawPatchesBaseOnly(SplatPatch* const* list, int count, Renderer* renderer,
                                               const Matrix& extra)
{
    if (!renderer || count < 0 || (count > 0 && !list))
        return;
    GfxDevice* device = renderer->device();
    renderer->disableLighting();
    beginTerrainStages(renderer);
    renderer->disableAlphaBlend();
    // The extra matrix places the patches elsewhere; layers, detail and shadows are left out, and
    // depth is written as in the full draw.
    drawBaseTexture(list, count, renderer, &extra);
    renderer->setStageTexture(0, nullptr);
    renderer->enableLighting();
    device->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
}

const std::vector<SplatPatch*>& SplatTerrainRenderer::patchesAmong(WorldObject* const* objects, int count)
{
    // The list is a member reused from call to call, so the returned reference holds until the
    // next call and must be used up before then.
    handedOver.clear();
    for (int i = 0; i < count && objects; ++i) {
        // The type tag is compared first, which spares other objects the slower cast; the cast
        // then confirms the class. Null entries drop out.
        if (auto* patch = objects[i] && objects[i]->objectType == TER_SPLAT ? dynamic_cast<SplatPatch*>(objects[i])
                                                                              : nullptr)
            handedOver.push_back(patch);
    }
    return handedOver;
}

void SplatTerrainRenderer::drawSplatPatches(WorldObject* const* visible, int count, Renderer* renderer,
                                            const Vector3& eye, const Vector3& cameraDirection)
{
    const std::vector<SplatPatch*>& list = patchesAmong(visible, count);
    // The pointer-to-patch list selects the other overload, so this does not call itself.
    drawSplatPatches(list.data(), static_cast<int>(list.size()), renderer, eye, cameraDirection);
}

void SplatTerrainRenderer::drawPatchesBaseOnly(WorldObject* const* list, int count, Renderer* renderer,
                                               const Matrix& extra)
{
    const std::vector<SplatPatch*>& own = patchesAmong(list, count);
    drawPatchesBaseOnly(own.data(), static_cast<int>(own.size()), renderer, extra);
}

bool SplatTerrainRenderer::isTilingCopy(const WorldObject* patch) const
{
    // A null pointer or an object of another class casts to null and so answers false.
    const auto* splat = dynamic_cast<const SplatPatch*>(patch);
    return splat && splat->tilingCopy;
}

void attachSplatRenderer(SceneBase& scene)
{
    // Cleared first because the next assignment destroys any earlier renderer, which this plain
    // pointer might still refer to.
    scene.terrainRenderer = nullptr;
    // The deleter is a plain function supplied here, where the class is fully defined, so the
    // pointer's owner can destroy it without knowing the definition.
    scene.splatRenderer = std::unique_ptr<SplatTerrainRenderer, void (*)(SplatTerrainRenderer*)>(
        new SplatTerrainRenderer, [](SplatTerrainRenderer* renderer) { delete renderer; });
    scene.terrainRenderer = scene.splatRenderer.get();
}

} // namespace vx
