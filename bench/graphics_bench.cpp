// Frame costs of the device layer at 1024 x 768 on whatever GL driver is
// present (llvmpipe when headless): an empty frame, and 1000 state changes
// with a draw of a small mesh each. Reported per frame, in microseconds.

#include "../tests/support/HiddenGraphics.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace vx;

namespace {

// The renderer is destroyed first, then the graphics device, then the window, because members go
// in reverse order of declaration. Keep this order when adding a member.
struct Setup {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> renderer;

    // A false return makes both benchmarks skip with an error before their timed loops.
    bool open()
    {
        return test::openTestGraphics("graphics bench", 1024, 768, true, window, graphics, renderer);
    }
};

// A unit cube: 24 vertices, 36 indices.
void fillCube(GfxMeshVertex* v, uint16_t* idx)
{
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const float* nn = n[f];
        // Two axes across the face.
        const float ax[3] = {nn[1] != 0 ? 1.0f : nn[2] != 0 ? 1.0f : 0.0f, 0, nn[0] != 0 ? 1.0f : 0.0f};
        // ax and ay are unit axes at right angles to the normal: normal (0, 0, -1) gives x and y,
        // (1, 0, 0) gives z and y, (0, 1, 0) gives x and z.
        const float ay[3] = {0, nn[1] == 0 ? 1.0f : 0.0f, nn[1] != 0 ? 1.0f : 0.0f};
        for (int k = 0; k < 4; ++k) {
            // Corners run around the face, k = 0 to 3: (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5),
            // (-0.5, -0.5). Texture coordinates follow as (0, 0), (1, 0), (1, 1), (0, 1).
            const float sx = (k == 1 || k == 2) ? 0.5f : -0.5f, sy = k < 2 ? 0.5f : -0.5f;
            GfxMeshVertex& p = v[f * 4 + k];
            p = {nn[0] * 0.5f + ax[0] * sx + ay[0] * sy, nn[1] * 0.5f + ax[1] * sx + ay[1] * sy,
                 nn[2] * 0.5f + ax[2] * sx + ay[2] * sy, nn[0], nn[1], nn[2], sx + 0.5f, 0.5f - sy};
        }
        const uint16_t b = uint16_t(f * 4);
        // Two triangles share the diagonal from b to b + 2. The last face has b = 20, so the
        // highest index is 23.
        const uint16_t face[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(idx + f * 6, face, sizeof face);
    }
}

void BM_PresentEmptyFrame(benchmark::State& state)
{
    Setup s;
    if (!s.open()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        // The same clear opens each frame of the draw benchmark, so the difference between the two
        // times is mostly the cost of its draws.
        s.graphics->clearTargetAndDepth(0xFF204060u, 1.0f);
        s.graphics->present();
    }
}
BENCHMARK(BM_PresentEmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_ThousandStateChangesAndDraws(benchmark::State& state)
{
    Setup s;
    if (!s.open()) {
        state.SkipWithError("no display");
        return;
    }
    GfxDevice* device = s.graphics->device();
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    device->createVertexBuffer(24 * sizeof(GfxMeshVertex), USAGE_WRITEONLY, FVF_MESHVERTEX, POOL_MANAGED, &vb);
    device->createIndexBuffer(36 * 2, USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED, &ib);
    uint8_t* vdata = nullptr;
    uint8_t* idata = nullptr;
    vb->lock(0, 0, &vdata, 0);
    ib->lock(0, 0, &idata, 0);
    // The cube is built in local arrays and copied over in one go, so the write-only buffers are
    // never read.
    GfxMeshVertex vertices[24];
    uint16_t indices[36];
    fillCube(vertices, indices);
    std::memcpy(vdata, vertices, sizeof vertices);
    std::memcpy(idata, indices, sizeof indices);
    vb->unlock();
    ib->unlock();
    GfxTexture* texture = nullptr;
    device->createTexture(64, 64, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture);
    Renderer& r = *s.renderer;
    r.setViewTransform(matrixLookAtLH({0, 5, -30}, {0, 0, 0}, {0, 1, 0}));
    r.setFogRange(10, 60);
    r.setFogColour(0xFF8090A0u);
    // Bound once outside the loop, so the timing covers state changes and draws but no buffer
    // switches.
    device->setStreamSource(0, vb, sizeof(GfxMeshVertex));
    device->setIndices(ib, 0);
    for (auto _ : state) {
        s.graphics->clearTargetAndDepth(0xFF204060u, 1.0f);
        r.beginScene();
        for (int i = 0; i < 1000; ++i) {
            // Spreads the cubes over a 40 by 25 grid, x from -20 to 19 and y from -12 to 12. The
            // integer division i / 1000 keeps z at 0.
            r.setWorldTransform(matrixTranslation(float(i % 40) - 20, float(i / 40 % 25) - 12, float(i / 1000)));
            r.setMaterialDiffuse(float(i & 1), 0.5f, 1, 1);
            r.setStageTexture(0, i % 3 ? texture : nullptr);
            // Fog flips on every draw, while blending is on for one draw in five and the texture
            // is off for one in three.
            i % 2 ? r.enableFog() : r.disableFog();
            i % 5 ? r.disableAlphaBlend() : r.enableAlphaBlend();
            device->drawIndexedPrimitive(PT_TRIANGLELIST, 0, 24, 0, 12);
        }
        r.endScene();
        s.graphics->present();
    }
    // Unbinds everything before the releases, which must come before Setup destroys the device on
    // return.
    device->setStreamSource(0, nullptr, 0);
    device->setIndices(nullptr, 0);
    r.setStageTexture(0, nullptr);
    texture->release();
    vb->release();
    ib->release();
}
BENCHMARK(BM_ThousandStateChangesAndDraws)->Unit(benchmark::kMicrosecond);

} // namespace
