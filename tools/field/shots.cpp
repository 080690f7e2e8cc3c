// Renders the pictures of the shipped flying field with the program's own
// renderer, from the landscape as the simulator loads it: the thumb and
// preview of the 3D field, and for its photographic twin the six panoramas
// (60 degrees of heading each, both resolutions) seen from the pilot's eye,
// its thumb and its preview. The sky, trees and windmill are drawn here from
// their files, as the scene shows them.
//
// usage: volantrix-fieldshots <content folder>   (run after volantrix-field)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common/ImageFiles.h"
#include "FieldDesign.h"
#include "host/math/Matrix.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/Landscape3D.h"
#include "scenery/SplatTerrainRenderer.h"
#include "shell/Globals.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"
#include "world/WorldObject.h"

namespace {

using namespace field;
using vx::Matrix;
using vxtools::Picture;

constexpr float kPi = 3.14159265358979f;
// One name serves as the folder under both landscapes/3d and landscapes/photo, the stem of the
// .scn file and the stem of both thumbs.
const char* const kName = kLandscapeName;
constexpr int kBuffer = 1024; // the back buffer: square, the largest picture rendered

// A float picture, rows top first, for resampling.
struct Image {
    int width = 0, height = 0;
    std::vector<float> rgb;
    const float* at(int x, int y) const
    {
        // Coordinates off the picture repeat its edge pixel, so the four-pixel blend in sample()
        // needs no border cases of its own. The picture must have at least one pixel.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgb[(std::size_t(y) * width + x) * 3];
    }
    // Bilinear, in pixel units with centres at +0.5.
    void sample(float x, float y, float out[3]) const
    {
        // After the shift a whole number means a pixel centre: x = 1.5 becomes 1.0 and gives pixel
        // 1 alone, x = 2.0 becomes 1.5 and mixes pixels 1 and 2 equally.
        x -= 0.5f, y -= 0.5f;
        // floor, not a plain cast, because x can go below zero here: 0.2 becomes -0.3, which must
        // give ix = -1 and fx = 0.7. A cast would give ix = 0 and a negative weight.
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const float fx = x - float(ix), fy = y - float(iy);
        const float *a = at(ix, iy), *b = at(ix + 1, iy), *c = at(ix, iy + 1), *d = at(ix + 1, iy + 1);
        for (int i = 0; i < 3; ++i)
            out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
    }
    // The mean of the pixels a target pixel covers, for shrinking.
    void area(float x0, float y0, float x1, float y1, float out[3]) const
    {
        // Whole pixels are averaged with equal weight, even those only partly covered. At a step
        // of 1.5, target row 0 takes source rows 0 and 1, and target row 1 takes rows 1 and 2. The
        // max() in the loops makes sure at least one pixel is read.
        out[0] = out[1] = out[2] = 0;
        int n = 0;
        for (int y = int(y0); y < std::max(int(y0) + 1, int(std::ceil(y1))); ++y)
            for (int x = int(x0); x < std::max(int(x0) + 1, int(std::ceil(x1))); ++x, ++n)
                for (int i = 0; i < 3; ++i)
                    out[i] += at(x, y)[i];
        for (int i = 0; i < 3; ++i)
            out[i] /= float(std::max(n, 1));
    }
};

// Calls at() once for each pixel, top row first, and expects red, green, blue with 0 to 1 as the
// full range. Values outside that range are clamped, and alpha is set opaque.
Picture toPicture(int width, int height, const std::function<void(int, int, float[3])>& at)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bgra.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float c[3];
            at(x, y, c);
            std::uint8_t* o = &p.bgra[(std::size_t(y) * width + x) * 4];
            // Red lands in byte 2 and blue in byte 0, the BGRA order Picture holds. Rounding to
            // nearest keeps 8-bit values that went through readBack() unchanged.
            for (int i = 0; i < 3; ++i)
                o[2 - i] = std::uint8_t(std::clamp(std::lround(c[i] * 255), 0L, 255L));
            o[3] = 255;
        }
    return p;
}

Picture shrink(const Image& img, int width, int height)
{
    // Each axis has its own scale, so the proportions may change: 1024 x 768 into 512 x 512 uses
    // steps of 2 and 1.5, and the 4:3 view is stored squeezed into a square.
    const float sx = float(img.width) / float(width), sy = float(img.height) / float(height);
    return toPicture(width, height, [&](int x, int y, float c[3]) {
        img.area(float(x) * sx, float(y) * sy, float(x + 1) * sx, float(y + 1) * sy, c);
    });
}

// Owns the meshes the scene pictures need besides the loaded landscape, and turns a viewpoint into
// an Image. Renderer, scene and design are borrowed and must outlive the camera. Each render()
// overwrites the same back buffer, so the returned Image is the only lasting copy of a frame.
class FieldCamera {
public:
    FieldCamera(vx::Renderer* renderer, vx::Scene* scene, const FieldDesign& design)
        : renderer_(renderer), scene_(scene), design_(design)
    {
        // The mesh names carry no path; main() makes the 3D field's folder the current one before
        // it builds the camera.
        vx::loadMeshFile(tree_, renderer, "tree.x");
        vx::loadMeshFile(tower_, renderer, "mill.x");
        vx::loadMeshFile(rotor_, renderer, "mill2.x");
        buildDome();
        buildLake();
    }

    // One frame into the back buffer's top-left width x height pixels, read back as floats.
    Image render(const Vector3& eye, const Vector3& at, const Vector3& up, float fovY, int width, int height)
    {
        vx::GraphicsDevice* graphics = renderer_->graphicsDevice();
        vx::GfxDevice* device = renderer_->device();
        // Width and height may not exceed the back buffer, since readBack() takes the same
        // top-left rectangle from it.
        renderer_->setViewport(0, 0, 0, uint32_t(width), uint32_t(height), 0, 1);
        graphics->clearTargetAndDepth(scene_->clearColour, 1);
        renderer_->beginScene();
        renderer_->setProjectionTransform(vx::matrixPerspectiveFovLH(fovY, float(width) / float(height), 0.3f, 6000));
        renderer_->setViewTransform(vx::matrixLookAtLH(eye, at, up));
        renderer_->updateFrustumWithFarPlane(6000);

        // Sky: centred on the eye, behind everything.
        renderer_->disableLighting();
        renderer_->disableFog();
        // With depth writes off the dome leaves no trace in the depth buffer, so land farther away
        // than the dome's radius still draws over it.
        renderer_->setZWriteEnable(false);
        renderer_->setWorldTransform(vx::matrixTranslation(eye.x, eye.y, eye.z));
        renderer_->drawMesh(dome_.get());
        renderer_->setZWriteEnable(true);

        renderer_->setFogColour(scene_->fogColour);
        renderer_->setFogRange(scene_->fogStart, scene_->fogEnd);
        renderer_->enableFog();
        vx::SplatTerrainRenderer* terrain = scene_->splatRenderer.get();
        // The culling depends on the eye, so it is redone for each frame before the patches are
        // drawn.
        for (vx::SplatPatch* p : terrain->patches)
            p->cullByDistance(eye);
        // The last argument is the view direction at its full length: 1 for the panorama faces,
        // about 729 for the aerial view.
        terrain->drawSplatPatches(terrain->patches.data(), int(terrain->patches.size()), renderer_, eye, at - eye);

        const Vector3 sun = design_.sunDirection();
        renderer_->setAmbientLight(scene_->ambientColour);
        renderer_->setDirectionalLight(0, -sun.x, -sun.y, -sun.z, 1.0f, 0.96f, 0.88f, 1);
        renderer_->enableLight(0);
        // Lighting was switched off for the sky and comes back only here, after the terrain call;
        // the objects, windmill and trees that follow are drawn with it on.
        renderer_->enableLighting();
        for (vx::WorldObject* o : scene_->objects)
            if (o->objectType == vx::STANDARD)
                o->drawModel(renderer_);

        const Vector3 hub = design_.windmillHub();
        // Factors apply left to right: turn about the upright axis first, then move to the hub. In
        // the other order the windmill would swing around the world origin.
        const Matrix place = vx::matrixMultiply(vx::matrixRotationY(0.6f), vx::matrixTranslation(hub.x, hub.y, hub.z));
        renderer_->setWorldTransform(place);
        renderer_->drawMesh(tower_.get());
        // The rotor turns 0.4 radians about its own Z axis before it gets the tower's placement,
        // so it stays on the hub and faces the way the tower does.
        renderer_->setWorldTransform(vx::matrixMultiply(vx::matrixRotationZ(0.4f), place));
        renderer_->drawMesh(rotor_.get());

        // Trees turn to the eye about their upright axis.
        device->setRenderState(vx::RS_ALPHATESTENABLE, 1);
        device->setRenderState(vx::RS_ALPHAREF, 128);
        device->setRenderState(vx::RS_ALPHAFUNC, vx::CMP_GREATEREQUAL);
        renderer_->setCullMode(vx::CULL_NONE);
        for (const Tree& t : design_.trees()) {
            // The tree mesh counts as 10 units high: a tree of height 15 gets scale 1.5.
            const float s = t.height / 10;
            // The angle turns the mesh's +Z axis to point away from the eye. A tree straight along
            // +X from the eye gets atan2(10, 0), a quarter turn. Height is left out, so trees stay
            // upright even from the air.
            const float facing = std::atan2(t.x - eye.x, t.z - eye.z);
            renderer_->setWorldTransform(vx::matrixMultiply(
                vx::matrixMultiply(vx::matrixScaling(s, s, s), vx::matrixRotationY(facing)),
                vx::matrixTranslation(t.x, design_.height(t.x, t.z) - 0.2f, t.z)));
            renderer_->drawMesh(tree_.get());
        }
        // These states outlast the frame; left as they were, they would carry over to the lake and
        // to the next picture's sky and terrain.
        renderer_->setCullMode(vx::CULL_CCW);
        device->setRenderState(vx::RS_ALPHATESTENABLE, 0);

        // The lake's vertices are already in world coordinates. It comes last because it is
        // translucent and must blend over what is already drawn behind it.
        renderer_->setWorldTransform(Matrix::identity());
        renderer_->drawMeshWithOpacity(lake_.get(), 0.85f);
        renderer_->disableFog();
        renderer_->endScene();
        return readBack(graphics, width, height);
    }

private:
    // Copies the frame out of the back buffer without presenting it. If the buffer cannot be
    // locked, the result has the requested size but is all black, and the caller gets no other
    // sign of it.
    static Image readBack(vx::GraphicsDevice* graphics, int width, int height)
    {
        Image img;
        img.width = width;
        img.height = height;
        img.rgb.resize(std::size_t(width) * height * 3);
        vx::GfxSurface* bb = graphics->backBuffer();
        const vx::GfxSurfaceDesc& d = bb->desc();
        vx::GfxLockedRect locked;
        if (vx::gfxFailed(bb->lockRect(locked, nullptr, vx::LOCK_READONLY)))
            return img;
        std::vector<uint32_t> row(d.width);
        for (int y = 0; y < height; ++y) {
            // Rows are found by the surface's pitch, which may be larger than the pixels need. A
            // full buffer row is unpacked even for a narrower picture, hence a row buffer of
            // d.width.
            vx::unpackPixels(static_cast<const uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch), d.width,
                             d.format, row.data());
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < 3; ++i)
                    img.rgb[(std::size_t(y) * width + x) * 3 + i] = float((row[x] >> (16 - 8 * i)) & 0xFF) / 255;
        }
        bb->unlockRect();
        return img;
    }

    // The dome the scene file describes (12 rings, 33 segments), with its own texture mapping.
    void buildDome()
    {
        constexpr int rings = 12, segments = 33;
        // Vertex 0 is the top of the dome, mapped to the middle of the texture; the rings follow
        // it, so ring i starts at index (i - 1) * segments + 1.
        std::vector<vx::MeshVertex> v{{0, kDomeHeight, 0, 0, -1, 0, 0.5f, 0.5f}};
        for (int i = 1; i <= rings; ++i) {
            // Ring angles run from 7.5 degrees off the zenith to 90, where the last ring lies
            // level with the dome's centre.
            const float theta = float(i) * kPi / 2 / rings;
            const float r = kDomeRadius * std::sin(theta), y = kDomeHeight * std::cos(theta);
            const float f = domeTextureRadius(theta);
            for (int j = 1; j <= segments; ++j) {
                // The circle is divided into 32 steps but gets 33 vertices, so vertex 33 falls on
                // vertex 1 and closes the ring.
                const float phi = float(j) * 2 * kPi / float(segments - 1);
                v.push_back({r * std::cos(phi), y, r * std::sin(phi), 0, -1, 0, 0.5f - f * std::cos(phi),
                             0.5f - f * std::sin(phi)});
            }
        }
        std::vector<uint16_t> idx;
        // A fan from the top vertex to the first ring.
        for (int k = 0; k < segments - 1; ++k)
            idx.insert(idx.end(), {0, uint16_t(k + 1), uint16_t(k + 2)});
        for (int b = 0; b < rings - 1; ++b)
            for (int k = 0; k < segments - 1; ++k) {
                // a and c are neighbours on the upper ring, and adding segments gives the vertices
                // below them. For b = 0, k = 0 the triangles are 1, 34, 2 and 2, 34, 35.
                const int a = b * segments + 1 + k, c = b * segments + 1 + (k + 1) % segments;
                idx.insert(idx.end(), {uint16_t(a), uint16_t(a + segments), uint16_t(c), uint16_t(c),
                                       uint16_t(a + segments), uint16_t(c + segments)});
            }
        vx::MeshMaterial m;
        m.material.diffuse = m.material.ambient = {1, 1, 1, 1};
        m.textureFileName = "dome.bmp";
        vx::createMeshFromArrays(dome_, renderer_, v.data(), idx.data(), int(v.size()), int(idx.size()), &m, 1);
    }

    void buildLake()
    {
        const Vector3 c = design_.lakeCentre();
        // The square reaches 10 units past the lake's radius on each side; where the ground is
        // higher than the water it hides the surplus.
        const float r = design_.lakeRadius() + 10;
        const vx::MeshVertex v[4] = {{c.x - r, c.y, c.z - r, 0, 1, 0, 0, 0}, {c.x - r, c.y, c.z + r, 0, 1, 0, 0, 1},
                                     {c.x + r, c.y, c.z + r, 0, 1, 0, 1, 1}, {c.x + r, c.y, c.z - r, 0, 1, 0, 1, 0}};
        // Both triangles run clockwise seen from above, so the surface survives the CULL_CCW mode
        // restored before it is drawn.
        const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        vx::MeshMaterial m;
        m.material.diffuse = m.material.ambient = {0.42f, 0.53f, 0.62f, 1};
        vx::createMeshFromArrays(lake_, renderer_, v, idx, 4, 6, &m, 1);
    }

    vx::Renderer* renderer_;
    vx::Scene* scene_;
    const FieldDesign& design_;
    std::unique_ptr<vx::Mesh> tree_, tower_, rotor_, dome_, lake_;
};

// The flag alone picks the format; the file name's ending is not looked at. Callers put save()
// ahead of "&& ok", so one failed file doesn't stop the later ones from being written.
bool save(const std::string& file, const Picture& p, bool bitmap)
{
    const bool ok = vxtools::writeFile(file, bitmap ? vxtools::encodeBmp(p) : vxtools::encodeTga(p));
    if (!ok)
        std::fprintf(stderr, "volantrix-fieldshots: cannot write %s\n", file.c_str());
    return ok;
}

// Equal-angle panoramas: photograph k covers headings 60 (k - 1) to 60 k
// degrees of the pilot's frame (0 along the first start's direction) and
// elevations from kPhotoHorizon x kPhotoVertical above the horizon to the rest below it.
bool writePanoramas(FieldCamera& camera, const FieldDesign& design, const std::string& dir)
{
    const Vector3 eye = design.pilotEye();
    struct Face {
        Vector3 forward, up, right;
        Image image;
    };
    // right must be up x forward, the sideways axis of the left-handed view matrix, or a face
    // would be read mirrored. The faces looking straight up and down need a level up vector,
    // because one parallel to the view gives no valid matrix.
    Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}},
                     {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {}},
                     {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {}}};
    for (Face& f : faces)
        f.image = camera.render(eye, eye + f.forward, f.up, kPi / 2, kBuffer, kBuffer);

    auto look = [&](float heading, float elevation, float c[3]) {
        // Heading 0 points along +Z and a quarter turn along +X, with elevation positive upwards;
        // d has length 1.
        const Vector3 d{std::sin(heading) * std::cos(elevation), std::sin(elevation), std::cos(heading) * std::cos(elevation)};
        const Face* best = &faces[0];
        // Lower than any dot product of unit vectors, so the first face is accepted. The winner's
        // is at least 0.577, which keeps the divisions below away from zero.
        float most = -2;
        for (const Face& f : faces) {
            const float z = d.x * f.forward.x + d.y * f.forward.y + d.z * f.forward.z;
            if (z > most)
                most = z, best = &f;
        }
        const float x = (d.x * best->right.x + d.y * best->right.y + d.z * best->right.z) / most;
        const float y = (d.x * best->up.x + d.y * best->up.y + d.z * best->up.z) / most;
        // x and y run from -1 to 1 across the face; y is flipped because rows count downwards.
        // Heading 30 degrees on the horizon meets the +Z face at x = 0.577, y = 0, which is pixel
        // position 807.6, 512.
        best->image.sample((x + 1) / 2 * kBuffer, (1 - y) / 2 * kBuffer, c);
    };
    const float top = kPhotoHorizon * kPhotoVertical * kPi / 180, span = kPhotoVertical * kPi / 180;
    bool ok = true;
    for (int k = 1; k <= 6; ++k) {
        // The large picture of photograph 3 is 3.bmp and the small one L3.bmp. Both are sampled
        // from the cube faces; the small one is not a reduction of the large.
        for (const auto& [prefix, size] : {std::pair{std::string(), 1024}, std::pair{std::string("L"), 512}}) {
            const Picture p = toPicture(size, size, [&](int x, int y, float c[3]) {
                // Sampling at pixel centres lets neighbouring photographs join without a doubled
                // column: at 1024 pixels the first ends at 59.97 degrees and the second starts at
                // 60.03.
                const float heading = design.pilotHeading() + (float(k - 1) + (float(x) + 0.5f) / float(size)) * kPi / 3;
                look(heading, top - (float(y) + 0.5f) / float(size) * span, c);
            });
            ok = save(dir + "/" + prefix + std::to_string(k) + ".bmp", p, true) && ok;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    // Made absolute because the current folder changes below, and the output paths built from it
    // must still hold then.
    const std::filesystem::path content = std::filesystem::absolute(argv[1]);
    const std::string field3d = (content / "landscapes/3d" / kName).string();
    const std::string photo = (content / "landscapes/photo" / kName).string();

    vx::WindowConfig config;
    config.title = "field pictures";
    // The window stays hidden and is there to give the device a back buffer large enough for the
    // biggest frame.
    config.width = kBuffer;
    config.height = kBuffer;
    config.visible = false;
    config.resizable = false;
    std::unique_ptr<vx::Window> window = vx::Window::create(config);
    if (!window) {
        std::fprintf(stderr, "volantrix-fieldshots: no window\n");
        return 1;
    }
    auto graphics = std::make_unique<vx::GraphicsDevice>(window.get());
    if (vx::gfxFailed(graphics->initDirect3D()) || vx::gfxFailed(graphics->createDevice(false, 0, 0, true, false))) {
        std::fprintf(stderr, "volantrix-fieldshots: no graphics device\n");
        return 1;
    }
    auto renderer = std::make_unique<vx::Renderer>(graphics.get());
    // These globals only borrow the objects; they are cleared at the end, before the owners go out
    // of scope.
    vx::graphicsDevice = graphics.get();
    vx::renderer = renderer.get();
    if (!vx::initPhysicsLibrary()) {
        std::fprintf(stderr, "volantrix-fieldshots: no physics library\n");
        return 1;
    }

    // The inner block makes camera, design and scene end before the physics library is closed and
    // while renderer and device still exist.
    int result = 0;
    {
        std::filesystem::current_path(field3d);
        vx::SceneSetup setup;
        setup.terrainDetail = 1;
        setup.terrainBumpmapping = 1;
        setup.terrainObjects = 1;
        setup.terrainExtent = 1;
        std::unique_ptr<vx::Scene> scene = vx::loadLandscape3D(std::string(kName) + ".scn", setup, nullptr);
        // render() uses the splat renderer without checking it, so a scene that lacks one, or has
        // no patches, stops here.
        if (!scene || !scene->splatRenderer || scene->splatRenderer->patches.empty()) {
            std::fprintf(stderr, "volantrix-fieldshots: the field does not load\n");
            result = 1;
        } else {
            const FieldDesign design;
            FieldCamera camera(renderer.get(), scene.get(), design);
            // From the south-west over the lake, looking at the strip with the ridge behind.
            const Vector3 high{-380, 170, -520}, centre{0, 5, 80};
            // 0.75 radians is the vertical angle, so both frames show the same height and the
            // square one loses the sides of the 4:3 one.
            const Image aerial = camera.render(high, centre, {0, 1, 0}, 0.75f, kBuffer, kBuffer * 3 / 4);
            const Image square = camera.render(high, centre, {0, 1, 0}, 0.75f, kBuffer, kBuffer);
            bool ok = save(field3d + "/" + kName + "Thumb.tga", shrink(square, 128, 128), false);
            ok = save(field3d + "/preview.bmp", shrink(aerial, 512, 512), true) && ok;

            const Vector3 eye = design.pilotEye();
            const float h = design.pilotHeading();
            // The level part has length 1, so 0.12 tilts the view about 6.8 degrees upwards.
            const Vector3 ahead = eye + Vector3{std::sin(h), 0.12f, std::cos(h)};
            // The photographic landscape's own view across the screen, at 4:3 and square.
            const float across = std::tan(kPhotoFieldOfView * kPi / 360);
            // render() wants the vertical angle, so the half-width is scaled by height over width.
            // With 90 degrees across, across would be 1 and the vertical angle 2 * atan(0.75),
            // about 73.7 degrees.
            const Image pilot = camera.render(eye, ahead, {0, 1, 0}, 2 * std::atan(across * 0.75f), kBuffer, kBuffer * 3 / 4);
            const Image pilotSquare = camera.render(eye, ahead, {0, 1, 0}, 2 * std::atan(across), kBuffer, kBuffer);
            ok = save(photo + "/" + kName + "Thumb.tga", shrink(pilotSquare, 128, 128), false) && ok;
            ok = save(photo + "/preview.bmp", shrink(pilot, 512, 512), true) && ok;
            ok = writePanoramas(camera, design, photo) && ok;
            result = ok ? 0 : 1;
        }
        std::filesystem::current_path(content);
    }
    vx::closePhysicsLibrary();
    vx::renderer = nullptr;
    vx::graphicsDevice = nullptr;
    return result;
}
