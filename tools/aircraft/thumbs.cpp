// Renders each shipped aircraft's selection thumb, <Name>Thumb.tga in its
// folder, with the program's own renderer: the model is loaded by the
// aircraft loader, placed at its start pose and drawn part by part in three-
// quarter view from ahead, then read back from a hidden window.
//
// usage: volantrix-thumbs <content folder> <model name>...

#include "../common/ImageFiles.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/files/Files.h"
#include "host/gfx/GfxDevice.h"
#include "host/math/Matrix.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"
#include "world/SceneSetup.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace {

using namespace vx;

// Keep this a whole multiple of THUMB_SIZE: readThumb averages square blocks of RENDER_SIZE /
// THUMB_SIZE pixels to smooth the edges.
constexpr int RENDER_SIZE = 256;
constexpr int THUMB_SIZE = 128;

// The back buffer averaged down by two in each direction into a picture.
vxtools::Picture readThumb(GraphicsDevice& graphics)
{
    GfxSurface* surface = graphics.backBuffer();
    const GfxSurfaceDesc& d = surface->desc();
    std::vector<uint32_t> argb(size_t(d.width) * d.height);
    GfxLockedRect locked;
    // A failed lock gives an empty picture, which renderThumb recognises by its width and reports
    // as a failure.
    if (surface->lockRect(locked, nullptr, LOCK_READONLY) != GFX_OK)
        return {};
    // Rows are stepped by the surface's pitch, which may exceed the bytes of the visible pixels.
    // The averaging then works on this copy, after the surface is unlocked.
    for (uint32_t y = 0; y < d.height; ++y)
        unpackPixels(static_cast<const uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch), d.width, d.format,
                     &argb[size_t(y) * d.width]);
    surface->unlockRect();

    vxtools::Picture p;
    p.width = p.height = THUMB_SIZE;
    p.bgra.resize(size_t(THUMB_SIZE) * THUMB_SIZE * 4);
    // With a 256-pixel back buffer this is 2, so thumb pixel x = 3 averages columns 6 and 7. The
    // same scale serves the rows, so the buffer has to be square.
    const int scale = int(d.width) / THUMB_SIZE;
    for (int y = 0; y < THUMB_SIZE; ++y)
        for (int x = 0; x < THUMB_SIZE; ++x) {
            unsigned sum[4] = {};
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const uint32_t c = argb[size_t(y * scale + dy) * d.width + size_t(x * scale + dx)];
                    // Byte k counts from the low end of the ARGB value, so blue comes first,
                    // matching the picture's BGRA order.
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (c >> (8 * k)) & 0xFF;
                }
            uint8_t* out = &p.bgra[(size_t(y) * THUMB_SIZE + x) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(sum[k] / unsigned(scale * scale));
            // The averaged alpha is dropped: the thumb is opaque, background included.
            out[3] = 255;
        }
    return p;
}

// Loads one model into a scene of its own, frames it by the shadow bounds of part 0, draws it and
// writes the thumb. Returns false if loading, reading back or writing fails.
bool renderThumb(GraphicsDevice& graphics, Renderer& renderer, const std::string& models, const std::string& name)
{
    Scene scene(0, SceneSetup());
    FlyingModel* model = scene.createFlyingModel<FlyingModel>();
    const std::string previous = currentDirectory();
    if (!model || !changeDirectory(models))
        return false;
    const int loaded = model->loadModelFile(name, &renderer, nullptr);
    // Restored before the result is checked, so a failed load can't leave the process in the
    // models folder. A relative models path is used again for the write below and for the next
    // model.
    changeDirectory(previous);
    if (loaded != 0)
        return false;
    model->addToScene(&scene);
    model->placeAt(Vector3());
    model->computeModelBounds();
    const BodyPart* main = model->getPart(0);
    const Vector3 centre = main->shadowCentre;
    // The floor keeps the eye distance, and with it the near and far planes, above zero.
    const float radius = std::max(main->shadowSize, 0.1f);

    // From ahead, to the right and a little above, the nose towards the viewer.
    const Vector3 toEye = vector3Normalize(Vector3(0.9f, 0.5f, 1.0f));
    const float fov = std::numbers::pi_v<float> / 5;
    // Dividing by the sine of the half angle would just fit the bounding sphere in view; 0.85
    // moves closer for a fuller picture. At 36 degrees a radius of 1 gives a distance of about
    // 2.75, with clip planes near 0.14 and 11.
    const float distance = radius / std::sin(fov / 2) * 0.85f;
    renderer.setViewTransform(matrixLookAtLH(centre + toEye * distance, centre, Vector3(0, 1, 0)));
    renderer.setProjectionTransform(matrixPerspectiveFovLH(fov, 1.0f, distance * 0.05f, distance * 4));
    renderer.setViewport(0, 0, 0, RENDER_SIZE, RENDER_SIZE, 0, 1);
    renderer.enableLighting();
    renderer.setAmbientLight(0xFF707070u);
    // The light travels down and away from the eye, so it falls on the sides the view shows.
    const Vector3 sun = vector3Normalize(Vector3(-0.4f, -1.0f, -0.6f));
    renderer.setDirectionalLight(0, sun.x, sun.y, sun.z, 0.9f, 0.9f, 0.85f, 1);
    renderer.enableLight(0);

    graphics.clearTargetAndDepth(0xFF9CC4E8u, 1.0f);
    renderer.beginScene();
    for (int i = 0; i < model->numParts; ++i)
        model->getPart(i)->drawModel(&renderer);
    renderer.endScene();
    renderer.setStageTexture(0, nullptr);

    // Read back only after endScene, when the drawing for this model has been submitted.
    const vxtools::Picture thumb = readThumb(graphics);
    return thumb.width > 0
        && vxtools::writeFile(models + "/" + name + "/" + name + "Thumb.tga", vxtools::encodeTga(thumb));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <content folder> <model name>...\n", argv[0]);
        return 2;
    }
    WindowConfig config;
    config.title = "thumbs";
    config.width = RENDER_SIZE;
    config.height = RENDER_SIZE;
    config.visible = false;
    // A fixed size keeps the back buffer at the dimensions readThumb scales from.
    config.resizable = false;
    std::unique_ptr<Window> window = Window::create(config);
    if (!window) {
        std::fprintf(stderr, "volantrix-thumbs: no window (set SDL_VIDEODRIVER=offscreen without a display)\n");
        return 1;
    }
    auto graphics = std::make_unique<GraphicsDevice>(window.get());
    // The device is created only if the first step succeeds.
    if (gfxFailed(graphics->initDirect3D()) || gfxFailed(graphics->createDevice(false, 0, 0, true, false))) {
        std::fprintf(stderr, "volantrix-thumbs: no graphics device\n");
        return 1;
    }
    auto renderer = std::make_unique<Renderer>(graphics.get());
    const std::string models = std::string(argv[1]) + "/models";
    int failures = 0;
    // A model that fails is counted and the rest are still rendered; one failure is enough for
    // exit code 1.
    for (int i = 2; i < argc; ++i)
        if (!renderThumb(*graphics, *renderer, models, argv[i])) {
            std::fprintf(stderr, "volantrix-thumbs: cannot render %s\n", argv[i]);
            ++failures;
        }
    // Torn down in reverse order of creation, since the renderer was given the device's pointer
    // and the device the window's. The physics library closes last; each scene has already gone
    // with its renderThumb call.
    renderer.reset();
    graphics.reset();
    window.reset();
    closePhysicsLibrary();
    return failures == 0 ? 0 : 1;
}
