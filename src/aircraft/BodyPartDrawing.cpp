// BodyPart: drawing with the environment and light-map passes, the distance
// cull of small parts and the aircraft's shadow silhouette.

#include <vector>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/gfx/GfxDevice.h"
#include "platform/Renderer.h"
#include "world/SceneBase.h"
#include "world/ShadowTextureSet.h"

namespace vx {

namespace {

// Squared distance over squared radius beyond which a part set to vanish is too small to see.
constexpr float PART_VISIBILITY = 50000.0f;
// Camera-space normals to sphere-map texture coordinates.
const Matrix SPHERE_MAP{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

struct OverlayPass {
    GfxBaseTexture* texture;
    std::uint32_t coordinateSource;
    std::uint32_t coordinateCount;
    Matrix textureTransform;
};

} // namespace

void BodyPart::cullByDistance(const Vector3& eye)
{
    // Hidden while its own aircraft's environment map is rendered.
    if (hiddenInEnvironment) {
        frustumVisible = 0;
        return;
    }
    sortKey = vector3LengthSq(eye - boundCentre);
    // A part of radius 0 covers no pixel; dividing by it would give no answer.
    if (distanceCull && (!(boundRadiusSq > 0) || sortKey / boundRadiusSq > PART_VISIBILITY))
        frustumVisible = 0;
    selectLod();
}

void BodyPart::drawModel(Renderer* renderer)
{
    if (hide)
        return;
    WorldObject::drawModel(renderer);
    if (!owner || !scene)
        return;
    if (scene->environmentTexture)
        drawReflectionPass(renderer);
    if (scene->secondEnvironmentTexture)
        drawLightMapPass(renderer);
}

void BodyPart::drawReceivedShadows(Renderer* renderer)
{
    if (!hide && !owner)
        WorldObject::drawReceivedShadows(renderer);
}

namespace {

void drawOverlay(Renderer* renderer, Mesh* model, const Matrix& world, float reflectivity, const OverlayPass& pass)
{
    GfxDevice* device = renderer->device();
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, pass.coordinateSource);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, pass.coordinateCount);
    renderer->setStageTexture(0, pass.texture);
    renderer->setMaterialAmbient(1, 1, 1, reflectivity);
    renderer->setMaterialDiffuse(1, 1, 1, reflectivity);
    renderer->setMaterialSpecular(0, 0, 0, 0);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_MIRROR);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_MIRROR);
    device->setRenderState(RS_NORMALIZENORMALS, 1);
    device->setRenderState(RS_LOCALVIEWER, 1);
    device->setTransform(TS_TEXTURE0, pass.textureTransform);

    renderer->enableAlphaBlend();
    renderer->setWorldTransform(world);
    renderer->drawMeshSubsets(model);
    renderer->disableAlphaBlend();

    device->setRenderState(RS_NORMALIZENORMALS, 0);
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
}

} // namespace

void BodyPart::drawReflectionPass(Renderer* renderer)
{
    if (hide || !model || !scene)
        return;
    // Camera-space reflection vectors turned back into world directions.
    Matrix rotation = scene->viewMatrix;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    Matrix inverse;
    matrixInverse(inverse, rotation);
    drawOverlay(renderer, model, worldMatrix, reflectivity,
                OverlayPass{scene->environmentTexture, TSS_TCI_CAMERASPACEREFLECTIONVECTOR, TTFF_COUNT3, inverse});
}

void BodyPart::drawLightMapPass(Renderer* renderer)
{
    if (hide || !model || !scene)
        return;
    drawOverlay(renderer, model, worldMatrix, reflectivity,
                OverlayPass{scene->secondEnvironmentTexture, TSS_TCI_CAMERASPACENORMAL, TTFF_COUNT2, SPHERE_MAP});
}

void BodyPart::renderShadowTexture(Renderer* renderer)
{
    if (hide)
        return;
    // A loose body casts only its own silhouette.
    if (!owner) {
        WorldObject::renderShadowTexture(renderer);
        return;
    }
    Matrix toTexels;
    if (!shadowLevelToTexels(toTexels))
        return;
    std::vector<ShadowSource> sources;
    sources.reserve(std::size_t(owner->numParts));
    for (int i = 0; i < owner->numParts; ++i) {
        const BodyPart* part = owner->parts[i];
        if (!part || part->detached || part->lodLevel < 0 || !part->model)
            continue;
        sources.push_back({part->model, matrixMultiply(part->worldMatrix, toTexels)});
    }
    shadowSet->drawLevel(lodLevel, sources, twoSided);
}

} // namespace vx
