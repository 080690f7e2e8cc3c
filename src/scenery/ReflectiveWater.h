#pragma once
// The WATER_REF scene object: a flat rectangle of water built as a grid mesh
// around POS, drawn with a scrolling stream texture, optionally bump mapped
// (a rotating ripple pattern, or with style 1 a simulated wave field), and
// overlaid with the scene's reflection texture projected in screen space.
// Its block has no model name: the object builds its own mesh.

#include <cstdint>
#include <memory>
#include <vector>

#include "scenery/WaterGeometry.h"
#include "world/ParticleEmitter.h"
#include "world/WaterObject.h"

namespace vx {

class GfxTexture;

class ReflectiveWater : public WaterObject {
public:
    // The grid's vertices must fit 16-bit indices.
    static constexpr int MAX_GRID_VERTICES = 65535;
    // Style 1 runs its wave field at this fixed step, so the waves move with
    // the elapsed time and not with the frame rate.
    static constexpr float WAVE_STEP = 0.02f;
    static constexpr int MAX_WAVE_STEPS = 4;
    // How far the style-1 wave field may reach above or below the level.
    static constexpr float WAVE_DEPTH = 1.0f;
    // The driven wave points lie on rows and columns that are multiples of this.
    static constexpr int WAVE_DRIVER_SPACING = 8;

    ReflectiveWater();
    ~ReflectiveWater() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    bool canCollideWith(WorldObject* other) override;
    void cullByDistance(const Vector3& eye) override;
    // Builds the grid from DIM and RES (the argument is ignored: the water has no model of its own).
    void setModel(Mesh* mesh) override;
    void updateTransform() override;
    void writeSceneBlock(std::ostream& out) override;
    // False on a malformed value, a RES below 2 along either axis or a grid
    // of more than MAX_GRID_VERTICES vertices.
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;
    virtual void measureTextureRange();

    bool collectFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                              CollisionModel* model) override;
    // A body or bullet entering the water: a fall throws four drops up with a
    // sound, a fast skim one small spray; nothing more than 1 below the surface.
    void splash(const Vector3& point, const Vector3& velocity) override;

    // Made when the block is read; not in the scene's list, its particles are.
    std::unique_ptr<ParticleEmitter> splashEmitter;

    GfxTexture* bumpTexture() const { return bumpTexture_; }
    const float* bumpMatrix() const { return bumpMatrix_; }
    const float* scrollOffset() const { return scroll_; }
    const TextureRange& textureRange() const { return range_; }
    // Style 1: the grid drawn this frame and the one before.
    Mesh* currentGrid() const { return model; }
    Mesh* previousGrid() const { return grids_[1 - current_].get(); }

    Vector3 velocity{5, 0, 5};
    int resolution[2] = {0, 0};
    float animationSpeed = 0.05f;
    int style = 0;
    float width = 0, depth = 0;
    float bumpStrength = 0;
    float reflectionOpacity = 0;
    float surfaceOpacity = 0;
    float textureRepeats[2] = {10, 10};
    int bumpSize[2] = {16, 16};
    float bumpRepeats[2] = {1, 1};
    float bumpTime = 0;
    // Style 1, one entry per grid vertex.
    std::vector<float> wavePhase, waveSpeed, waveAmplitude;

private:
    bool buildWaterGrid();
    void createBumpTexture(int w, int h);
    void releaseGrid();
    void stepWaves(float dt);
    void writeWaveBumps();
    void drawProjectedReflection(Renderer* renderer);
    void setBumpStage(Renderer* renderer);
    void resetStages(Renderer* renderer);

    TextureRange range_;
    float scroll_[2] = {0, 0};
    float bumpMatrix_[4] = {0, 0, 0, 0};
    // Style 1 swaps the two each wave step; others have only the first.
    std::unique_ptr<Mesh> grids_[2];
    int current_ = 0;
    GfxTexture* bumpTexture_ = nullptr;
    float waveClock_ = 0;
};

} // namespace vx
