/*
 * Builds a flat grid of water, animates it and draws it in one or two passes: the stream-textured
 * surface, then the scene's reflection laid over the same triangles. readSceneBlock fills in the
 * parameters and calls setModel, which makes the grid and perhaps a bump texture, and then
 * updateTransform, which needs the rectangle setModel measured. animateObject advances the texture
 * scroll and either the simulated waves or the rotating bump matrix; drawModel later reads that
 * state. The grids are owned here, while model merely points at the one to be drawn and has to
 * follow whenever they are swapped or released.
 */
#include "scenery/ReflectiveWater.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "host/image/TextureLoader.h"
#include "host/math/Math.h"
#include "host/random/Random.h"
#include "platform/GraphicsDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "scenery/SceneryMesh.h"
#include "shell/Globals.h"
#include "world/CollisionShape.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

// Slightly over half the square root of 2 (0.7071): multiplied by the side of a square it gives a
// circle round the corners, 7.08 for a side of 10.
constexpr float RADIUS_FACTOR = 0.708f;
// Drawn with the farthest objects: the square of 5000.
constexpr float WATER_SORT_KEY = 2.5e7f;
constexpr float TWO_PI = 2.0f * PI;

// Stage states are 32-bit integers, so a float is handed over as its bit pattern, not converted to
// a whole number.
uint32_t floatState(float f) { return floatBits(f); }

// Keeps the low eight bits, so a value outside -128 to 127 wraps instead of saturating: 130
// becomes -126. Callers keep their values in range.
int8_t signedByte(int value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

int truncated(double value) { return static_cast<int>(value); }

} // namespace

ReflectiveWater::ReflectiveWater()
{
    objectType = WATER_REF;
    alphaBlend = 1;
}

ReflectiveWater::~ReflectiveWater() { releaseGrid(); }

// Called before a rebuild as well as on destruction, so it leaves a consistent empty state: model
// pointed into the grids and is cleared with them, and current_ returns to the first.
void ReflectiveWater::releaseGrid()
{
    if (bumpTexture_)
        bumpTexture_->release();
    bumpTexture_ = nullptr;
    model = nullptr;
    grids_[0].reset();
    grids_[1].reset();
    current_ = 0;
}

// ---- the grid --------------------------------------------------------------

bool ReflectiveWater::buildWaterGrid()
{
    // The product is taken in long long because two large RES values could overflow an int before
    // the comparison.
    const int nx = resolution[0], nz = resolution[1];
    if (nx < 2 || nz < 2 || static_cast<long long>(nx) * nz > MAX_GRID_VERTICES)
        return false;
    std::vector<MeshVertex> vertices(static_cast<std::size_t>(nx) * nz);
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            MeshVertex& v = vertices[static_cast<std::size_t>(j) * nx + i];
            // Vertices are placed in world x and z, row by row, with vertex (i, j) at index j * nx
            // + i; stepWaves and writeWaveBumps rely on that order. A width of 100 with 11 columns
            // puts them 10 apart, from position.x - 50 to position.x + 50.
            v.x = position.x - width / 2 + static_cast<float>(i) * width / static_cast<float>(nx - 1);
            v.y = 0;
            v.z = position.z - depth / 2 + static_cast<float>(j) * depth / static_cast<float>(nz - 1);
            v.u = static_cast<float>(i) * textureRepeats[0] / static_cast<float>(nx - 1);
            // v falls as z grows: with 10 repeats it runs from 10 at the near row to 0 at the
            // last.
            v.v = 10.0f - static_cast<float>(j) * textureRepeats[1] / static_cast<float>(nz - 1);
        }
    }
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<std::size_t>(nx - 1) * (nz - 1) * 6);
    for (int j = 0; j + 1 < nz; ++j) {
        for (int i = 0; i + 1 < nx; ++i) {
            const int a = j * nx + i;
            // Two triangles per cell sharing the diagonal from a to a + nx + 1. With nx = 3 the
            // first cell gives 0, 3, 4 and 0, 4, 1. The highest index is 65534 at most, so the
            // narrowing cast loses nothing.
            for (int k : {a, a + nx, a + nx + 1, a, a + nx + 1, a + 1})
                indices.push_back(static_cast<uint16_t>(k));
        }
    }
    // The wave simulation works on two successive height fields, so style 1 needs two meshes built
    // alike.
    const int copies = style == 1 ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        grids_[c] = makeSceneryMesh(vertices, indices, "stream.tga", surfaceOpacity);
        // Failing on the second copy leaves the wave vectors unfilled; stepWaves does not reach
        // them, as it requires both grids.
        if (!grids_[c])
            return false;
    }
    current_ = 0;
    if (style == 1) {
        wavePhase.assign(vertices.size(), 0.0f);
        waveSpeed.resize(vertices.size());
        waveAmplitude.assign(vertices.size(), 0.1f);
        // A random value of 0 gives pi and one of 32767 gives 3 pi radians per second, that is
        // half a cycle to one and a half cycles a second, so the driven points drift out of step.
        for (float& s : waveSpeed)
            s = (static_cast<float>(randomValue()) / 32767.0f + 0.5f) * TWO_PI;
    }
    return true;
}

// The old grid and bump texture go first, then everything derived from the mesh is measured again.
// If the build fails the base class receives null and no bump texture is made.
void ReflectiveWater::setModel(Mesh*)
{
    releaseGrid();
    buildWaterGrid();
    WorldObject::setModel(grids_[current_].get());
    measureTextureRange();
    computeMeshWaterRect(model, worldMatrix, waterRect);
    boundRadius = (waterRect[1] - waterRect[0]) * RADIUS_FACTOR;
    boundRadiusSq = boundRadius * boundRadius;
    // Style 1 writes one texel per vertex, so its texture has the grid's resolution; style 0 holds
    // a fixed pattern of the BUMP size. Other styles go without.
    if (model && scene && scene->setup.wavyReflections) {
        if (style == 1)
            createBumpTexture(resolution[0], resolution[1]);
        else if (style == 0)
            createBumpTexture(bumpSize[0], bumpSize[1]);
    }
}

void ReflectiveWater::measureTextureRange()
{
    // A new mesh may map its texture differently, so the scroll starts again from zero.
    range_ = measureMeshTextureRange(model);
    scroll_[0] = scroll_[1] = 0;
}

// Uses the rectangle measured in setModel, so it has to run after it.
void ReflectiveWater::updateTransform()
{
    WorldObject::updateTransform();
    // The grid is built around POS: only the level moves it.
    worldMatrix.m[3][0] = 0;
    worldMatrix.m[3][2] = 0;
    boundCentre = Vector3((waterRect[0] + waterRect[1]) / 2, position.y, (waterRect[2] + waterRect[3]) / 2);
    // The waves of style 1 rise and fall about the level.
    boundRadius = (waterRect[1] - waterRect[0]) * RADIUS_FACTOR + (style == 1 ? WAVE_DEPTH : 0.0f);
    boundRadiusSq = boundRadius * boundRadius;
    // The plane y = level, with its normal up: at level 3 a point at y = 5 evaluates to 2.
    waterPlane = Plane{0, 1, 0, -worldMatrix.m[3][1]};
}

// ---- bump texture ------------------------------------------------------------

void ReflectiveWater::createBumpTexture(int w, int h)
{
    // Each early return, here and below, leaves bumpTexture_ null, and drawModel then takes its
    // unbumped path. Bump mapping needs a signed two-channel format, two texture stages and the
    // matching stage operation.
    GraphicsDevice* graphics = vx::graphicsDevice;
    if (!graphics || !graphics->device() || !graphics->system() || w < 1 || h < 1 || w > 4096 || h > 4096)
        return;
    const GfxCaps* caps = graphics->deviceCaps();
    if (graphics->system()->checkDeviceFormat(0, DEVTYPE_HAL, graphics->backBufferFormat(), 0, RTYPE_TEXTURE,
                                              FMT_V8U8) != GFX_OK ||
        caps->maxTextureBlendStages < 2 || caps->maxSimultaneousTextures < 2 ||
        !(caps->textureOpCaps & TEXOPCAPS_BUMPENVMAP))
        return;
    GfxTexture* texture = nullptr;
    if (graphics->device()->createTexture(uint32_t(w), uint32_t(h), 0, 0, FMT_V8U8, POOL_MANAGED, &texture) != GFX_OK ||
        !texture)
        return;
    GfxLockedRect locked;
    if (texture->lockRect(0, locked, nullptr, 0) != GFX_OK) {
        texture->release();
        return;
    }
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the pitch, which may be larger than the two bytes per texel times
        // the width.
        auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
        for (int x = 0; x < w; ++x) {
            // Coordinates run from -0.5 with 0 in the middle of the texture. Rings around the
            // centre, fading as exp(-5r), are added to two sets of straight waves crossing at
            // different angles.
            const double fx = double(x) / w - 0.5, fy = double(y) / h - 0.5;
            const double r = std::sqrt(fx * fx + fy * fy);
            const double a = std::exp(-5 * r);
            const double a1 = 300 * r, a2 = 150 * (fx + fy), a3 = 140 * (0.85 * fx - fy);
            // The amplitudes add up to 32 + 64 + 16 = 112, so the sum fits a signed byte. The
            // centre texel reaches exactly that, with a dv of 0.
            const int du = truncated(32 * std::cos(a2)) - truncated(-64 * a * std::cos(a1)) - truncated(-16 * std::cos(a3));
            const int dv = truncated(32 * std::sin(a2)) - truncated(-64 * a * std::sin(a1)) - truncated(-16 * std::sin(a3));
            row[x * 2] = static_cast<uint8_t>(signedByte(du));
            row[x * 2 + 1] = static_cast<uint8_t>(signedByte(dv));
        }
    }
    texture->unlockRect(0);
    filterTexture(texture, 0, FILTER_TRIANGLE);
    // Stored at the very end, so a texture whose lock failed is never taken for a usable one.
    bumpTexture_ = texture;
}

// Style 1: the current grid's normals as the bump offsets, one texel per vertex.
void ReflectiveWater::writeWaveBumps()
{
    if (!bumpTexture_ || !model)
        return;
    // With four equal entries, u and v are both shifted by bumpStrength times the sum of the two
    // offsets. Style 0 sets a rotation here instead.
    for (float& entry : bumpMatrix_)
        entry = bumpStrength;
    GfxLockedRect locked;
    if (bumpTexture_->lockRect(0, locked, nullptr, 0) != GFX_OK)
        return;
    // These normals are those computeNormals refreshed at the end of stepWaves, so this runs after
    // the stepping. A component of 0.5 is stored as 63.
    const auto vertices = model->meshPointer()->vertices();
    const int nx = resolution[0];
    for (int j = 0; j < resolution[1]; ++j) {
        auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(j) * locked.pitch;
        for (int i = 0; i < nx; ++i) {
            const MeshVertex& v = vertices[static_cast<std::size_t>(j) * nx + i];
            // A unit normal times 127 fits a signed byte.
            row[i * 2] = static_cast<uint8_t>(signedByte(truncated(v.nx * 127.0)));
            row[i * 2 + 1] = static_cast<uint8_t>(signedByte(truncated(v.nz * 127.0)));
        }
    }
    bumpTexture_->unlockRect(0);
}

// ---- animation ------------------------------------------------------------------

void ReflectiveWater::stepWaves(float dt)
{
    // After the swap the current grid holds the heights of two steps ago and the previous grid the
    // latest ones. The step overwrites the former with the new heights, so no third buffer is
    // needed.
    current_ = 1 - current_;
    Mesh* currentMesh = grids_[current_].get();
    Mesh* previousMesh = grids_[1 - current_].get();
    if (!currentMesh || !previousMesh)
        return;
    MeshVertex* c = nullptr;
    MeshVertex* p = nullptr;
    if (currentMesh->meshPointer()->lockVertexBuffer(0, c) != 0)
        return;
    if (previousMesh->meshPointer()->lockVertexBuffer(0, p) != 0) {
        // The first lock is given back before leaving, or the vertex buffer would stay locked.
        currentMesh->meshPointer()->unlockVertexBuffer();
        return;
    }
    const int nx = resolution[0], nz = resolution[1];
    // Driven points read no neighbours, so those on the far border are driven
    // too; the other points of the border stay still.
    for (int j = 1; j < nz; ++j) {
        for (int i = 1; i < nx; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * nx + i;
            // Loops start at 1, so the first drivers are at 8. Their height goes into the previous
            // grid because that is where their neighbours read it.
            if (j % WAVE_DRIVER_SPACING == 0 && i % WAVE_DRIVER_SPACING == 0) {
                // The factor varies between 0.9 and 1.1 from step to step, so the motion is not
                // strictly periodic.
                wavePhase[k] += (static_cast<float>(randomValue()) * 0.2f / 32767.0f + 0.9f) * waveSpeed[k] * dt;
                // A step adds at most about 0.21 radians (1.1 x 3 pi x 0.02), so one subtraction
                // is enough. From the first completed cycle on, the amplitude is 0.15 instead of
                // the initial 0.1.
                if (wavePhase[k] > TWO_PI) {
                    wavePhase[k] -= TWO_PI;
                    waveAmplitude[k] = 0.15f;
                }
                p[k].y = (std::sin(wavePhase[k]) + 1.0f) * 0.5f * waveAmplitude[k];
            } else if (i + 1 < nx && j + 1 < nz) {
                // Half the sum of the four neighbours minus the height two steps back is the
                // discrete wave equation. Neighbours of 0.04 and an old height of 0.03 give 0.05;
                // the next line takes off a 64th, leaving about 0.049, so that waves die down.
                c[k].y = (p[k - 1].y + p[k + 1].y + p[k - nx].y + p[k + nx].y) * 0.5f - c[k].y;
                c[k].y -= c[k].y / 64.0f;
            }
        }
    }
    previousMesh->meshPointer()->unlockVertexBuffer();
    currentMesh->meshPointer()->unlockVertexBuffer();
    // Normals are recomputed once both buffers are unlocked and the heights are final; the bump
    // texture is made from them.
    currentMesh->meshPointer()->computeNormals();
    // Drawing and writeWaveBumps go through model, so it has to follow the swap.
    model = currentMesh;
}

void ReflectiveWater::animateObject(float dt)
{
    // Also turns away NaN, which would otherwise stay in the scroll and the clocks for good.
    if (!(dt > 0))
        return;
    float perX = 0, perZ = 0;
    // scrollRates gives the factors that turn a velocity along x and z into texture scroll; the
    // vertical velocity plays no part.
    scrollRates(model, range_, perX, perZ);
    advanceScroll(scroll_, perX * velocity.x * dt, perZ * velocity.z * dt);
    if (style == 1) {
        waveClock_ += dt;
        int steps = 0;
        // A frame of 0.05 s runs two steps and carries 0.01 s over. One of 0.2 s runs the maximum
        // of four and has 0.12 s left, which is cut to 0.02 below.
        while (waveClock_ >= WAVE_STEP && steps < MAX_WAVE_STEPS) {
            waveClock_ -= WAVE_STEP;
            stepWaves(WAVE_STEP);
            ++steps;
        }
        // A long stall drops the time it could not catch up with.
        waveClock_ = std::min(waveClock_, WAVE_STEP);
        // Written once after the last step, since the intermediate grids are not drawn.
        if (steps > 0)
            writeWaveBumps();
    } else if (style == 0) {
        bumpTime += dt;
        // A rotation scaled by bumpStrength turns the direction of the offsets, so a fixed pattern
        // appears to move. At a speed of 0.05 radians per second a full turn takes about 126
        // seconds.
        const float angle = bumpTime * animationSpeed;
        bumpMatrix_[0] = bumpStrength * std::cos(angle);
        bumpMatrix_[1] = -bumpStrength * std::sin(angle);
        bumpMatrix_[2] = bumpStrength * std::sin(angle);
        bumpMatrix_[3] = bumpStrength * std::cos(angle);
    }
}

// ---- culling and contacts ---------------------------------------------------------

bool ReflectiveWater::canCollideWith(WorldObject*) { return false; }

void ReflectiveWater::cullByDistance(const Vector3& eye)
{
    WorldObject::cullByDistance(eye);
    // Set after the base call, so a key the base may have derived from the distance does not
    // survive.
    sortKey = WATER_SORT_KEY;
}

bool ReflectiveWater::collectFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                           CollisionModel* collision)
{
    // Contacts are handed the level and the rectangle but no wave heights, so floating bodies meet
    // a flat surface even with style 1.
    return collectWaterContacts(level(), waterRect, positions, normals, depths, count, collision, true,
                                CONTACT_LIST_CAPACITY);
}

// ---- drawing ----------------------------------------------------------------------

void ReflectiveWater::setBumpStage(Renderer* renderer)
{
    // Stage 0 supplies no colour of its own here: its texels shift the coordinates with which
    // stage 1 samples, so the caller has to set up stage 1 with the texture to be distorted.
    GfxDevice* device = renderer->device();
    renderer->setStageTexture(0, bumpTexture_);
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_BUMPENVMAT00, floatState(bumpMatrix_[0]));
    device->setTextureStageState(0, TSS_BUMPENVMAT01, floatState(bumpMatrix_[1]));
    device->setTextureStageState(0, TSS_BUMPENVMAT10, floatState(bumpMatrix_[2]));
    device->setTextureStageState(0, TSS_BUMPENVMAT11, floatState(bumpMatrix_[3]));
    device->setTextureStageState(0, TSS_COLOROP, TOP_BUMPENVMAP);
    device->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(0, TSS_COLORARG2, TA_CURRENT);
    // This scales coordinates that already run over textureRepeats: 10 texture repeats and 2 bump
    // repeats give 20 copies of the pattern across the water.
    device->setTransform(TS_TEXTURE0, matrixScaling(bumpRepeats[0], bumpRepeats[1], 1.0f));
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
}

// Stage states stay on the device after a draw. Without this, a texture transform, clamping or
// generated coordinates would carry over to the next object.
void ReflectiveWater::resetStages(Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    for (uint32_t stage : {0u, 1u}) {
        device->setTextureStageState(stage, TSS_ADDRESSU, TADDRESS_WRAP);
        device->setTextureStageState(stage, TSS_ADDRESSV, TADDRESS_WRAP);
        device->setTextureStageState(stage, TSS_TEXCOORDINDEX, stage);
        device->setTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        renderer->setStageTexture(stage, nullptr);
    }
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    for (uint32_t entry : {TSS_BUMPENVMAT00, TSS_BUMPENVMAT01, TSS_BUMPENVMAT10, TSS_BUMPENVMAT11})
        device->setTextureStageState(0, entry, floatState(0));
}

void ReflectiveWater::drawModel(Renderer* renderer)
{
    if (!model)
        return;
    GfxDevice* device = renderer->device();
    // Full white ambient with light 0 off keeps the water's brightness independent of the sun's
    // direction. The old ambient is read before it is replaced, and restored at the end.
    renderer->disableLight(0);
    uint32_t ambient = 0;
    device->getRenderState(RS_AMBIENT, ambient);
    renderer->setAmbientLight(0xFFFFFFFFu);

    if (bumpTexture_) {
        setBumpStage(renderer);
        // Stage 0 is taken by the bump texture, so the stream texture moves to stage 1 and shares
        // coordinate set 0. The scroll transform moves with it.
        renderer->setStageTexture(1, model->meshTextures()[0]);
        device->setTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
        device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
        device->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
        device->setTextureStageState(1, TSS_TEXCOORDINDEX, 0);
        device->setTransform(TS_TEXTURE0 + 1, scrollTransform(scroll_));
        device->setTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
        renderer->enableAlphaBlend();
        renderer->setWorldTransform(worldMatrix);
        renderer->drawMeshMaterialsOnly(model);
        renderer->disableAlphaBlend();
        resetStages(renderer);
    } else {
        device->setTransform(TS_TEXTURE0, scrollTransform(scroll_));
        device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
        // When a reflection follows, this pass leaves no depth behind; depth writing is on again
        // before the reflection covers the same triangles.
        if (reflectionTexture)
            renderer->setZWriteEnable(false);
        WorldObject::drawModel(renderer);
        device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        if (reflectionTexture)
            renderer->setZWriteEnable(true);
    }
    if (reflectionTexture)
        drawProjectedReflection(renderer);

    renderer->setAmbientLight(ambient);
    renderer->enableLight(0);
}

// Uses each point's camera-space position as texture coordinate and projects it, so the reflection
// is sampled at the place where the water appears on screen.
void ReflectiveWater::drawProjectedReflection(Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    device->setTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    // Clamped so that a coordinate just past the edge does not fetch the opposite side of the
    // reflection. In the bumped case setBumpStage then returns stage 0 to wrapping, which its
    // repeating pattern needs.
    for (uint32_t stage : {0u, 1u}) {
        device->setTextureStageState(stage, TSS_ADDRESSU, TADDRESS_CLAMP);
        device->setTextureStageState(stage, TSS_ADDRESSV, TADDRESS_CLAMP);
    }
    renderer->enableAlphaBlend();

    Matrix projection;
    device->getTransform(TS_PROJECTION, projection);
    if (bumpTexture_) {
        setBumpStage(renderer);
        const int size = scene ? std::max(1, scene->setup.reflectionSize) : 1;
        // Maps projected -1 to 1 onto the texture, a quarter of a texel in from each edge: size
        // 256 gives about 0.499, so 1 lands at 0.999. The negative y scale is there because v
        // grows downwards.
        const float s = 0.5f - 0.25f / static_cast<float>(size);
        Matrix bias = matrixScaling(s, -s, 1.0f);
        bias.m[3][0] = 0.5f;
        bias.m[3][1] = 0.5f;
        renderer->setStageTexture(1, reflectionTexture);
        device->setTextureStageState(1, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
        device->setTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED);
        device->setTransform(TS_TEXTURE0 + 1, matrixMultiply(projection, bias));
    } else {
        renderer->setStageTexture(0, reflectionTexture);
        device->setTextureStageState(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
        device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED);
        // u = 0.5 + 0.5 P11 x / (P33 z), v = 0.5 - 0.5 P22 y / (P33 z).
        Matrix t = Matrix::identity();
        // The third component is the divisor, hence the count of 3. A point on the view axis has x
        // = y = 0 and lands at (0.5, 0.5), the middle of the reflection.
        t.m[0][0] = 0.5f * projection.m[0][0];
        t.m[1][1] = -0.5f * projection.m[1][1];
        t.m[2][0] = 0.5f * projection.m[2][2];
        t.m[2][1] = 0.5f * projection.m[2][2];
        t.m[2][2] = projection.m[2][2];
        t.m[3][3] = 0;
        device->setTransform(TS_TEXTURE0, t);
    }
    // The material's alpha sets how strongly the reflection covers the surface drawn before it.
    renderer->setMaterialAmbient(1, 1, 1, reflectionOpacity);
    renderer->setMaterialDiffuse(1, 1, 1, reflectionOpacity);
    renderer->setWorldTransform(worldMatrix);
    renderer->drawMeshSubsets(model);

    device->setRenderState(RS_STENCILENABLE, 0);
    renderer->disableAlphaBlend();
    resetStages(renderer);
}

// Draws nothing, so the water does not show up when the scene is drawn mirrored.
void ReflectiveWater::drawReflected(Renderer*, const Plane&) {}

// ---- scene block --------------------------------------------------------------------

void ReflectiveWater::writeSceneBlock(std::ostream& out)
{
    // readSceneBlock reads its groups by position, so the order from DIM to SPD has to stay the
    // same in both. TYPE is not among the groups read there.
    if (!savedInScene)
        return;
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << "DIM " << width << " " << depth << "  \t";
    out << "POS " << position.x << " " << position.y << " " << position.z << "  \t";
    out << "RES " << resolution[0] << " " << resolution[1] << "  \t";
    out << "BUMP " << bumpSize[0] << " " << bumpSize[1] << " " << bumpRepeats[0] << " " << bumpRepeats[1] << "  \t";
    out << "TEX " << textureRepeats[0] << " " << textureRepeats[1] << "  \t";
    out << "VEL " << velocity.x << " " << velocity.y << " " << velocity.z << "  \t";
    out << "STY " << style << "  \t";
    out << "REFL " << reflectionOpacity << "  \t";
    out << "REFR " << bumpStrength << "  \t";
    out << "TRA " << surfaceOpacity << "  \t";
    out << "SPD " << animationSpeed << "  \t";
}

bool ReflectiveWater::readSceneBlock(std::istream& in, SceneBase* owner)
{
    // Values go straight into the members, so a failure part way leaves the earlier groups already
    // changed.
    if (!readGroup(in, width, depth) || !readGroup(in, position.x, position.y, position.z) ||
        !readGroup(in, resolution[0], resolution[1]) ||
        !readGroup(in, bumpSize[0], bumpSize[1], bumpRepeats[0], bumpRepeats[1]) ||
        !readGroup(in, textureRepeats[0], textureRepeats[1]) || !readGroup(in, velocity.x, velocity.y, velocity.z) ||
        !readGroup(in, style) || !readGroup(in, reflectionOpacity) || !readGroup(in, bumpStrength) ||
        !readGroup(in, surfaceOpacity) || !readGroup(in, animationSpeed))
        return false;
    // A grid needs two vertices along each side and must fit 16-bit indices.
    if (resolution[0] < 2 || resolution[1] < 2 ||
        static_cast<long long>(resolution[0]) * resolution[1] > MAX_GRID_VERTICES)
        return false;
    // Set before setModel, which asks the scene whether wavy reflections are wanted. A null owner
    // keeps the scene set earlier.
    if (owner)
        scene = owner;
    setModel(nullptr);
    updateTransform();
    splashEmitter = std::make_unique<ParticleEmitter>();
    splashEmitter->scene = scene;
    splashEmitter->createBillboard("watersplash.tga", renderer);
    // Sizes and damping are starting values that splash replaces when it emits; the wind of 0 is
    // not touched there.
    splashEmitter->startSizeMin = 0.15f, splashEmitter->startSizeMax = 0.2f;
    splashEmitter->endSizeMin = 0.25f, splashEmitter->endSizeMax = 0.35f;
    splashEmitter->emissionPeriod = 0;
    splashEmitter->damping = 0.05f;
    splashEmitter->wind = 0;
    return true;
}

// ---- splashes -----------------------------------------------------------------------

void ReflectiveWater::splash(const Vector3& point, const Vector3& velocity)
{
    if (!splashEmitter || point.y < level() - 1)
        return;
    ParticleEmitter& e = *splashEmitter;
    e.scene = scene;
    // Drops start at the surface itself, whatever the height of the reported point.
    e.boundCentre = Vector3(point.x, level(), point.z);
    e.emissionPeriod = 0;
    e.damping = 0;
    // Falling faster than 2 counts as an impact, scaled by the total speed up to 150. A speed of
    // 40 gives drops of speed 5 to 10 living about 0.87 to 1.2 seconds.
    if (velocity.y < -2) {
        const float s = std::min(vector3Length(velocity), 150.0f);
        e.setEmitDirection(Vector3(0, 1, 0), 10, 70);
        e.setSpeedRange(0.125f * s, 0.25f * s);
        e.setLifeRange(s / 60 + 0.2f, 0.025f * s + 0.2f);
        e.fadeFraction = 0;
        e.startSizeMin = 0.1f, e.startSizeMax = 0.15f;
        e.endSizeMin = 0.35f, e.endSizeMax = 0.4f;
        for (int i = 0; i < 4; ++i)
            e.emitParticle();
        // One sound for the whole impact, not one per drop.
        if (scene)
            scene->playSoundAt(scene->splashSoundIndex, e.boundCentre);
        return;
    }
    // Slow falls, level flight and rising bodies come here, and vertical speed no longer counts. A
    // horizontal speed of 20 gives a drop of speed 4 living one second, growing from about
    // 0.14-0.18 to 0.36-0.42; beyond 50 the spray grows no further.
    const float h = std::min(std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z), 50.0f);
    if (h <= 2)
        return;
    e.setEmitDirection(Vector3(0, 1, 0), 0, 10);
    e.setSpeedRange(0.2f * h, 0.2f * h);
    e.setLifeRange(0.05f * h, 0.05f * h);
    e.fadeFraction = 0;
    e.startSizeMin = 0.007f * h, e.startSizeMax = 0.009f * h;
    e.endSizeMin = 0.018f * h, e.endSizeMax = 0.021f * h;
    e.emitParticle();
}

} // namespace vx
