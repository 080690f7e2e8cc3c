// WorldObject: the shadow a caster renders into its shadow texture, and the
// casters' shadows a receiver draws over itself.

#include <cmath>

#include "host/gfx/GfxDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "widgets/UiTexture.h"
#include "world/PhysicsBody.h"
#include "world/SceneBase.h"
#include "world/ShadowReceiverBatch.h"
#include "world/ShadowTextureSet.h"
#include "world/WorldObject.h"

namespace vx {

namespace {

// The near and far distances bound depth along the light camera only; the width comes from
// shadowLightCamera.
constexpr float SHADOW_NEAR = 0.1f;
constexpr float SHADOW_FAR = 5000.0f;

// Two unit vectors perpendicular to the unit vector s and to each other.
void perpendiculars(const Vector3& s, Vector3& u, Vector3& v)
{
    // The cross product shrinks to nothing when both vectors are nearly parallel, so a steep s,
    // such as (0, 1, 0), is crossed with the x axis instead.
    const Vector3 other = std::fabs(s.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    u = vector3Normalize(vector3Cross(s, other));
    // Already of unit length, since s and u are perpendicular unit vectors.
    v = vector3Cross(s, u);
}

// Camera space back to world space, into the caster's light camera, then
// onto the texture with half a texel kept clear of the edge.
Matrix shadowTextureTransform(const Matrix& view, const Matrix& lightView, const Matrix& lightProjection, int edge)
{
    Matrix inverseView;
    matrixInverse(inverseView, view);
    // For an edge of 256, k is about 0.49902, so clip x from -1 to 1 lands on texel positions 0.25
    // to 255.75. The y factor is negative because texture rows run downwards while clip y runs
    // upwards.
    const float k = 0.5f - 0.25f / float(edge);
    Matrix bias = matrixScaling(k, -k, 1.0f);
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    return matrixMultiply(matrixMultiply(matrixMultiply(inverseView, lightView), lightProjection), bias);
}

// The stage 0 states the shadow pass changes, put back afterwards: the
// terrain pass draws its squares with its own stage set-up around it.
struct SavedStages {
    explicit SavedStages(GfxDevice* d) : device(d)
    {
        device->getTextureStageState(0, TSS_TEXCOORDINDEX, coordinateIndex);
        device->getTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, transformFlags);
        device->getTransform(TS_TEXTURE0, transform);
        device->getTexture(1, &stage1);
    }
    ~SavedStages()
    {
        device->setTextureStageState(0, TSS_TEXCOORDINDEX, coordinateIndex);
        device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, transformFlags);
        device->setTransform(TS_TEXTURE0, transform);
        device->setTexture(1, stage1);
        // Gives back the reference getTexture handed out, once the stage has the texture again.
        if (stage1)
            stage1->release();
    }
    SavedStages(const SavedStages&) = delete;
    SavedStages& operator=(const SavedStages&) = delete;
    GfxDevice* device;
    std::uint32_t coordinateIndex = 0, transformFlags = 0;
    Matrix transform = Matrix::identity();
    GfxBaseTexture* stage1 = nullptr;
};

// The gathered faces once more, multiplying the frame by the shadow texture.
void drawShadowBatch(Renderer* renderer, ShadowReceiverBatch& batch, GfxTexture* texture,
                     const Matrix& textureTransform, const Matrix& world)
{
    GfxDevice* device = renderer->device();
    const SavedStages stages(device);
    std::uint32_t ambient = 0;
    device->getRenderState(RS_AMBIENT, ambient);
    renderer->disableLight(0);
    renderer->enableAlphaBlend();
    // With light 0 off and ambient and material white, the lighting adds no tint and the texture
    // alone decides the darkening.
    renderer->setAmbientLight(0xFFFFFFFFu);
    renderer->setMaterialAmbient(1, 1, 1, 1);
    renderer->setMaterialDiffuse(1, 1, 1, 1);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    // Texture coordinates come from the camera space position, which is why the texture matrix
    // starts with the inverse view.
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED);
    // The result is frame colour times texture colour: a white texel changes nothing, and 0.6 over
    // 0.5 leaves 0.3.
    device->setRenderState(RS_SRCBLEND, BLEND_ZERO);
    device->setRenderState(RS_DESTBLEND, BLEND_SRCCOLOR);
    renderer->setStageTexture(0, texture);
    renderer->setStageTexture(1, nullptr);
    device->setTransform(TS_TEXTURE0, textureTransform);
    // The same faces lie at the depth already drawn; the bias lets them win the depth test.
    renderer->setZBias(1);
    renderer->setWorldTransform(world);
    batch.drawReceiverBatch(device);
    renderer->setZBias(0);
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    renderer->disableAlphaBlend();
    renderer->setAmbientLight(ambient);
    renderer->enableLight(0);
}

} // namespace

bool isNearPlaneProjection(const Plane& plane, const Vector3& point, float r1, const Vector3& q, float r2)
{
    const Vector3 n(plane.a, plane.b, plane.c);
    // Holds only for a plane with a unit normal. For the plane y = 2 and q = (3, 7, 0) the signed
    // distance is 5, and the projection is (3, 2, 0).
    const Vector3 projected = q - n * (vector3Dot(n, q) + plane.d);
    return vector3LengthSq(projected - point) <= (r1 + r2) * (r1 + r2);
}

bool WorldObject::shadowLightCamera(Matrix& view, Matrix& projection) const
{
    // Written as a negated comparison so that NaN is refused as well; infinity needs its own test.
    if (!scene || !(shadowSize > 0) || !std::isfinite(shadowSize))
        return false;
    view = shadowLightView(scene->sunPosition, shadowCentre);
    // With the default 2.05 a shadow size of 10 gives a box 20.5 wide, a little more than the 20
    // of the receiver prism, so the prism's sides stay inside the texture.
    const float extent = shadowViewScale() * shadowSize;
    projection = matrixOrthoLH(extent, extent, SHADOW_NEAR, SHADOW_FAR);
    return true;
}

bool WorldObject::shadowLevelToTexels(Matrix& worldToTexels) const
{
    // The range checks come before the level is used as an index. A level already drawn is
    // refused, so several receivers share one rendering.
    if (!shadowSet || lodLevel < 0 || lodLevel >= ShadowTextureSet::LEVELS || shadowSet->levelDrawn[lodLevel])
        return false;
    const int size = shadowSet->levelSize(lodLevel);
    Matrix view, projection;
    if (size <= 0 || !shadowLightCamera(view, projection))
        return false;
    worldToTexels = matrixMultiply(matrixMultiply(view, projection), shadowTexelMapping(size));
    return true;
}

void WorldObject::renderShadowTexture(Renderer*)
{
    Matrix toTexels;
    // The combined matrix takes mesh vertices from model space straight to texels.
    if (shadowLevelToTexels(toTexels))
        shadowSet->drawLevel(lodLevel, {ShadowSource{model, matrixMultiply(worldMatrix, toTexels)}}, twoSided);
}

void WorldObject::drawReceivedShadows(Renderer* renderer)
{
    if (!receivesShadows || !scene || !model || !renderer)
        return;
    ShadowReceiverBatch& batch = scene->shadowReceiverBatch;
    // A sun position of zero has no direction to normalise.
    if (!batch.vertexBuffer || !(vector3LengthSq(scene->sunPosition) > 0))
        return;
    Matrix inverseWorld;
    if (!matrixInverse(inverseWorld, worldMatrix))
        return;
    // Planes transform by the inverse transpose of the matrix that moves points. Points go to
    // model space by the inverse world matrix, so for planes the transpose of the world matrix
    // remains.
    const Matrix planeToModel = matrixTranspose(worldMatrix);
    const Vector3 s = vector3Normalize(scene->sunPosition);
    Vector3 u, v;
    perpendiculars(s, u, v);

    // The receiver is not excluded, so an object that is itself one of the bodies can fall under
    // its own shadow.
    for (PhysicsBody* body : scene->bodies) {
        WorldObject* caster = body;
        if (!caster || caster->lodLevel < 0 || caster->lodLevel >= ShadowTextureSet::LEVELS || !caster->shadowSet)
            continue;
        const Vector3 c = caster->shadowCentre;
        const float size = caster->shadowSize;
        // The cap sits one shadow size towards the sun from the shadow centre. A receiver wholly
        // on its sunward side cannot be shaded, nor can one whose sphere, seen along the sun
        // direction, misses the caster's.
        const Plane cap = planeNormalize(planeFromPointNormal(c + s * size, s));
        if (planeDotCoord(cap, boundCentre) > boundRadius ||
            !isNearPlaneProjection(cap, c, size, boundCentre, boundRadius))
            continue;
        // Rendered on demand, before its flag and texture are looked at below.
        caster->renderShadowTexture(renderer);
        // A caster that drew nothing this pass (hidden, no shadow size) has no shadow to give.
        const auto level = std::size_t(caster->lodLevel);
        Matrix lightView, lightProjection;
        if (!caster->shadowSet->levelDrawn[level] || !caster->shadowSet->textures[level] ||
            !caster->shadowLightCamera(lightView, lightProjection))
            continue;

        // The prism from the cap down, every plane's positive side outside it.
        const Plane world[ShadowReceiverBatch::PLANE_COUNT] = {
            cap,
            planeFromPointNormal(c + u * size, u),
            planeFromPointNormal(c - u * size, -u),
            planeFromPointNormal(c + v * size, v),
            planeFromPointNormal(c - v * size, -v),
        };
        Plane planes[ShadowReceiverBatch::PLANE_COUNT];
        for (int k = 0; k < ShadowReceiverBatch::PLANE_COUNT; ++k)
            planes[k] = planeTransform(world[k], planeToModel);
        // The batch is shared by the whole scene; without the reset the previous caster's faces
        // would be drawn again with this texture.
        batch.vertexCount = 0;
        // The clipping happens in model space, so the light direction and shadow centre are taken
        // there too, like the planes.
        batch.appendReceiverFaces(model, vector3TransformNormal(s, inverseWorld),
                                  vector3TransformCoord(c, inverseWorld), planes, !isScaled);
        if (batch.vertexCount == 0)
            continue;

        UiTexture* texture = caster->shadowSet->textures[level].get();
        drawShadowBatch(renderer, batch, texture->texture(),
                        shadowTextureTransform(scene->viewMatrix, lightView, lightProjection, texture->textureWidth()),
                        worldMatrix);
    }
}

} // namespace vx
