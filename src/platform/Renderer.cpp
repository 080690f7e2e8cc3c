/*
 * Wraps the device's drawing state, the view frustum and a shared texture cache. The constructor
 * puts the device into a known state; after that most setters pass one value straight on, while
 * the material setters edit a kept copy and send it whole. The frustum is derived on request from
 * the transforms the device holds, and the sphere tests use that result until the next update.
 * Textures are counted by reference: each successful load must be matched by one releaseTexture.
 */
#include "platform/Renderer.h"

#include "host/files/Files.h"
#include "host/image/TextureLoader.h"
#include "platform/GraphicsDevice.h"

#include <cassert>
#include <cmath>

namespace vx {

GfxFormat chooseTextureFormat(const GraphicsDevice* graphicsDevice)
{
    // The test is made for the adapter and back-buffer format in use, so it is meaningful only
    // once the device exists. Without 32-bit textures, the 16-bit format with alpha is used.
    const GfxSystem* system = graphicsDevice->system();
    if (system && !gfxFailed(system->checkDeviceFormat(graphicsDevice->adapter(), DEVTYPE_HAL,
                                                       graphicsDevice->backBufferFormat(), 0, RTYPE_TEXTURE,
                                                       FMT_A8R8G8B8)))
        return FMT_A8R8G8B8;
    return FMT_A4R4G4B4;
}

// The device pointer is copied once, so createDevice must have succeeded before and the graphics
// device must outlive the renderer.
Renderer::Renderer(GraphicsDevice* graphicsDevice)
    : device_(graphicsDevice->device()), graphicsDevice_(graphicsDevice)
{
    setDefaultStates();
}

Renderer::~Renderer()
{
    // Every texture handed out should have come back. One still held belongs
    // to an owner that has not unloaded: freeing it would leave that owner
    // with a dangling texture, so it is left alive for the owner's release.
    assert(count_ == 0 && "textures still referenced when the renderer goes");
}

void Renderer::setDefaultStates()
{
    setWorldTransform(Matrix::identity());
    setViewTransform(matrixLookAtLH({0, 0, 1}, {0, 0, 0}, {0, 1, 0}));
    // A screen of 800 by 600 gives 1.333. The sizes are set when the device is created; a height
    // of 0 would spoil the projection.
    const float aspect = float(graphicsDevice_->screenWidth()) / float(graphicsDevice_->screenHeight());
    setProjectionTransform(matrixPerspectiveFovLH(PI / 4, aspect, 0.25f, 50000.0f));

    material_.ambient = {1, 1, 1, 1};
    material_.diffuse = {1, 1, 1, 1};
    material_.specular = {1, 1, 1, 1};
    material_.emissive = {0, 0, 0, 0};
    material_.power = 0;
    applyMaterial();

    setAmbientLight(0xFFFFFFFFu);
    setDirectionalLight(0, 0, 0, 1, 1, 1, 1, 1);
    enableLight(0);

    // Every stage gets the same setup: colour and alpha are both texture times diffuse, and each
    // stage reads the first set of texture coordinates.
    for (uint32_t s = 0; s < MAX_TEXTURE_STAGES; ++s) {
        device_->setTextureStageState(s, TSS_MAGFILTER, TEXF_LINEAR);
        device_->setTextureStageState(s, TSS_MINFILTER, TEXF_LINEAR);
        device_->setTextureStageState(s, TSS_ADDRESSU, TADDRESS_WRAP);
        device_->setTextureStageState(s, TSS_ADDRESSV, TADDRESS_WRAP);
        device_->setTextureStageState(s, TSS_TEXCOORDINDEX, 0);
        device_->setTextureStageState(s, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        device_->setTextureStageState(s, TSS_MIPFILTER, TEXF_POINT);
        device_->setTextureStageState(s, TSS_MAXMIPLEVEL, 0);
        device_->setTextureStageState(s, TSS_MIPMAPLODBIAS, 0);
        device_->setTextureStageState(s, TSS_COLORARG1, TA_TEXTURE);
        device_->setTextureStageState(s, TSS_COLORARG2, TA_DIFFUSE);
        device_->setTextureStageState(s, TSS_COLOROP, TOP_MODULATE);
        device_->setTextureStageState(s, TSS_ALPHAARG1, TA_TEXTURE);
        device_->setTextureStageState(s, TSS_ALPHAARG2, TA_DIFFUSE);
        device_->setTextureStageState(s, TSS_ALPHAOP, TOP_MODULATE);
    }

    // Sets the factors only. Blending itself is switched by enableAlphaBlend and
    // disableAlphaBlend, which rely on these factors for ordinary transparency.
    device_->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device_->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device_->setRenderState(RS_ALPHATESTENABLE, 0);
    device_->setRenderState(RS_ALPHAREF, 0);
    device_->setRenderState(RS_ALPHAFUNC, CMP_ALWAYS);
    device_->setRenderState(RS_LIGHTING, 1);
    // The fixed vertex layout of the meshes. Code that draws other vertices must set its own
    // layout and put this one back.
    device_->setVertexShader(FVF_MESHVERTEX);
    device_->setRenderState(RS_DITHERENABLE, 0);
    device_->setRenderState(RS_NORMALIZENORMALS, 0);
    device_->setRenderState(RS_STENCILENABLE, 0);
    device_->setRenderState(RS_FILLMODE, FILL_SOLID);
    device_->setRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    device_->setRenderState(RS_CULLMODE, CULL_CCW);
    device_->setRenderState(RS_CLIPPING, 1);
    device_->setRenderState(RS_EDGEANTIALIAS, 0);
    device_->setRenderState(RS_CLIPPLANEENABLE, 0);
    device_->setRenderState(RS_VERTEXBLEND, VBF_DISABLE);
    device_->setRenderState(RS_INDEXEDVERTEXBLENDENABLE, 0);
    device_->setRenderState(RS_FOGENABLE, 0);
    device_->setRenderState(RS_BLENDOP, BLENDOP_ADD);
    device_->setRenderState(RS_COLORWRITEENABLE, COLORWRITEENABLE_ALL);
    device_->setRenderState(RS_COLORVERTEX, 1);
}

// ---- state switches -------------------------------------------------------------

GfxResult Renderer::setWorldTransform(const Matrix& m) { return device_->setTransform(TS_WORLD, m); }
GfxResult Renderer::setViewTransform(const Matrix& m) { return device_->setTransform(TS_VIEW, m); }
GfxResult Renderer::setProjectionTransform(const Matrix& m) { return device_->setTransform(TS_PROJECTION, m); }
GfxResult Renderer::beginScene() { return device_->beginScene(); }
GfxResult Renderer::endScene() { return device_->endScene(); }

GfxResult Renderer::setViewport(int index, uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ,
                                float maxZ)
{
    if (index < 0 || index >= VIEWPORT_RECORDS)
        return GFXERR_INVALIDCALL;
    // The record is stored before the device is asked, so it holds the requested viewport even if
    // the device refuses it.
    GfxViewport& vp = viewports_[size_t(index)];
    vp = {x, y, width, height, minZ, maxZ};
    return device_->setViewport(vp);
}

GfxResult Renderer::setAmbientLight(GfxColour colour) { return device_->setRenderState(RS_AMBIENT, colour); }
GfxResult Renderer::enableLighting() { return device_->setRenderState(RS_LIGHTING, 1); }
GfxResult Renderer::disableLighting() { return device_->setRenderState(RS_LIGHTING, 0); }

GfxResult Renderer::setDirectionalLight(uint32_t index, float dirX, float dirY, float dirZ, float r, float g, float b,
                                        float a)
{
    // Builds a whole new light and overwrites the one at this index, so a specular colour from
    // setLightSpecular is lost and has to be set again afterwards.
    GfxLight light;
    light.type = LIGHT_DIRECTIONAL;
    light.diffuse = {r, g, b, a};
    light.direction = {dirX, dirY, dirZ};
    return device_->setLight(index, light);
}

GfxResult Renderer::setLightSpecular(uint32_t index, float r, float g, float b, float a)
{
    GfxLight light;
    // The light is read back first because setLight replaces all of it; only the specular colour
    // changes.
    const GfxResult res = device_->getLight(index, light);
    if (gfxFailed(res))
        return res;
    light.specular = {r, g, b, a};
    return device_->setLight(index, light);
}

GfxResult Renderer::enableLight(uint32_t index) { return device_->lightEnable(index, true); }
GfxResult Renderer::disableLight(uint32_t index) { return device_->lightEnable(index, false); }

// The device takes a material as a whole, so each setter below changes one part of material_ and
// resends everything.
GfxResult Renderer::applyMaterial() { return device_->setMaterial(material_); }

GfxResult Renderer::setMaterialDiffuse(float r, float g, float b, float a)
{
    material_.diffuse = {r, g, b, a};
    return applyMaterial();
}

GfxResult Renderer::setMaterialAmbient(float r, float g, float b, float a)
{
    material_.ambient = {r, g, b, a};
    return applyMaterial();
}

GfxResult Renderer::setMaterialSpecular(float r, float g, float b, float a)
{
    material_.specular = {r, g, b, a};
    return applyMaterial();
}

GfxResult Renderer::setMaterialEmissive(float r, float g, float b, float a)
{
    material_.emissive = {r, g, b, a};
    return applyMaterial();
}

GfxResult Renderer::setStageTexture(uint32_t stage, GfxBaseTexture* texture) { return device_->setTexture(stage, texture); }

GfxResult Renderer::setFogRange(float start, float end)
{
    GfxResult r = device_->setRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    // Render states are 32-bit words, so the float's bits are passed unchanged; a numeric
    // conversion would turn 0.5 into 0. The first failure ends the sequence and is returned.
    if (!gfxFailed(r))
        r = device_->setRenderState(RS_FOGSTART, floatBits(start));
    if (!gfxFailed(r))
        r = device_->setRenderState(RS_FOGEND, floatBits(end));
    return r;
}

GfxResult Renderer::setFogColour(GfxColour colour) { return device_->setRenderState(RS_FOGCOLOR, colour); }
GfxResult Renderer::enableFog() { return device_->setRenderState(RS_FOGENABLE, 1); }
GfxResult Renderer::disableFog() { return device_->setRenderState(RS_FOGENABLE, 0); }
// Only the low eight bits are kept: 0x105 becomes 5.
GfxResult Renderer::setZBias(uint32_t value) { return device_->setRenderState(RS_ZBIAS, value & 0xFF); }
GfxResult Renderer::setCullMode(uint32_t mode) { return device_->setRenderState(RS_CULLMODE, mode); }
GfxResult Renderer::setZEnable(uint32_t value) { return device_->setRenderState(RS_ZENABLE, value); }
GfxResult Renderer::setZWriteEnable(bool enable) { return device_->setRenderState(RS_ZWRITEENABLE, enable ? 1 : 0); }
GfxResult Renderer::setZFunc(uint32_t compare) { return device_->setRenderState(RS_ZFUNC, compare); }
GfxResult Renderer::enableAlphaBlend() { return device_->setRenderState(RS_ALPHABLENDENABLE, 1); }
GfxResult Renderer::disableAlphaBlend() { return device_->setRenderState(RS_ALPHABLENDENABLE, 0); }

// ---- frustum ----------------------------------------------------------------------

void Renderer::updateFrustumWithFarPlane(float distance)
{
    Matrix view, projection;
    device_->getTransform(TS_VIEW, view);
    device_->getTransform(TS_PROJECTION, projection);
    const Matrix m = matrixMultiply(view, projection);
    // With row vectors, each clip coordinate is the dot product of the point with one column of
    // the matrix. A point is inside when x and y lie between -w and w and z is at least 0, so sums
    // and differences of columns give planes whose positive side is inside.
    auto column = [&](int k, float sign) { return Plane(sign * m.m[0][k], sign * m.m[1][k], sign * m.m[2][k], sign * m.m[3][k]); };
    auto add = [](const Plane& a, const Plane& b) { return Plane(a.a + b.a, a.b + b.b, a.c + b.c, a.d + b.d); };
    const Plane c1 = column(0, 1), c2 = column(1, 1), c3 = column(2, 1), c4 = column(3, 1);
    frustum_[FRUSTUM_LEFT] = add(c4, c1);
    frustum_[FRUSTUM_RIGHT] = add(c4, column(0, -1));
    frustum_[FRUSTUM_TOP] = add(c4, column(1, -1));
    frustum_[FRUSTUM_BOTTOM] = add(c4, c2);
    frustum_[FRUSTUM_NEAR] = c3;
    // Only the direction matters here, the near plane turned round; its distance is replaced
    // below.
    frustum_[FRUSTUM_FAR] = column(2, -1);
    // Unit normals make planeDotCoord return a true distance, which the sphere tests compare with
    // a radius.
    for (Plane& p : frustum_)
        p = planeNormalize(p);
    // Puts the far plane the given distance beyond the near plane, whatever the projection's own
    // far value. With the camera at the origin looking along z and a near plane at 0.25, near d is
    // -0.25; a distance of 1000 gives 1000.25, so points up to z 1000.25 are inside. It must
    // follow the normalising, as distance is in world units.
    frustum_[FRUSTUM_FAR].d = distance - frustum_[FRUSTUM_NEAR].d;
}

bool Renderer::sphereOutsideFrustum(const float centre[3], float radius) const
{
    const Vector3 c{centre[0], centre[1], centre[2]};
    for (const Plane& p : frustum_)
        if (planeDotCoord(p, c) < -radius)
            return true;
    return false;
}

bool Renderer::sphereInsideFrustum(const float centre[3], float radius) const
{
    const Vector3 c{centre[0], centre[1], centre[2]};
    for (const Plane& p : frustum_)
        if (!(planeDotCoord(p, c) > radius))
            return false;
    return true;
}

// ---- texture cache ----------------------------------------------------------------

GfxTexture* Renderer::loadTexture(const std::string& fileName)
{
    return loadTextureWithFormat(fileName, chooseTextureFormat(graphicsDevice_), 0);
}

GfxTexture* Renderer::loadTextureWithFormat(const std::string& fileName, GfxFormat format, uint32_t mipLevels)
{
    if (fileName.empty())
        return nullptr;
    // A name already cached is shared even when the cache is full.
    for (int i = 0; i < count_; ++i) {
        if (namesEqualIgnoringCase(names_[size_t(i)], fileName)) {
            ++references_[size_t(i)];
            return textures_[size_t(i)];
        }
    }
    // Null is the answer for a full cache as for a file that does not load, and nothing is
    // recorded in either case.
    if (count_ >= TEXTURE_CACHE_SIZE)
        return nullptr;
    // Names come from content files: plain relative names only, found without regard to case.
    const std::optional<std::string> path = findPlainName(fileName);
    if (!path)
        return nullptr;
    GfxTexture* texture = nullptr;
    if (gfxFailed(createTextureFromFileEx(device_, *path, IMAGE_DEFAULT, IMAGE_DEFAULT, mipLevels, 0, format,
                                          POOL_MANAGED, IMAGE_DEFAULT, IMAGE_DEFAULT, 0, &texture)))
        return nullptr;
    textures_[size_t(count_)] = texture;
    // The name is kept as the caller gave it, not as found on disk, because later lookups compare
    // against the caller's spelling.
    names_[size_t(count_)] = fileName;
    references_[size_t(count_)] = 1;
    ++count_;
    return texture;
}

void Renderer::releaseTexture(GfxTexture* texture)
{
    if (!texture)
        return;
    // A texture that is not in the cache matches no slot and is left alone.
    for (int i = 0; i < count_; ++i) {
        if (textures_[size_t(i)] != texture)
            continue;
        // Other holders remain, so the texture stays loaded and cached.
        if (--references_[size_t(i)] > 0)
            return;
        texture->release();
        // The last entry moves into the freed slot to keep the slots packed. With 5 entries,
        // freeing slot 1 moves slot 4 there and leaves 4. If the freed slot is itself the last, it
        // is assigned to itself and then cleared below.
        const int last = count_ - 1;
        textures_[size_t(i)] = textures_[size_t(last)];
        names_[size_t(i)] = std::move(names_[size_t(last)]);
        references_[size_t(i)] = references_[size_t(last)];
        textures_[size_t(last)] = nullptr;
        names_[size_t(last)].clear();
        references_[size_t(last)] = 0;
        count_ = last;
        return;
    }
}

} // namespace vx
