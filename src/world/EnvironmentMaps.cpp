// The scene's environment renders: targets, the cube of six world-aligned
// faces, the single view towards the camera, and the aircraft hidden from
// its own environment.

#include "world/EnvironmentMaps.h"

#include <algorithm>

#include "host/gfx/GfxDevice.h"
#include "host/math/Math.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "widgets/UiTexture.h"
#include "world/PhysicsBody.h"
#include "world/Scene.h"
#include "world/SceneAircraft.h"
#include "world/SceneBase.h"
#include "world/ScopedViewPass.h"

namespace vx {

namespace {

// Takes the pointer by reference so that the owner's member becomes null. A second release is then
// harmless, and textureExists and cubeExists can rely on the null.
template <class Resource>
void releaseResource(Resource*& resource)
{
    if (resource)
        resource->release();
    resource = nullptr;
}

constexpr float ENVIRONMENT_NEAR = 0.25f;
// The environment is seen from at least this far above the ground or water below it.
constexpr float ENVIRONMENT_LIFT = 0.5f;

struct CubeFace {
    Vector3 direction;
    // Must not be parallel to direction, or the look-at matrix has no sideways axis; that is why
    // the two y faces use a z axis here.
    Vector3 up;
};

// +x, -x, +y, -y, +z, -z: the faces follow the world axes, not the aircraft.
constexpr CubeFace CUBE_FACES[6] = {
    {{1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
};

bool deviceTakes(const GraphicsDevice* graphics, std::uint32_t usage, GfxResourceType type, GfxFormat format)
{
    return graphics->system()->checkDeviceFormat(0, DEVTYPE_HAL, graphics->backBufferFormat(), usage, type,
                                                 format) == GFX_OK;
}

const GraphicsDevice* usableGraphics(Renderer* renderer)
{
    const GraphicsDevice* graphics = renderer ? renderer->graphicsDevice() : nullptr;
    return graphics && graphics->device() && graphics->system() ? graphics : nullptr;
}

// Hides the aircraft from its own environment for the life of the object.
class HiddenAircraft {
public:
    // The aircraft must not be null and must outlive this object; both callers return early when
    // there is no part 0.
    explicit HiddenAircraft(SceneAircraft* aircraft) : aircraft_(aircraft) { mark(1); }
    ~HiddenAircraft() { mark(0); }
    HiddenAircraft(const HiddenAircraft&) = delete;
    HiddenAircraft& operator=(const HiddenAircraft&) = delete;

private:
    void mark(std::uint8_t hidden)
    {
        // A part slot may be empty. The flag ends as 0 whatever it held before, so two of these
        // objects for one aircraft must not be nested.
        for (int i = 0; i < aircraft_->partCount(); ++i) {
            if (PhysicsBody* part = aircraft_->getPart(i))
                part->hiddenInEnvironment = hidden;
        }
    }
    SceneAircraft* aircraft_;
};

} // namespace

// Copes with a half-built set, which the creation code relies on after a failure. The scene's
// environmentTexture may point at the same texture, so it has to be cleared before this call.
void EnvironmentTargets::releaseTexture()
{
    releaseResource(texture);
    releaseResource(surface);
    releaseResource(depth);
    textureSize = 0;
}

void EnvironmentTargets::releaseCube()
{
    releaseResource(cube);
    releaseResource(cubeDepth);
    cubeSize = 0;
}

void EnvironmentTargets::release()
{
    releaseTexture();
    releaseCube();
}

// Both environment calls free their own targets first and build new ones only for their mode, so
// after a mode change the other mode's targets are gone. A null renderer frees both sets and
// builds neither.
void SceneBase::createDeviceTargets(Renderer* renderer)
{
    shadowReceiverBatch.createReceiverBuffer(renderer ? renderer->device() : nullptr);
    createEnvironmentCubeTargets(renderer);
    createEnvironmentTextureTargets(renderer);
}

void SceneBase::createEnvironmentTextureTargets(Renderer* renderer)
{
    // Clears the alias before the texture goes, or it would dangle. The comparison leaves a loaded
    // picture in place.
    if (environmentTexture == environmentTargets.texture)
        environmentTexture = nullptr;
    environmentTargets.releaseTexture();
    const GraphicsDevice* graphics = usableGraphics(renderer);
    if (setup.envMapping != 1 || !graphics)
        return;
    const GfxFormat format = graphics->backBufferFormat();
    if (!deviceTakes(graphics, USAGE_RENDERTARGET, RTYPE_SURFACE, format) ||
        !deviceTakes(graphics, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16))
        return;
    // A reflectionSize of 1024 gives 512, and every other value gives 256.
    const std::uint32_t size = setup.reflectionSize == 1024 ? 512 : 256;
    GfxDevice* device = graphics->device();
    EnvironmentTargets& t = environmentTargets;
    // Drawing goes to surface and is later copied into texture, so both share one size and format.
    // The chain stops at the first failure, leaving the later pointers null for releaseTexture.
    if (device->createTexture(size, size, 1, 0, format, POOL_DEFAULT, &t.texture) != GFX_OK ||
        device->createRenderTarget(size, size, format, 0, false, &t.surface) != GFX_OK ||
        device->createDepthStencilSurface(size, size, FMT_D16, 0, &t.depth) != GFX_OK) {
        t.releaseTexture();
        return;
    }
    t.textureSize = size;
    environmentTexture = t.texture;
}

void SceneBase::createEnvironmentCubeTargets(Renderer* renderer)
{
    if (environmentTexture == environmentTargets.cube)
        environmentTexture = nullptr;
    environmentTargets.releaseCube();
    const GraphicsDevice* graphics = usableGraphics(renderer);
    if (setup.envMapping != 2 || !graphics)
        return;
    const GfxFormat format = graphics->backBufferFormat();
    if (!deviceTakes(graphics, USAGE_RENDERTARGET, RTYPE_SURFACE, format) ||
        !deviceTakes(graphics, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16) ||
        !deviceTakes(graphics, USAGE_RENDERTARGET, RTYPE_CUBETEXTURE, format))
        return;
    const std::uint32_t size = setup.reflectionSize == 1024 ? 256 : 128;
    GfxDevice* device = graphics->device();
    EnvironmentTargets& t = environmentTargets;
    if (device->createCubeTexture(size, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &t.cube) != GFX_OK ||
        device->createDepthStencilSurface(size, size, FMT_D16, 0, &t.cubeDepth) != GFX_OK) {
        t.releaseCube();
        return;
    }
    t.cubeSize = size;
    environmentTexture = t.cube;
}

void SceneBase::loadEnvironmentPicture(GraphicsDevice* graphics, const std::string& fileName)
{
    // The picture owns its texture, so the borrowed pointer is dropped before the picture is
    // destroyed. If loading then fails, environmentTexture stays null in that case and otherwise
    // keeps what it pointed at.
    if (environmentPicture && environmentTexture == environmentPicture->texture())
        environmentTexture = nullptr;
    environmentPicture.reset();
    UiTexture* made = nullptr;
    if (!graphics || !graphics->device() ||
        gfxFailed(createUiTextureWithFormat(&made, graphics, fileName, graphics->backBufferFormat(), 0)) || !made)
        return;
    environmentPicture.reset(made);
    environmentTexture = made->texture();
}

void SceneBase::renderEnvironmentMap(Renderer* renderer, const Vector3& position)
{
    if (!renderer || !environmentTargets.cubeExists())
        return;
    GfxDevice* device = renderer->device();
    const std::uint32_t edge = environmentTargets.cubeSize;
    ScopedViewPass pass(*this, renderer, ScopedViewPass::ENVIRONMENT);
    // A quarter turn at aspect 1 makes the six views meet at their borders without gaps or
    // overlap.
    renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 2, 1.0f, ENVIRONMENT_NEAR, farClip));
    Vector3 eye = position;
    // With the surface at 12, a position at 12.2 is raised to 12.5, while one at 20 stays.
    eye.y = std::max(eye.y, surfaceHeightAt(eye.x, eye.z) + ENVIRONMENT_LIFT);
    for (std::uint32_t face = 0; face < 6; ++face) {
        GfxSurface* target = nullptr;
        // A face without a surface is skipped and keeps its old picture; the other faces are still
        // drawn.
        if (environmentTargets.cube->getCubeMapSurface(GfxCubeFace(face), 0, &target) != GFX_OK || !target)
            continue;
        device->setRenderTarget(target, environmentTargets.cubeDepth);
        // Each getCubeMapSurface call hands out a reference, which would leak once per face if not
        // given back.
        target->release();
        device->setViewport(GfxViewport{0, 0, edge, edge, 0.0f, 1.0f});
        // The faces share one depth surface, so the last face's depths must go before the next is
        // drawn.
        pass.clear();
        const CubeFace& f = CUBE_FACES[face];
        const Vector3 at = eye + f.direction;
        renderer->beginScene();
        renderScene(renderer, matrixLookAtLH(eye, at, f.up), eye, at, f.direction);
        renderer->endScene();
    }
}

void SceneBase::renderEnvironmentTexture(Renderer* renderer, const Vector3& position, const Vector3& towards,
                                         const Vector3& up)
{
    if (!renderer || !environmentTargets.textureExists())
        return;
    // The lift comes before the distance test, because it can move the eye onto towards. Less than
    // about 0.0001 between them ends the call with the old texture kept.
    Vector3 eye = position;
    eye.y = std::max(eye.y, surfaceHeightAt(eye.x, eye.z) + ENVIRONMENT_LIFT);
    // Looking at its own position gives no view.
    if (!(vector3LengthSq(towards - eye) > 1e-8f))
        return;
    GfxDevice* device = renderer->device();
    const std::uint32_t size = environmentTargets.textureSize;
    {
        ScopedViewPass pass(*this, renderer, ScopedViewPass::ENVIRONMENT);
        device->setRenderTarget(environmentTargets.surface, environmentTargets.depth);
        device->setViewport(GfxViewport{0, 0, size, size, 0.0f, 1.0f});
        // One view of 120 degrees has to show the surroundings here, against 90 for a cube face.
        renderer->setProjectionTransform(matrixPerspectiveFovLH(2.0f * PI / 3.0f, 1.0f, ENVIRONMENT_NEAR, farClip));
        pass.clear();
        renderer->beginScene();
        renderScene(renderer, matrixLookAtLH(eye, towards, up), eye, towards, vector3Normalize(towards - eye));
        renderer->endScene();
    }
    GfxSurface* level = nullptr;
    if (environmentTargets.texture->getSurfaceLevel(0, &level) == GFX_OK && level) {
        device->copyRects(environmentTargets.surface, nullptr, 0, level, nullptr);
        level->release();
    }
}

// Modes other than 1 and 2 draw nothing.
void Scene::renderAircraftEnvironment(Renderer* renderer, int pilot)
{
    if (setup.envMapping == 1)
        renderAircraftEnvironmentTexture(renderer, pilot);
    else if (setup.envMapping == 2)
        renderAircraftEnvironmentMap(renderer, pilot);
}

void Scene::renderAircraftEnvironmentMap(Renderer* renderer, int pilot)
{
    SceneAircraft* aircraft = pilot >= 0 && pilot < flyingModelCount ? flyingModels[pilot] : nullptr;
    PhysicsBody* main = aircraft ? aircraft->getPart(0) : nullptr;
    if (!main)
        return;
    // Must be a named object: a temporary would unhide the aircraft before the render starts.
    HiddenAircraft hidden(aircraft);
    renderEnvironmentMap(renderer, main->shadowCentre);
}

void Scene::renderAircraftEnvironmentTexture(Renderer* renderer, int pilot)
{
    SceneAircraft* aircraft = pilot >= 0 && pilot < flyingModelCount ? flyingModels[pilot] : nullptr;
    PhysicsBody* main = aircraft ? aircraft->getPart(0) : nullptr;
    // views is indexed by pilot too, which needs the extra limit that the cube version does
    // without.
    if (!main || pilot >= MAX_PILOTS)
        return;
    const PilotView& v = views[pilot];
    const int mode = std::clamp(v.cameraMode, 0, CAMERA_MODE_COUNT - 1);
    const Vector3 up = vector3TransformNormal(Vector3(0, 1, 0), v.viewMatrices[mode]);
    HiddenAircraft hidden(aircraft);
    renderEnvironmentTexture(renderer, main->shadowCentre, v.cameraEye[mode], up);
}

} // namespace vx
