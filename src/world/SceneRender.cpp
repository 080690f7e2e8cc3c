// SceneBase: the render pass of one camera, the terrain pass and the water reflection.

#include <algorithm>

#include "host/gfx/GfxDevice.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/ObjectTreeNode.h"
#include "world/SceneBase.h"
#include "world/SceneRender.h"
#include "world/ShadowTextureSet.h"
#include "world/WaterObject.h"
#include "world/WorldObject.h"

namespace vx {

namespace {

// The ground texture repeats this often over a TER_SQUARE.
constexpr float GROUND_TEXTURE_REPEATS = 32.0f;

// Sky types are the ones whose visibility marks renderScene neither resets at the start of a pass
// nor lets the distance test change for good.
bool isSkyType(int type) { return type == SKY_BOX || type == SKY_DOME || type == CLOUDS; }
bool isTerrainType(int type) { return type == TER_SPLAT || type == TER_SQUARE; }
bool isBlended(const WorldObject* o) { return o->alphaBlend || o->alphaTest; }

// Takes the pointer by reference and nulls it, so releasing twice, or releasing a resource that
// was never created, does nothing.
template <class Resource>
void releaseResource(Resource*& resource)
{
    if (resource)
        resource->release();
    resource = nullptr;
}

// In-place quicksort on sortKey; both bounds are inclusive and objects with equal keys may change
// their relative order. Ascending, keys 3, 1, 2 take pivot 1 and become 1, 3, 2 after one swap;
// the right part 3, 2 is then sorted by a further pass of the outer loop.
template <bool Ascending>
void quicksortByKey(WorldObject** list, int first, int last)
{
    while (first < last) {
        // The pivot is a copy of the key, because the swaps below may move the object it came
        // from. Taking the middle element keeps an already sorted list from being split as
        // unevenly as possible.
        const float pivot = list[first + (last - first) / 2]->sortKey;
        int i = first, j = last;
        while (i <= j) {
            if constexpr (Ascending) {
                while (list[i]->sortKey < pivot)
                    ++i;
                while (list[j]->sortKey > pivot)
                    --j;
            } else {
                while (list[i]->sortKey > pivot)
                    ++i;
                while (list[j]->sortKey < pivot)
                    --j;
            }
            // Equal keys are swapped too and both indices move on, so the loop also ends when
            // every key is the same.
            if (i <= j) {
                std::swap(list[i], list[j]);
                ++i;
                --j;
            }
        }
        // The smaller side by recursion keeps the depth logarithmic.
        if (j - first < last - i) {
            quicksortByKey<Ascending>(list, first, j);
            first = i;
        } else {
            quicksortByKey<Ascending>(list, i, last);
            last = j;
        }
    }
}

void sortAscending(std::vector<WorldObject*>& list)
{
    if (!list.empty())
        sortByDistanceAscending(list.data(), 0, static_cast<int>(list.size()) - 1);
}

void sortDescending(std::vector<WorldObject*>& list)
{
    if (!list.empty())
        sortByDistanceDescending(list.data(), 0, static_cast<int>(list.size()) - 1);
}

// The splitting rule of the frame lists: anything alpha-tested or blended is drawn after the opaque objects.
void addToLists(WorldObject* o, std::vector<WorldObject*>& opaque, std::vector<WorldObject*>& blended)
{
    (isBlended(o) ? blended : opaque).push_back(o);
}

} // namespace

// Works on a partly created set as well, which createReflectionTargets relies on when a later
// resource fails.
void ReflectionTargets::release()
{
    releaseResource(texture);
    releaseResource(surface);
    releaseResource(depth);
}

void sortByDistanceAscending(WorldObject** list, int first, int last) { quicksortByKey<true>(list, first, last); }

void sortByDistanceDescending(WorldObject** list, int first, int last) { quicksortByKey<false>(list, first, last); }

// The old targets go first, so each early return below leaves the scene without any. A null
// renderer takes the same way out.
void SceneBase::createReflectionTargets(Renderer* renderer)
{
    reflectionTargets.release();
    const GraphicsDevice* graphics = renderer ? renderer->graphicsDevice() : nullptr;
    if (setup.reflectionSize <= 0 || !graphics || !graphics->device() || !graphics->system())
        return;
    if (!(graphics->deviceCaps()->textureCaps & PTEXTURECAPS_PROJECTED))
        return;
    const GfxFormat format = graphics->backBufferFormat();
    // The back buffer format must work as a render target, and D24S8 as a depth buffer beside it;
    // if either is refused, nothing is created.
    if (graphics->system()->checkDeviceFormat(0, DEVTYPE_HAL, format, USAGE_RENDERTARGET, RTYPE_SURFACE, format) !=
            GFX_OK ||
        graphics->system()->checkDeviceFormat(0, DEVTYPE_HAL, format, USAGE_DEPTHSTENCIL, RTYPE_SURFACE,
                                              FMT_D24S8) != GFX_OK)
        return;
    GfxDevice* device = graphics->device();
    const auto size = static_cast<uint32_t>(setup.reflectionSize);
    // The three creations stop at the first failure and whatever was made is released, so the
    // targets exist together or not at all. The scene is drawn into the surface; the texture only
    // receives a copy of it at the end of renderReflection.
    if (device->createTexture(size, size, 1, 0, format, POOL_DEFAULT, &reflectionTargets.texture) != GFX_OK ||
        device->createRenderTarget(size, size, format, 0, false, &reflectionTargets.surface) != GFX_OK ||
        device->createDepthStencilSurface(size, size, FMT_D24S8, 0, &reflectionTargets.depth) != GFX_OK)
        reflectionTargets.release();
}

// An unknown pilot draws nothing, while a camera mode out of range is clamped to the nearest valid
// one, so it cannot index past the view's arrays.
void SceneBase::renderView(Renderer* renderer, int pilot)
{
    if (pilot < 0 || pilot >= MAX_PILOTS)
        return;
    const PilotView& v = views[pilot];
    const int mode = std::clamp(v.cameraMode, 0, CAMERA_MODE_COUNT - 1);
    renderScene(renderer, v.viewMatrices[mode], v.cameraEye[mode], v.cameraAt[mode], v.cameraDirection[mode]);
}

void SceneBase::renderScene(Renderer* renderer, const Matrix& view, const Vector3& eye, const Vector3& at,
                            const Vector3& direction)
{
    GfxDevice* device = renderer->device();
    renderer->setViewTransform(view);
    // Must come before the culling below, which tests against this frustum; its far plane lies at
    // cullingDistance, not at farClip.
    renderer->updateFrustumWithFarPlane(cullingDistance);
    // The camera is kept in members because later steps read it: drawSplatTerrain inverts
    // viewMatrix, and the distance and water tests use cameraEye.
    viewMatrix = view;
    cameraEye = eye;
    cameraAt = at;
    cameraDirection = direction;

    animateObjects(0);
    if (photoSky)
        renderPanorama(renderer);

    renderer->setFogRange(fogStart, fogEnd);
    renderer->setFogColour(fogColour);
    renderer->enableFog();

    // Lighting takes all four colours from the material, so colours stored in vertices have no
    // influence on it.
    device->setRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
    device->setRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    device->setRenderState(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
    device->setRenderState(RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL);
    device->setTextureStageState(0, TSS_MIPFILTER, TEXF_POINT);
    device->setTextureStageState(1, TSS_MIPFILTER, TEXF_POINT);

    // The light shines from the sun towards the origin, hence the negated position: a sun at
    // (5000, 10000, 5000) gives the direction (-5000, -10000, -5000).
    renderer->setDirectionalLight(0, -sunPosition.x, -sunPosition.y, -sunPosition.z, sunDiffuse.x, sunDiffuse.y,
                                  sunDiffuse.z, 1.0f);
    renderer->setLightSpecular(0, sunSpecular.x, sunSpecular.y, sunSpecular.z, 1.0f);
    renderer->enableLight(0);
    renderer->disableLight(1);
    renderer->setAmbientLight(ambientColour);

    // Static objects go through the culling tree; without one (a scene never
    // finalised) every object is tested on its own.
    for (WorldObject* o : objects) {
        // A slot is empty when its object was removed during a step that has not ended yet.
        if (!o)
            continue;
        if (o->shadowSet)
            o->shadowSet->clearDrawnMarks();
        // Marks left by the previous camera are wiped here, or objects it saw would show up in
        // this pass too.
        if (!isSkyType(o->objectType)) {
            o->frustumVisible = 0;
            o->frustumDone = 0;
            o->reflectionVisible = 0;
            o->reflectionDone = 0;
        }
        if (o->isDynamic || !objectTree)
            o->cullToFrustum(renderer);
    }
    // Has to follow the loop above: run earlier, its results for the static objects would be wiped
    // by the reset of the marks.
    if (objectTree)
        objectTree->cullTreeToFrustum(renderer);

    visibleObjects.clear();
    visibleBlended.clear();
    for (WorldObject* o : objects) {
        if (!o || !o->frustumVisible)
            continue;
        // Sky objects keep their marks across frames: one dropped by the
        // distance test this frame must come back in the next.
        const std::uint8_t keptMark = o->frustumVisible;
        o->cullByDistance(cameraEye);
        addToLists(o, visibleObjects, visibleBlended);
        if (isSkyType(o->objectType))
            o->frustumVisible = keptMark;
    }

    // With a 32-bit back buffer the opaque objects are drawn in ascending key order, nearest
    // first, so the depth test can reject hidden pixels early; with any other format the order is
    // reversed.
    const GfxFormat format = renderer->graphicsDevice()->backBufferFormat();
    if (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8)
        sortAscending(visibleObjects);
    else
        sortDescending(visibleObjects);
    // Farthest first whatever the format, since blending needs what lies behind to be drawn
    // already.
    sortDescending(visibleBlended);

    drawSplatTerrain(renderer);

    // Only the first water supplies the mirror plane; all reflective waters then share the one
    // picture.
    WaterObject* water = reflectiveWaterCount > 0 ? reflectiveWaters[0] : nullptr;
    // Stays null without a water, with a reflection size below 1 or with the eye not above the
    // water. The null is still handed out below, so no water keeps a texture from an earlier pass.
    GfxTexture* reflection = nullptr;
    // An environment render draws no reflection of its own (renderReflection
    // leaves at once), so it has nothing to cull for one: the waters show the
    // reflection texture as it is.
    if (water && setup.reflectionSize >= 1 && cameraEye.y > water->worldMatrix.m[3][1] && inEnvironmentPass) {
        reflection = reflectionTargets.texture;
    } else if (water && setup.reflectionSize >= 1 && cameraEye.y > water->worldMatrix.m[3][1]) {
        const Plane& plane = water->waterPlane;
        const Matrix mirror = matrixReflect(plane);
        reflectedObjects.clear();
        reflectedBlended.clear();
        if (objectTree)
            objectTree->cullTreeForReflection(renderer, mirror, plane);
        for (WorldObject* o : objects) {
            if (o && (o->isDynamic || !objectTree))
                o->cullForReflection(renderer, mirror, plane);
        }
        // Gathered only after both culling passes, so static and dynamic objects enter the lists
        // together in scene order.
        for (WorldObject* o : objects) {
            if (o && o->reflectionVisible)
                addToLists(o, reflectedObjects, reflectedBlended);
        }
        sortAscending(reflectedObjects);
        sortDescending(reflectedBlended);
        // Draws from the two lists just sorted. It may return without drawing, and the waters then
        // get the texture with its earlier content.
        renderReflection(renderer);
        reflection = reflectionTargets.texture;
    }
    for (int i = 0; i < reflectiveWaterCount && i < MAX_REFLECTIVE_WATERS; ++i) {
        if (reflectiveWaters[i])
            reflectiveWaters[i]->reflectionTexture = reflection;
    }

    // The cast yields null both for a scene without a sun and for a sun of another class, and the
    // step is then skipped. Two calls are needed because opaque and blended objects are in
    // separate lists.
    if (auto* sunObject = dynamic_cast<SunObject*>(sun)) {
        sunObject->updateOcclusion(visibleObjects.data(), static_cast<int>(visibleObjects.size()), cameraEye);
        sunObject->updateOcclusion(visibleBlended.data(), static_cast<int>(visibleBlended.size()), cameraEye);
    }

    drawObjectList(renderer);
    renderer->disableFog();
}

// Opaque terrain is left out because drawSplatTerrain has drawn it already. Blended terrain is not
// filtered: that method walks only visibleObjects, so this is the one place where it is drawn.
void SceneBase::drawObjectList(Renderer* renderer)
{
    for (WorldObject* o : visibleObjects) {
        if (!isTerrainType(o->objectType))
            o->drawObject(renderer);
    }
    for (WorldObject* o : visibleBlended)
        o->drawObject(renderer);
}

// Takes one of two ways: with patches in the terrain renderer, that renderer draws them all in one
// call; otherwise each terrain object draws itself with a repeated ground texture and, where there
// is one, the projected shadow map.
void SceneBase::drawSplatTerrain(Renderer* renderer)
{
    if (terrainRenderer && terrainRenderer->hasPatches()) {
        splatPatches.clear();
        for (WorldObject* o : visibleObjects) {
            // The mark is tested again because renderScene lists an object even when the distance
            // test has just cleared it.
            if (o->objectType == TER_SPLAT && o->frustumVisible)
                splatPatches.push_back(o);
        }
        renderer->setWorldTransform(Matrix::identity());
        terrainRenderer->drawSplatPatches(splatPatches.data(), static_cast<int>(splatPatches.size()), renderer,
                                          cameraEye, cameraDirection);
        // Received shadows come after the whole terrain, so that they fall on finished ground.
        for (WorldObject* o : splatPatches)
            o->drawReceivedShadows(renderer);
        return;
    }

    GfxDevice* device = renderer->device();
    GfxTexture* shadowMap = terrainShadowMap ? terrainShadowMap->texture() : nullptr;
    if (shadowMap && groundModel) {
        // Stage 0 multiplies the ground texture by the lit colour and stage 1 multiplies that by
        // the shadow map: white map texels change nothing, darker ones darken the ground.
        device->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device->setTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
        device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
        device->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
        device->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
        // The map coordinates are generated from each vertex's camera space position, so the
        // terrain meshes need no second coordinate set for the map.
        device->setTextureStageState(1, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
        device->setTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED);
        renderer->setStageTexture(1, shadowMap);

        // Camera space back to world space, then the map laid over the ground from above.
        Matrix inverseView;
        matrixInverse(inverseView, viewMatrix);
        // The view looks straight down, so the up vector is world z; the usual y axis would be
        // parallel to the view direction and give no valid matrix.
        const Matrix above = matrixLookAtLH({0, 1000, 0}, {0, 0, 0}, {0, 0, 1});
        // The map spans the ground model's width and depth, centred on the world origin. With both
        // at 4000, the point x = 1000, z = 1000 projects to (0.5, 0.5), which the bias below turns
        // into u = 0.75, v = 0.25, before the half texel is added.
        const Matrix ortho = matrixOrthoLH(groundModel->width, groundModel->depth, 0.1f, 5000.0f);
        GfxSurfaceDesc desc;
        // Half a texel is added to the centre offset: a map 512 wide gives 0.5 + 0.5 / 512, about
        // 0.50098. If the description cannot be read, the offset stays 0.5.
        float texelOffset = 0.5f;
        if (shadowMap->getLevelDesc(0, desc) == GFX_OK && desc.width > 0)
            texelOffset += 0.5f / static_cast<float>(desc.width);
        // Turns the projected range -1 to 1 into texture coordinates 0 to 1; the negative y scale
        // is there because v grows downwards.
        Matrix bias = matrixScaling(0.5f, -0.5f, 1.0f);
        bias.m[3][0] = texelOffset;
        bias.m[3][1] = texelOffset;
        // Vectors multiply from the left, so the factors apply in reading order: out of camera
        // space, into the view from above, projection, bias.
        device->setTransform(TS_TEXTURE0 + 1,
                             matrixMultiply(matrixMultiply(matrixMultiply(inverseView, above), ortho), bias));
    }
    device->setTransform(TS_TEXTURE0,
                         matrixScaling(GROUND_TEXTURE_REPEATS, GROUND_TEXTURE_REPEATS, 1.0f));
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    for (WorldObject* o : visibleObjects) {
        if (isTerrainType(o->objectType))
            o->drawObject(renderer);
    }
    // Undone even when no shadow map was set, as the repeat of stage 0 is always applied on this
    // way; otherwise objects drawn later would have their textures scaled too.
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    renderer->setStageTexture(1, nullptr);
    device->setTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    device->setTextureStageState(1, TSS_TEXCOORDINDEX, 1);
}

void SceneBase::renderReflection(Renderer* renderer)
{
    if (!reflectionTargets.exist() || inEnvironmentPass || reflectiveWaterCount <= 0)
        return;
    const int waters = std::min(reflectiveWaterCount, MAX_REFLECTIVE_WATERS);
    // With none of the reflective waters in view the whole pass is saved, and the texture keeps
    // its last picture.
    if (std::none_of(reflectiveWaters, reflectiveWaters + waters,
                     [](const WaterObject* w) { return w && w->frustumVisible; }))
        return;
    WaterObject* water = reflectiveWaters[0];
    if (!water)
        return;

    GfxDevice* device = renderer->device();
    GfxSurface* savedTarget = nullptr;
    GfxSurface* savedDepth = nullptr;
    GfxViewport savedViewport;
    // Both getters hand out a reference, which is released further down once the old target is
    // back in place.
    device->getRenderTarget(&savedTarget);
    device->getDepthStencilSurface(&savedDepth);
    device->getViewport(savedViewport);
    device->setRenderTarget(reflectionTargets.surface, reflectionTargets.depth);
    const auto size = static_cast<uint32_t>(setup.reflectionSize);
    // Set after the target, since Direct3D resets the viewport when the target changes; the
    // restoring calls keep the same order.
    device->setViewport(GfxViewport{0, 0, size, size, 0.0f, 1.0f});

    const Plane& plane = water->waterPlane;
    // The negated plane keeps the far side of the water, where the mirrored scene lies. For a
    // plane y = 5 with its normal upwards, an object at height 8 is mirrored to 2 and kept, while
    // one under water at 3 is mirrored to 7 and cut off.
    const float clip[4] = {-plane.a, -plane.b, -plane.c, -plane.d};
    device->setClipPlane(0, clip);
    device->setRenderState(RS_CLIPPLANEENABLE, 1);
    renderer->setZWriteEnable(true);
    device->setRenderState(RS_STENCILENABLE, 0);
    renderer->disableAlphaBlend();
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Mirroring reverses the winding.
    renderer->setCullMode(CULL_CW);

    // Outside the preview the colour is not cleared, so pixels that no object covers keep what the
    // surface held before.
    if (previewMode)
        device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, clearColour, 1.0f, 0);
    else
        device->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
    // The reflection is a blurred picture: it starts at the second mip level.
    device->setTextureStageState(0, TSS_MAXMIPLEVEL, 1);

    // The terrain renderer draws all patches in one call with the mirror as world matrix; tiling
    // copies are left out of the reflection. The remaining objects get the plane and draw
    // themselves.
    if (terrainRenderer && terrainRenderer->hasPatches()) {
        splatPatches.clear();
        for (WorldObject* o : reflectedObjects) {
            if (o->objectType == TER_SPLAT && !terrainRenderer->isTilingCopy(o))
                splatPatches.push_back(o);
        }
        const Matrix mirror = matrixReflect(plane);
        renderer->setWorldTransform(mirror);
        terrainRenderer->drawPatchesBaseOnly(splatPatches.data(), static_cast<int>(splatPatches.size()), renderer,
                                             mirror);
        for (WorldObject* o : reflectedObjects) {
            // Splat patches are skipped here, or they would be drawn a second time over the call
            // above.
            if (o->objectType != TER_SPLAT)
                o->drawReflected(renderer, plane);
        }
    } else {
        for (WorldObject* o : reflectedObjects)
            o->drawReflected(renderer, plane);
    }
    for (WorldObject* o : reflectedBlended)
        o->drawReflected(renderer, plane);

    // From here the changed states are put back; a mip limit left at 1 would blur whatever is
    // drawn with stage 0 afterwards.
    device->setTextureStageState(0, TSS_MAXMIPLEVEL, 0);
    renderer->setCullMode(CULL_CCW);
    device->setRenderState(RS_STENCILENABLE, 0);
    device->setRenderState(RS_CLIPPLANEENABLE, 0);
    device->setRenderTarget(savedTarget, savedDepth);
    device->setViewport(savedViewport);
    if (savedTarget)
        savedTarget->release();
    if (savedDepth)
        savedDepth->release();

    GfxSurface* level = nullptr;
    // The waters use the texture, not the surface drawn to, so the picture is copied into its top
    // level. If that level cannot be had, the previous picture stays.
    if (reflectionTargets.texture->getSurfaceLevel(0, &level) == GFX_OK && level) {
        device->copyRects(reflectionTargets.surface, nullptr, 0, level, nullptr);
        level->release();
    }
}

} // namespace vx
