/*
 * Callers reach the GfxDevice through one object, which also keeps its own records: viewports, a
 * material, six frustum planes and a table of textures. The texture table is three parallel arrays
 * and a count, so one index picks the same entry in each. The sphere tests are const and cannot
 * refresh the planes, so updateFrustumWithFarPlane has to run before them whenever the view
 * changes. The accessors defined inline read these records directly and never ask the device.
 */
#pragma once
// The state, transform, light, material, fog, frustum, mesh-drawing and
// texture-cache layer every drawing part goes through. One instance, made
// right after the GraphicsDevice and replaced with it.

#include "host/gfx/GfxDevice.h"
#include "host/math/Math.h"

#include <array>
#include <string>

namespace vx {

class GraphicsDevice;
class Mesh;

// Sizes viewports_ and bounds viewport(), so valid indices are 0 to 4; the range given at
// setViewport has to change with it.
constexpr int VIEWPORT_RECORDS = 5;
constexpr int TEXTURE_CACHE_SIZE = 1024;

// The values run from 0 to 5, one for each slot of frustum_, so a plane added here needs a larger
// array too.
enum FrustumPlane { FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_TOP, FRUSTUM_BOTTOM, FRUSTUM_NEAR, FRUSTUM_FAR };

// A8R8G8B8 when the device takes it as a texture in the back-buffer format, else A4R4G4B4.
GfxFormat chooseTextureFormat(const GraphicsDevice* graphicsDevice);

class Renderer {
public:
    explicit Renderer(GraphicsDevice* graphicsDevice);
    virtual ~Renderer();
    // A copy would hold the same texture pointers but its own reference counts, and the two would
    // drift apart.
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    GfxResult setWorldTransform(const Matrix& m);
    GfxResult setViewTransform(const Matrix& m);
    GfxResult setProjectionTransform(const Matrix& m);
    GfxResult beginScene();
    GfxResult endScene();
    // index 0 to 4; others are refused without touching the records.
    GfxResult setViewport(int index, uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ);
    // An index outside 0 to 4 falls back to record 0, so viewport(-1) and viewport(5) both return
    // the first record.
    const GfxViewport& viewport(int index) const { return viewports_[size_t(index < 0 || index >= VIEWPORT_RECORDS ? 0 : index)]; }
    GfxResult setAmbientLight(GfxColour colour);
    GfxResult enableLighting();
    GfxResult disableLighting();
    GfxResult setDirectionalLight(uint32_t index, float dirX, float dirY, float dirZ, float r, float g, float b, float a);
    GfxResult setLightSpecular(uint32_t index, float r, float g, float b, float a);
    GfxResult enableLight(uint32_t index);
    GfxResult disableLight(uint32_t index);
    GfxResult setMaterialDiffuse(float r, float g, float b, float a);
    GfxResult setMaterialAmbient(float r, float g, float b, float a);
    GfxResult setMaterialSpecular(float r, float g, float b, float a);
    GfxResult setMaterialEmissive(float r, float g, float b, float a);
    // This refers to the member itself; a caller that wants to restore the material later must
    // take a copy.
    const GfxMaterial& currentMaterial() const { return material_; }
    GfxResult setStageTexture(uint32_t stage, GfxBaseTexture* texture);
    GfxResult setFogRange(float start, float end);
    GfxResult setFogColour(GfxColour colour);
    GfxResult enableFog();
    GfxResult disableFog();
    GfxResult setZBias(uint32_t value);
    GfxResult setCullMode(uint32_t mode);
    GfxResult setZEnable(uint32_t value);
    GfxResult setZWriteEnable(bool enable);
    GfxResult setZFunc(uint32_t compare);
    GfxResult enableAlphaBlend();
    GfxResult disableAlphaBlend();

    // Subset by subset, in material order; each returns 0. The bodies live
    // with Mesh (platform/Mesh.cpp), which knows its subsets.
    GfxResult drawMesh(Mesh* mesh);
    GfxResult drawMeshTexturesOnly(Mesh* mesh);
    GfxResult drawMeshMaterialsOnly(Mesh* mesh);
    GfxResult drawMeshSubsets(Mesh* mesh);
    GfxResult drawMeshWithOpacity(Mesh* mesh, float alpha);

    void updateFrustumWithFarPlane(float distance);
    bool sphereOutsideFrustum(const float centre[3], float radius) const;
    bool sphereInsideFrustum(const float centre[3], float radius) const;
    // Unlike viewport(), the index is used as given and must be 0 to 5.
    const Plane& frustumPlane(int index) const { return frustum_[size_t(index)]; }

    GfxTexture* loadTexture(const std::string& fileName);
    GfxTexture* loadTextureWithFormat(const std::string& fileName, GfxFormat format, uint32_t mipLevels);
    void releaseTexture(GfxTexture* texture);
    int cachedTextureCount() const { return count_; }
    // The entry's texture, name and references; index 0 to cachedTextureCount() - 1.
    GfxTexture* cachedTexture(int index) const { return textures_[size_t(index)]; }
    const std::string& cachedTextureName(int index) const { return names_[size_t(index)]; }
    int cachedTextureReferences(int index) const { return references_[size_t(index)]; }

    GfxDevice* device() const { return device_; }
    GraphicsDevice* graphicsDevice() const { return graphicsDevice_; }

private:
    void setDefaultStates();
    GfxResult applyMaterial();

    // Neither pointer has an initialiser, unlike the arrays below, so the constructor must set
    // both.
    GfxDevice* device_;
    GraphicsDevice* graphicsDevice_;
    std::array<GfxViewport, VIEWPORT_RECORDS> viewports_{};
    GfxMaterial material_{};
    // Slot i of textures_, references_ and names_ describes one texture; moving or removing an
    // entry must treat all three alike.
    std::array<GfxTexture*, TEXTURE_CACHE_SIZE> textures_{};
    std::array<int, TEXTURE_CACHE_SIZE> references_{};
    std::array<std::string, TEXTURE_CACHE_SIZE> names_;
    // Entries in use fill slots 0 to count_ - 1, so count_ may not pass TEXTURE_CACHE_SIZE.
    int count_ = 0;
    std::array<Plane, 6> frustum_{};
};

} // namespace vx
