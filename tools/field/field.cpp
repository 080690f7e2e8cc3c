// Writes the shipped flying field: the three-dimensional landscape
// landscapes/3d/Ridgefield (scene file, terrain patches, splat layers, base,
// detail, shadow and bump maps, sky pictures, buildings, trees, windmill and
// ambient sounds) and the scene file, collision ground and bump map of its
// photographic twin landscapes/photo/Ridgefield. Its pictures (thumbs,
// previews, panoramas) are rendered afterwards by volantrix-fieldshots.
//
// usage: volantrix-field <content folder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/ImageFiles.h"
#include "../common/WaveFiles.h"
#include "FieldDesign.h"
#include "MeshParts.h"
#include "host/xfile/XFile.h"

namespace {

using namespace field;
using vxtools::Picture;

constexpr float kPi = 3.14159265358979f;
const char* const kName = kLandscapeName;

// Counts failed writes over the whole run, so one bad file does not stop the others; main turns it
// into the exit code. check() is called outside the row callbacks, on the main thread, so a plain
// int is enough.
int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "volantrix-field: cannot write %s\n", what.c_str());
        ++failures;
    }
}

// Rounds and then clamps, so painters may overshoot: 0.5 gives 128, and a sky glow of 1.2 gives
// 306, stored as 255 instead of wrapping round.
std::uint8_t byte(float v) { return std::uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

// Alpha defaults to 1, so painters of opaque pictures give three values. Components may leave 0 to
// 1, because byte() clamps them when they are stored.
struct Pixel {
    float r = 0, g = 0, b = 0, a = 1;
};

// Rows are shared out between a few threads; every row depends on its position only.
void parallelRows(int height, const std::function<void(int y)>& row)
{
    // hardware_concurrency() may return 0 when it cannot tell; the lower bound of 1 keeps the rows
    // from being skipped altogether.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Rows are interleaved, not split into blocks: with four threads, thread 1 takes rows
            // 1, 5, 9 and so on, which evens out costly regions. `t` is captured by value because
            // the loop variable changes while threads start.
            for (int y = int(t); y < height; y += int(threads))
                row(y);
        });
    for (std::thread& t : pool)
        t.join();
}

Picture paint(int width, int height, const std::function<Pixel(int x, int y)>& at)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bgra.resize(std::size_t(width) * height * 4);
    // `at` runs on several threads at once, so it must not change shared state. The buffer is
    // sized beforehand and each row writes its own bytes, so no lock is needed.
    parallelRows(height, [&](int y) {
        for (int x = 0; x < width; ++x) {
            const Pixel c = at(x, y);
            std::uint8_t* o = &p.bgra[(std::size_t(y) * width + x) * 4];
            o[0] = byte(c.b), o[1] = byte(c.g), o[2] = byte(c.r), o[3] = byte(c.a);
        }
    });
    return p;
}

void writeTga(const std::string& file, const Picture& p) { check(vxtools::writeFile(file, vxtools::encodeTga(p)), file); }
void writeBmp(const std::string& file, const Picture& p) { check(vxtools::writeFile(file, vxtools::encodeBmp(p)), file); }

// Terrain texture space: u across x, v across z, texel centres.
float texelX(int column, int width) { return -kHalfSize + (float(column) + 0.5f) / float(width) * kSize; }
// Row 0 lies at the south edge and column 0 at the west. For 512 rows the first centre is at -1000
// + 0.5 / 512 * 2000, about -998.05 m. This matches the texture coordinates terrainMesh() writes,
// so the two must change together.
float texelZ(int row, int height) { return -kHalfSize + (float(row) + 0.5f) / float(height) * kSize; }

// Tileable noise over a square texture of `size` texels with `cells` lattice cells.
float tileNoise(int x, int y, int size, int cells, std::uint32_t seed)
{
    return periodicNoise(float(x) / float(size) * float(cells), float(y) / float(size) * float(cells), cells, seed);
}

float tileFbm(int x, int y, int size, int cells, int octaves, std::uint32_t seed)
{
    // Each octave doubles the lattice cells, halves the weight and takes another seed so the
    // patterns do not line up. Dividing by the summed weights (1 + 0.5 + 0.25 = 1.75 for three
    // octaves) keeps the result in the range of a single noise. Doubling a whole cell count keeps
    // it whole, so the sum still tiles.
    float sum = 0, a = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += a * tileNoise(x, y, size, cells << o, seed + std::uint32_t(o) * 31u);
        total += a;
        a *= 0.5f;
    }
    return sum / total;
}

// ---- terrain ----

Vector3 gridNormal(const FieldDesign& f, int i, int k)
{
    // Indices wrap at the edges, -1 to 127 and 129 to 1, so normals agree across the seam where
    // the terrain repeats. Neighbouring patches also compute the same normal for a shared vertex,
    // which hides the joint between them.
    auto h = [&](int a, int b) { return f.gridHeight((a + kCells) % kCells, (b + kCells) % kCells); };
    // Central differences over two cells: ground rising 1 m per cell to the east gives (-2, 31.25,
    // 0), leaning west, before it is scaled to unit length.
    Vector3 n{h(i - 1, k) - h(i + 1, k), 2 * kCellSize, h(i, k - 1) - h(i, k + 1)};
    return n / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Cells [i0, i0 + cellsX) x [k0, k0 + cellsZ) of the grid as a mesh in world
// coordinates, its texture coordinates those of the whole terrain.
vx::MeshData terrainMesh(const FieldDesign& f, int i0, int k0, int cellsX, int cellsZ,
                         const std::function<Vector3(Vector3)>& place = {})
{
    // Serves both the 16 x 16 cell patches (289 vertices) and the whole grid (129 x 129 = 16641
    // vertices). Indices are cast to 16 bits without a check, so a finer grid must still stay
    // below 65536 vertices per mesh.
    vx::MeshData m;
    vx::XMaterial white;
    white.material.diffuse = {1, 1, 1, 1};
    white.material.ambient = {1, 1, 1, 1};
    white.material.emissive = {0, 0, 0, 1};
    white.material.specular = {0, 0, 0, 1};
    m.materials.push_back(white);
    for (int i = i0; i <= i0 + cellsX; ++i) {
        for (int k = k0; k <= k0 + cellsZ; ++k) {
            Vector3 p{-kHalfSize + float(i) * kCellSize, f.gridHeight(i, k), -kHalfSize + float(k) * kCellSize};
            Vector3 n = gridNormal(f, i, k);
            const float u = float(i) / float(kCells), v = float(k) / float(kCells);
            if (place) {
                // `place` may shift as well as turn. A normal is a direction, so the image of the
                // origin is subtracted to cancel the shift and leave the rotation alone.
                const Vector3 origin = place({0, 0, 0});
                p = place(p);
                n = place(n) - origin;
            }
            m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
        }
    }
    // Vertices were appended with z running fastest, so grid point (i, k) of this mesh is at i *
    // row + k.
    const int row = cellsZ + 1;
    for (int i = 0; i < cellsX; ++i) {
        for (int k = 0; k < cellsZ; ++k) {
            // Clockwise from above: along z, then across to the next x.
            const int a = i * row + k, b = a + 1, c = a + row + 1, d = a + row;
            // In the first cell of a patch row is 17, so a, b, c, d are 0, 1, 18, 17 and the
            // triangles are 0-1-18 and 0-18-17.
            for (int n : {a, b, c, a, c, d})
                m.indices.push_back(std::uint16_t(n));
            // One attribute per triangle, and two triangles per cell; both use material 0.
            m.attributes.push_back(0);
            m.attributes.push_back(0);
        }
    }
    return m;
}

std::string patchName(int px, int pz)
{
    char name[32];
    // One digit per index is unambiguous while there are at most ten patches a side; beyond that,
    // (1, 11) and (11, 1) would share a name. The scene file takes its patch names from here too,
    // so the two cannot drift apart.
    std::snprintf(name, sizeof name, "patch%d%d.x", px, pz);
    return name;
}

void writeTerrain(const FieldDesign& f, const std::string& dir)
{
    // writeXFile() reports success as 0, hence the comparison. Vertices are already in world
    // coordinates, so the scene places every patch at the origin.
    for (int px = 0; px < kPatches; ++px)
        for (int pz = 0; pz < kPatches; ++pz)
            check(vx::writeXFile(dir + "/terrain/" + patchName(px, pz),
                                 terrainMesh(f, px * kPatchCells, pz * kPatchCells, kPatchCells, kPatchCells)) == 0,
                  patchName(px, pz));

    // Shadow and lighting are sampled once per shadow texel and shared by the base textures.
    constexpr int kShadow = 512;
    // Casting shadow rays is worth doing once per texel; the finer base texture interpolates this
    // table instead of casting again.
    std::vector<float> shadow(std::size_t(kShadow) * kShadow);
    parallelRows(kShadow, [&](int y) {
        for (int x = 0; x < kShadow; ++x)
            shadow[std::size_t(y) * kShadow + x] = f.shadow(texelX(x, kShadow), texelZ(y, kShadow));
    });
    auto shadowAt = [&](float x, float z) {
        // The half texel is taken off because samples sit at texel centres: x = -998.05 maps to 0.
        // Points beyond the outermost centres are clamped to the edge sample.
        const float gx = std::clamp((x + kHalfSize) / kSize * kShadow - 0.5f, 0.0f, float(kShadow - 1));
        const float gz = std::clamp((z + kHalfSize) / kSize * kShadow - 0.5f, 0.0f, float(kShadow - 1));
        // Stops one short of the last texel so that i + 1 and k + 1 stay inside the table. At gx =
        // 511 this gives i = 510 and fx = 1, which still returns the last sample.
        const int i = std::min(int(gx), kShadow - 2), k = std::min(int(gz), kShadow - 2);
        const float fx = gx - float(i), fz = gz - float(k);
        auto s = [&](int a, int b) { return shadow[std::size_t(b) * kShadow + a]; };
        return (s(i, k) * (1 - fx) + s(i + 1, k) * fx) * (1 - fz) + (s(i, k + 1) * (1 - fx) + s(i + 1, k + 1) * fx) * fz;
    };
    // Full shadow takes away 55 percent of the light. The shadow map stores it as the alpha of
    // black and the combined base texture multiplies by 1 - 0.55 * s, so both must use the same
    // constant to look equally dark.
    constexpr float kShadowDepth = 0.55f;
    writeTga(dir + "/terrain/shadowmap.tga", paint(kShadow, kShadow, [&](int x, int y) {
                 const float s = shadow[std::size_t(y) * kShadow + x];
                 // Lit texels stay white and clear: the terrain's shadow mesh covers only the rest.
                 return s < 0.02f ? Pixel{1, 1, 1, 0} : Pixel{0, 0, 0, kShadowDepth * s};
             }));

    constexpr int kBase = 1024;
    // Paints one base texel as ground colour times baked light. The two pictures below differ only
    // in whether the cast shadow is multiplied in.
    auto base = [&](int x, int y, bool withShadow) {
        const float wx = texelX(x, kBase), wz = texelZ(y, kBase);
        const Colour c = f.groundColour(wx, wz);
        float light = f.shade(wx, wz);
        if (withShadow)
            light *= 1 - kShadowDepth * shadowAt(wx, wz);
        return Pixel{c.r * light, c.g * light, c.b * light};
    };
    writeBmp(dir + "/splats/basetex.bmp", paint(kBase, kBase, [&](int x, int y) { return base(x, y, false); }));
    writeBmp(dir + "/splats/basetex_combined.bmp", paint(kBase, kBase, [&](int x, int y) { return base(x, y, true); }));

    // Layer masks: alpha is the cover, the grey is the baked light that the
    // unlit layer pass multiplies its tiled colour by.
    constexpr int kMask = 512;
    // Cover and light are worked out once per texel and kept, since the loop below paints five
    // masks from the same values.
    std::vector<std::array<float, LAYER_COUNT>> cover(std::size_t(kMask) * kMask);
    std::vector<float> light(std::size_t(kMask) * kMask);
    parallelRows(kMask, [&](int y) {
        for (int x = 0; x < kMask; ++x) {
            const float wx = texelX(x, kMask), wz = texelZ(y, kMask);
            cover[std::size_t(y) * kMask + x] = f.layerCover(wx, wz);
            light[std::size_t(y) * kMask + x] = f.shade(wx, wz);
        }
    });
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        writeTga(dir + "/splats/" + kLayerNames[layer] + ".tga", paint(kMask, kMask, [&](int x, int y) {
                     const auto& c = cover[std::size_t(y) * kMask + x];
                     // For grass this value is replaced. Grass stays opaque until another layer
                     // covers more than 0.9, so partly covered ground does not show gaps: a cover
                     // of 0.95 leaves 0.5, and full cover leaves 0.
                     float a = c[std::size_t(layer)];
                     // Grass is hidden where another layer covers the ground fully.
                     if (layer == GRASS)
                         a = 1 - smoothstep(0.9f, 1.0f, std::max({c[CROP], c[MOWN], c[DIRT], c[ROCK]}));
                     const float l = light[std::size_t(y) * kMask + x];
                     return Pixel{l, l, l, a};
                 }));
    }

    // Tiled layer colours, 256 texels per repeat.
    constexpr int kTile = 256;
    writeBmp(dir + "/splats/grass.bmp", paint(kTile, kTile, [](int x, int y) {
                 const float n = tileFbm(x, y, kTile, 8, 3, 101);
                 // Scaling y by 4 makes the grain four texels long in x but a single row in y,
                 // which gives short streaks. The pattern repeats every 64 rows, so it still
                 // tiles.
                 const float blades = tileNoise(x, y * 4 % kTile, kTile, 64, 102);
                 const float v = 1.0f + 0.35f * (n - 0.5f) + 0.25f * (blades - 0.5f);
                 return Pixel{0.30f * v, 0.45f * v, 0.15f * v};
             }));
    writeBmp(dir + "/splats/crop.bmp", paint(kTile, kTile, [](int x, int y) {
                 // Drill rows across the repeat, with ripening heads between them.
                 const float rows = 0.5f + 0.5f * std::cos(float(x) / kTile * 2 * kPi * 16);
                 // The 16 drill rows are a whole number of cosine cycles, 16 texels each, so the
                 // left and right edges of the tile meet. A fractional count would show a seam at
                 // every repeat.
                 const float n = tileFbm(x, y, kTile, 16, 3, 105);
                 const float v = 0.92f + 0.16f * rows + 0.2f * (n - 0.5f);
                 return Pixel{0.53f * v, 0.52f * v, 0.23f * v};
             }));
    writeBmp(dir + "/splats/mown.bmp", paint(kTile, kTile, [](int x, int y) {
                 // Two mower passes a repeat, lighter one way than the other.
                 const float stripe = 0.5f + 0.5f * std::cos(float(y) / kTile * 2 * kPi * 2);
                 const float n = tileFbm(x, y, kTile, 16, 2, 111);
                 // Stripe and noise move the brightness between 0.85 and 1.15. The stripe runs two
                 // whole cycles over the tile, 128 texels each, which keeps the top and bottom
                 // edges matching.
                 const float v = 0.93f + 0.14f * stripe + 0.16f * (n - 0.5f);
                 return Pixel{0.37f * v, 0.55f * v, 0.20f * v};
             }));
    writeBmp(dir + "/splats/dirt.bmp", paint(kTile, kTile, [](int x, int y) {
                 const float n = tileFbm(x, y, kTile, 8, 4, 121);
                 // Only the peaks of the noise become clods: nothing below 0.6, full strength from
                 // 0.8, each darkening the soil by up to 0.15.
                 const float clods = smoothstep(0.6f, 0.8f, tileNoise(x, y, kTile, 48, 122));
                 const float v = 1.05f + 0.4f * (n - 0.5f) - 0.15f * clods;
                 return Pixel{0.45f * v, 0.35f * v, 0.23f * v};
             }));
    writeBmp(dir + "/splats/rock.bmp", paint(kTile, kTile, [](int x, int y) {
                 const float n = tileFbm(x, y, kTile, 4, 5, 131);
                 // Cracks follow the contour where the noise passes 0.5, which gives thin winding
                 // lines. At 0.515 the smoothstep is 0.5, so the rock is darkened by 0.175, and
                 // from 0.03 away there is no crack left.
                 const float crack = 1 - smoothstep(0.0f, 0.03f, std::fabs(tileNoise(x, y, kTile, 12, 132) - 0.5f));
                 const float v = 1.0f + 0.5f * (n - 0.5f) - 0.35f * crack;
                 return Pixel{0.52f * v, 0.50f * v, 0.47f * v};
             }));
    // The detail texture: fine grain laid faintly over the ground near the eye.
    writeTga(dir + "/splats/detailmap.tga", paint(kTile, kTile, [](int x, int y) {
                 const float n = tileFbm(x, y, kTile, 32, 3, 141);
                 // The grey runs from 0.25 to 0.6 with a constant alpha of 0.3, so the grain
                 // changes the colour and not how strongly it is laid on.
                 const float v = 0.25f + 0.35f * n;
                 return Pixel{v * 1.05f, v * 1.1f, v * 0.8f, 0.3f};
             }));
}

// Small bumps under the wheels, repeated every metre.
Picture bumpMap()
{
    // Both landscapes call this and the noise depends on position and seed alone, so they get the
    // same picture. Four lattice cells across 64 texels, doubled twice, keep it tileable.
    return paint(64, 64, [](int x, int y) {
        const float v = tileFbm(x, y, 64, 4, 3, 151);
        return Pixel{v, v, v};
    });
}

// ---- sky ----

Colour skyColour(const Vector3& dir, const Vector3& sun)
{
    // Directions below the horizon take the horizon's colour. The clamp also protects the power
    // below, since a negative base with a fractional exponent gives NaN.
    const float e = std::max(0.0f, dir.y);
    const Colour horizon{0.74f, 0.81f, 0.89f}, zenith{0.25f, 0.45f, 0.80f};
    // An exponent under 1 leaves the pale horizon quickly: at 30 degrees up e is 0.5 and t is
    // already about 0.68.
    const float t = std::pow(e, 0.55f);
    Colour c{horizon.r + (zenith.r - horizon.r) * t, horizon.g + (zenith.g - horizon.g) * t,
             horizon.b + (zenith.b - horizon.b) * t};
    const float toSun = std::max(0.0f, dir.x * sun.x + dir.y * sun.y + dir.z * sun.z);
    // Two lobes around the sun, a wide halo and a tight core. Both arguments are unit vectors, so
    // toSun is the cosine of the angle: at 0 degrees the glow is 0.95, and at 10 degrees about
    // 0.34, nearly all of it from the halo. The sum may exceed 1 and is clamped when stored.
    const float glow = 0.35f * std::pow(toSun, 8.0f) + 0.6f * std::pow(toSun, 200.0f);
    return {c.r + glow, c.g + glow * 0.95f, c.b + glow * 0.8f};
}

// Painted through the dome's own texture mapping, so each texel shows the sky the way it faces.
Picture domeTexture(const FieldDesign& f)
{
    const Vector3 sun = f.sunDirection();
    return paint(512, 512, [&](int px, int py) {
        // Both offsets are flipped: the left column faces +x and the top row +z. They have to
        // mirror the dome's texture mapping, or the painted glow would sit away from the sun.
        const float du = 0.5f - (float(px) + 0.5f) / 512, dv = 0.5f - (float(py) + 0.5f) / 512;
        const float fr = std::sqrt(du * du + dv * dv);
        const float cosPhi = fr > 0 ? du / fr : 1, sinPhi = fr > 0 ? dv / fr : 0;
        float lo = 0, hi = kPi / 2;
        // Inverts domeTextureRadius() by bisection, which relies on it growing with the angle. 24
        // halvings narrow the quarter circle to about 1e-7 radians. Corner texels beyond the rim
        // run to the horizon, and texels inside the smallest radius run to the zenith.
        for (int i = 0; i < 24; ++i) {
            const float mid = (lo + hi) / 2;
            (domeTextureRadius(mid) < fr ? lo : hi) = mid;
        }
        const float theta = (lo + hi) / 2;
        // The dome is flattened, 3000 wide and 900 high, so theta is not the angle the viewer
        // sees. At theta = 45 degrees the point is only about 17 degrees above the horizon, hence
        // the detour over its position.
        Vector3 d{kDomeRadius * std::sin(theta) * cosPhi, kDomeHeight * std::cos(theta), kDomeRadius * std::sin(theta) * sinPhi};
        d = d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Colour c = skyColour(d, sun);
        return Pixel{c.r, c.g, c.b};
    });
}

// ---- models ----

void writeGenericBox(std::ostream& out, const Vector3& m, const Vector3& M)
{
    // The corner order of the shape reader.
    const Vector3 corners[8] = {{M.x, M.y, m.z}, {M.x, m.y, m.z}, {m.x, m.y, m.z}, {m.x, M.y, m.z},
                                {M.x, M.y, M.z}, {M.x, m.y, M.z}, {m.x, m.y, M.z}, {m.x, M.y, M.z}};
    out << "GENERIC 4\n";
    for (const Vector3& c : corners)
        out << "    POINT: " << c.x << " " << c.y << " " << c.z << "\n";
    out << "    PLANES_ENABLED: 1 1 1 1 1 1 \n\n";
}

// An axis-aligned collision box in the model's own frame; writeGenericBox() spells out its corners
// from these two.
struct ShapeBox {
    Vector3 minimum, maximum;
};

// Writes the collision shape that goes beside a model. A sphere radius of 0 means no sphere;
// otherwise one is added on the y axis at sphereY.
void writeShapeFile(const std::string& file, const std::vector<ShapeBox>& boxes, float sphereY = 0, float sphereR = 0)
{
    std::ofstream out(file);
    // The count must include the optional sphere. The + binds tighter than <<, so the sum is
    // formed before it is written.
    out << "SHAPES " << boxes.size() + (sphereR > 0 ? 1 : 0) << "\n\n";
    for (const ShapeBox& b : boxes)
        writeGenericBox(out, b.minimum, b.maximum);
    if (sphereR > 0)
        out << "SPHERE 0\n    CENTER_POSITION: 0 " << sphereY << " 0\n    RADIUS: " << sphereR << "\n\n";
    // A stream that failed to open stays failed through all the writes, so one test at the end
    // catches that case.
    check(bool(out), file);
}

void writeBuildings(const FieldDesign& f, const std::string& dir)
{
    for (const Building& b : f.buildings()) {
        check(vx::writeXFile(dir + "/" + b.model, buildingMesh(b)) == 0, b.model);
        // Cuts the two characters of ".x", turning "hangar.x" into "hangar.shp"; a model name with
        // another length of extension would come out wrong.
        const std::string shape = dir + "/" + b.model.substr(0, b.model.size() - 2) + ".shp";
        const float w = b.width / 2, d = b.depth / 2;
        // The wall box reaches 1 m below the base like the mesh. The roof is approximated by a box
        // of half its depth and half its height: at z = d / 2 the gable is exactly half as high,
        // so the box's upper edges touch the roof's surface.
        writeShapeFile(shape, {{{-w, -1, -d}, {w, b.wallHeight, d}},
                               {{-w, b.wallHeight, -d * 0.5f}, {w, b.wallHeight + b.roofHeight * 0.5f, d * 0.5f}}});
    }
}

// A billboard quad 7 x 10 m whose front faces -z, as a tree turns it to the eye.
void writeTree(const std::string& dir)
{
    MeshParts p;
    const std::uint32_t m = p.material({1, 1, 1}, "tree.tga");
    // v is 1 at the foot and 0 at the top, so the first row of the picture is the top of the tree.
    p.triangle({-3.5f, 0, 0}, {-3.5f, 10, 0}, {3.5f, 10, 0}, {0, 0, -1}, m, {0, 1}, {0, 0}, {1, 0});
    p.triangle({-3.5f, 0, 0}, {3.5f, 10, 0}, {3.5f, 0, 0}, {0, 0, -1}, m, {0, 1}, {1, 0}, {1, 1});
    check(vx::writeXFile(dir + "/tree.x", p.data) == 0, "tree.x");
    // A 4 m trunk box with a sphere from 3.3 to 9.3 m, roughly following the painted crown.
    writeShapeFile(dir + "/tree.shp", {{{-0.3f, 0, -0.3f}, {0.3f, 4, 0.3f}}}, 6.3f, 3.0f);
    writeTga(dir + "/tree.tga", paint(128, 256, [](int x, int y) {
                 // u runs from -0.5 to 0.5 across and v from 0 at the foot to 1 at the top, the
                 // other way round from the rows.
                 const float u = (float(x) + 0.5f) / 128 - 0.5f, v = 1 - (float(y) + 0.5f) / 256;
                 const float leaf = tileFbm(x, y, 256, 16, 3, 161);
                 // A lumpy crown over a short trunk.
                 const float cu = u / 0.46f, cv = (v - 0.62f) / 0.36f;
                 // An ellipse test with noise added to the squared distance. On the rim, where the
                 // ellipse gives 1, a leaf value of 0.8 makes 1.165 and a hole, and 0.2 makes
                 // 0.835 and leaves.
                 const float crown = cu * cu + cv * cv + 0.55f * (leaf - 0.5f);
                 if (crown < 1) {
                     // Lighter towards the upper left, darker to the lower right, with the leaf
                     // noise on top.
                     const float shade = 0.65f + 0.5f * (leaf - 0.5f) + 0.25f * (cv - cu) * 0.5f;
                     return Pixel{0.16f * shade, 0.34f * shade, 0.10f * shade, 1};
                 }
                 // The painted trunk is 0.09 of the 7 m width, about 0.63 m, which matches the 0.6
                 // m collision box.
                 if (std::fabs(u) < 0.045f && v < 0.4f)
                     return Pixel{0.30f, 0.22f, 0.14f, 1};
                 // Clear texels still carry a leafy green, so filtering along the crown's edge
                 // does not blend in black.
                 return Pixel{0.2f, 0.3f, 0.15f, 0};
             }));
}

// The tower with its nacelle around the hub at the origin, and the four-bladed rotor.
void writeWindmill(const FieldDesign& f, const std::string& dir)
{
    // The hub is the model's origin, so the tower hangs down from 0 to -h - 1. With a hub height
    // of 14 m the wall ends at -15, one metre below the nominal foot.
    const float h = f.windmillHubHeight();
    MeshParts tower;
    const std::uint32_t white = tower.material({0.88f, 0.88f, 0.86f}, {}, 0.2f);
    constexpr int sides = 8;
    for (int j = 0; j < sides; ++j) {
        const float a0 = float(j) * 2 * kPi / sides, a1 = float(j + 1) * 2 * kPi / sides, am = (a0 + a1) / 2;
        const float rb = 1.8f, rt = 0.9f;
        // The middle angle of each 45 degree side gives its outward direction. Its small upward
        // part suits a tower tapering from 1.8 to 0.9 m, but only the side it points to counts,
        // since triangle() computes the real normal.
        tower.quad({rb * std::cos(a0), -h - 1, rb * std::sin(a0)}, {rb * std::cos(a1), -h - 1, rb * std::sin(a1)},
                   {rt * std::cos(a1), 0, rt * std::sin(a1)}, {rt * std::cos(a0), 0, rt * std::sin(a0)},
                   {std::cos(am), 0.2f, std::sin(am)}, white);
    }
    tower.box({-0.8f, -0.7f, -1.4f}, {0.8f, 0.9f, 2.2f}, white);
    check(vx::writeXFile(dir + "/mill.x", tower.data) == 0, "mill.x");
    writeShapeFile(dir + "/mill.shp", {{{-1.8f, -h - 1, -1.8f}, {1.8f, 0.9f, 2.2f}}});

    // The rotor is a mesh of its own so that it can turn apart from the tower. It shares the hub
    // origin, and its hub box ends at z = -1.4, where the nacelle begins.
    MeshParts rotor;
    const std::uint32_t blade = rotor.material({0.92f, 0.92f, 0.90f}, {}, 0.2f);
    rotor.box({-0.4f, -0.4f, -2.2f}, {0.4f, 0.4f, -1.4f}, blade);
    for (int j = 0; j < 4; ++j) {
        const float a = float(j) * kPi / 2;
        const float c = std::cos(a), s = std::sin(a);
        // Turns a point of an unrotated blade by the blade's angle in the xy plane, so all four
        // blades share one outline, 0.5 m wide at the root and 0.8 m at the tip.
        auto at = [&](float along, float across) { return Vector3{along * c - across * s, along * s + across * c, -1.9f}; };
        rotor.quad(at(0.4f, -0.25f), at(8.5f, -0.45f), at(8.5f, 0.35f), at(0.4f, 0.25f), {0, 0, -1}, blade);
        // The same outline facing the other way; a single quad would disappear when seen from
        // behind.
        rotor.quad(at(0.4f, 0.25f), at(8.5f, 0.35f), at(8.5f, -0.45f), at(0.4f, -0.25f), {0, 0, 1}, blade);
    }
    check(vx::writeXFile(dir + "/mill2.x", rotor.data) == 0, "mill2.x");
    // Two crossed bars, 17 m long, cover the four blades, which lie along the x and y axes in the
    // model's rest position.
    writeShapeFile(dir + "/mill2.shp", {{{-8.5f, -0.45f, -2.2f}, {8.5f, 0.45f, -1.4f}},
                                        {{-0.45f, -8.5f, -2.2f}, {0.45f, 8.5f, -1.4f}}});
}

// A marker cone for the strip's corners, light enough to be knocked over.
void writeCone(const std::string& dir)
{
    MeshParts p;
    const std::uint32_t orange = p.material({1.0f, 0.42f, 0.08f}, {}, 0.3f);
    const float r = 0.18f, h = 0.5f;
    const Vector3 top{0, h, 0};
    const Vector3 base[4] = {{-r, 0, -r}, {r, 0, -r}, {r, 0, r}, {-r, 0, r}};
    for (int i = 0; i < 4; ++i) {
        const Vector3& a = base[i];
        const Vector3& b = base[(i + 1) % 4];
        // The outward vector is the true face normal scaled by r: for the side at z = -r it is (0,
        // r * r / h, -r), about (0, 0.065, -0.18).
        p.triangle(a, b, top, Vector3{(a.x + b.x) / 2, r * r / h, (a.z + b.z) / 2}, orange);
    }
    p.quad(base[0], base[1], base[2], base[3], {0, -1, 0}, orange);
    check(vx::writeXFile(dir + "/cone.x", p.data) == 0, "cone.x");
    writeShapeFile(dir + "/cone.shp", {{{-r, 0, -r}, {r, h, r}}});
}

// The strip's painted markings, laid on the ground as a decal: threshold bars
// at both ends, centre-line dashes and the helicopter pad's square.
void writeMarkings(const FieldDesign& f, const std::string& dir)
{
    MeshParts p;
    const std::uint32_t paint = p.material({0.95f, 0.95f, 0.92f});
    // Each corner takes the terrain's height at its own place, in world coordinates, so the scene
    // puts the whole mesh at the origin. Between the corners a patch is flat, so it should stay
    // short: the longest here is 12 m against a 15.6 m grid cell.
    auto patch = [&](float x0, float z0, float x1, float z1) {
        auto at = [&](float x, float z) { return Vector3{x, f.height(x, z), z}; };
        p.quad(at(x0, z0), at(x0, z1), at(x1, z1), at(x1, z0), {0, 1, 0}, paint);
    };
    // The bars lie 142 to 150 m from the centre, ending level with the marker cones at x = -150
    // and 150. Across the strip they start at z = -9, -4.8, -0.6, 3.6 and 7.8, each 1.4 m wide.
    for (const float end : {-1.0f, 1.0f})
        for (int bar = 0; bar < 5; ++bar) {
            const float z = -9.0f + 4.2f * float(bar);
            patch(end * 146 - 4, z, end * 146 + 4, z + 1.4f);
        }
    // Twelve dashes of 10 m with 10 m gaps, the first starting at -120 and the last ending at 110.
    for (float x = -120; x < 120; x += 20)
        patch(x, -0.3f, x + 10, 0.3f);
    // Each pass paints two sides of a 12 m square centred at x = 0, z = -30, as strokes 0.8 m
    // wide.
    for (const float side : {-1.0f, 1.0f}) {
        patch(-6, -30 + side * 6 - 0.4f, 6, -30 + side * 6 + 0.4f);
        patch(side * 6 - 0.4f, -36, side * 6 + 0.4f, -24);
    }
    check(vx::writeXFile(dir + "/markings.x", p.data) == 0, "markings.x");
}

// The lake's surface: soft ripples, a little darker where they trough.
void writeStream(const std::string& dir)
{
    writeTga(dir + "/stream.tga", paint(256, 256, [](int x, int y) {
                 // 8 cells over 256 texels, doubled three times, tile without a seam when the
                 // surface repeats the picture.
                 const float n = tileFbm(x, y, 256, 8, 4, 191);
                 const float v = 0.75f + 0.35f * n;
                 return Pixel{0.20f * v, 0.36f * v, 0.46f * v, 1};
             }));
}

void writeSkyPictures(const FieldDesign& f, const std::string& dir)
{
    writeBmp(dir + "/dome.bmp", domeTexture(f));
    writeBmp(dir + "/sun.bmp", paint(128, 128, [](int x, int y) {
                 const float dx = (float(x) + 0.5f) / 64 - 1, dy = (float(y) + 0.5f) / 64 - 1;
                 const float r = std::sqrt(dx * dx + dy * dy);
                 // A disc with a soft edge between 0.18 and 0.24, plus a fading halo. The
                 // comparison acts as 0 or 1 and cuts the halo at the circle r = 1, where it is
                 // down to about 0.003, so neither the cut nor the picture's square outline shows.
                 const float v = std::max(0.0f, 1 - smoothstep(0.18f, 0.24f, r)) + 0.5f * std::exp(-r * 5) * (r < 1);
                 return Pixel{v, v * 0.96f, v * 0.85f};
             }));
    writeTga(dir + "/clouds.tga", paint(512, 512, [](int x, int y) {
                 const float n = tileFbm(x, y, 512, 4, 5, 171);
                 // Noise up to 0.5 is open sky and from 0.75 on full cloud, so the soft edges lie
                 // between. The final factor keeps the densest parts slightly see-through.
                 const float a = smoothstep(0.5f, 0.75f, n);
                 const float v = 0.92f + 0.08f * n;
                 return Pixel{v, v, v, a * 0.85f};
             }));
    writeTga(dir + "/smoke.tga", paint(64, 64, [](int x, int y) {
                 const float dx = (float(x) + 0.5f) / 32 - 1, dy = (float(y) + 0.5f) / 32 - 1;
                 const float n = tileFbm(x, y, 64, 4, 2, 181);
                 // The alpha falls to 0 at r = 1, so the square picture has no visible border. The
                 // noise changes the density by up to 40 percent and keeps the puff from looking
                 // like a plain disc.
                 const float a = (1 - smoothstep(0.3f, 1.0f, std::sqrt(dx * dx + dy * dy))) * (0.6f + 0.4f * n);
                 return Pixel{0.75f, 0.75f, 0.76f, a * 0.6f};
             }));
    // The puff where a bullet hits: a small, denser grey-brown cloud.
    writeTga(dir + "/bulletSmoke.tga", paint(32, 32, [](int x, int y) {
                 const float dx = (float(x) + 0.5f) / 16 - 1, dy = (float(y) + 0.5f) / 16 - 1;
                 const float a = 1 - smoothstep(0.2f, 1.0f, std::sqrt(dx * dx + dy * dy));
                 return Pixel{0.45f, 0.42f, 0.38f, a * 0.8f};
             }));
    // A drop of the lake thrown up by a splash: white foam, bluish at its rim.
    writeTga(dir + "/watersplash.tga", paint(32, 32, [](int x, int y) {
                 const float dx = (float(x) + 0.5f) / 16 - 1, dy = (float(y) + 0.5f) / 16 - 1;
                 const float r = std::sqrt(dx * dx + dy * dy);
                 const float a = 1 - smoothstep(0.3f, 1.0f, r);
                 return Pixel{0.92f - 0.2f * r, 0.95f - 0.1f * r, 1.0f, a * 0.85f};
             }));
}

// ---- ambient sounds ----

using vxtools::Samples;

// A loop's ends meet: the last half second is cross-faded into the first.
Samples closeLoop(Samples s)
{
    // The result is half a second shorter than the input. At i = 0 it takes the sample that
    // follows the new last one, so playback runs on across the wrap; by i = n it has faded over to
    // the original start. The input must be at least a second long, or out[i] would run past the
    // end.
    const std::size_t n = vxtools::kWaveRate / 2;
    Samples out(s.begin(), s.end() - std::ptrdiff_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        out[i] = out[i] * t + s[s.size() - n + i] * (1 - t);
    }
    return out;
}

void writeSounds(const std::string& dir)
{
    const double rate = vxtools::kWaveRate;
    {
        // Wind over the ridge: slowly gusting low rumble and hiss.
        Samples s = vxtools::silence(8.5);
        vxtools::Noise n;
        // The filters are called sample after sample through the same objects, so the loop must
        // run in order and cannot be split over threads.
        vxtools::LowPass rumble(220), hiss(1400);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / rate;
            // Two slow sines multiplied together keep the gusts irregular, with a strength between
            // 0.2 and 1.
            const double gust = 0.6 + 0.4 * std::sin(t * 0.9) * std::sin(t * 0.37 + 1);
            s[i] = gust * (2.5 * rumble(n.next()) + 0.6 * hiss(n.next()));
        }
        check(vxtools::writeWave(dir + "/wind.wav", closeLoop(s), true), "wind.wav");
    }
    {
        // Small waves lapping at the lake shore.
        Samples s = vxtools::silence(6.5);
        vxtools::Noise n;
        vxtools::LowPass body(600);
        vxtools::HighPass airy(300);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / rate;
            // Cubing the raised sine makes each wave a short swell with a long quiet gap: half
            // strength drops to 0.125. The weaker second term has a period near 1.53 s against 1.6
            // s, so the two drift and successive waves differ.
            const double lap = std::pow(0.5 + 0.5 * std::sin(t * 2 * M_PI / 1.6), 3) + 0.3 * (0.5 + 0.5 * std::sin(t * 4.1));
            // Low-pass and then high-pass leave mainly the band between the two cut-offs, roughly
            // 300 to 600 Hz.
            s[i] = lap * airy(body(n.next()));
        }
        check(vxtools::writeWave(dir + "/water.wav", closeLoop(s), true), "water.wav");
    }
    {
        // The windmill: a blade swish every turn-quarter and a creaking bearing.
        Samples s = vxtools::silence(5.7);
        vxtools::Noise n;
        vxtools::LowPass swish(900);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / rate;
            const double phase = std::fmod(t, 5.2 / 4) / (5.2 / 4);
            // A bell curve around the middle of each quarter turn; at phase 0 or 1 it is about
            // 0.0001, so the restart of the phase is not heard.
            const double pass = std::exp(-std::pow((phase - 0.5) * 6, 2));
            // A 180 Hz tone whose phase wobbles seven times a second. The clipped sine lets it
            // through for the first half of every half turn, twice per loop.
            const double creak = 0.15 * std::sin(2 * M_PI * 180 * t + 3 * std::sin(2 * M_PI * 7 * t)) *
                                 std::max(0.0, std::sin(t * 2 * M_PI / 5.2 * 2));
            s[i] = 1.5 * pass * swish(n.next()) + creak;
        }
        check(vxtools::writeWave(dir + "/windmill.wav", closeLoop(s), true), "windmill.wav");
    }
    {
        // A few song birds in the copse.
        Samples s = vxtools::silence(2.4);
        vxtools::Noise pick;
        for (int k = 0; k < 9; ++k) {
            // Nine chirps about 0.23 s apart, with a little random shift in time and pitch. The
            // last starts near 1.94 s and lasts 0.14 s, so it ends within the 2.4 s buffer.
            const double start = 0.1 + 0.23 * k + 0.04 * pick.next();
            const double base = 2800 + 900 * pick.next();
            for (std::size_t i = std::size_t(start * rate); i < s.size(); ++i) {
                const double t = double(i) / rate - start;
                if (t > 0.14)
                    break;
                const double f = base + 1200 * std::sin(t * 40) + 600 * t / 0.14;
                // Every third chirp is at half strength, which groups them into short phrases.
                // This clip starts and ends in silence, so it is written without closeLoop().
                s[i] += std::sin(2 * M_PI * f * t) * vxtools::env(t, 0.01, 0.04) * (k % 3 == 2 ? 0.5 : 1.0);
            }
        }
        check(vxtools::writeWave(dir + "/birds.wav", s), "birds.wav");
    }
    {
        // A skylark's trill high over the fields.
        Samples s = vxtools::silence(3.2);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / rate;
            const double trill = 0.5 + 0.5 * std::sin(2 * M_PI * 22 * t);
            // The same 22 Hz trill drives both pitch and loudness, so each pulse is highest where
            // it is loudest, over a slower sweep 1.3 times a second.
            const double f = 4200 + 700 * std::sin(2 * M_PI * 1.3 * t) + 400 * trill;
            s[i] = std::sin(2 * M_PI * f * t) * trill * vxtools::env(t, 0.2, 1.6);
        }
        check(vxtools::writeWave(dir + "/skylark.wav", s), "skylark.wav");
    }
}

// ---- scene files ----

constexpr const char* kAmbient = "ff5c6670";
// Fog and background share this one colour in both scenes, so ground that has faded out merges
// into what is behind it. Changing one use alone would draw a visible edge.
constexpr const char* kHaze = "ffbdcfe3";
const float kSunDiffuse[3] = {1.0f, 0.96f, 0.88f};
const float kSunSpecular[3] = {0.45f, 0.45f, 0.42f};
// The terrain fades fully into the haze by the culling distance, where it ends.
constexpr float kFogStart = 450, kFogEnd = 2000;

// Written for both landscapes so that their light and haze agree. The sun must be given in the
// frame of the scene being written, which is why writePhoto() turns it first.
void writeLightAndFog(std::ostream& o, const Vector3& sun)
{
    o << "AMBIENT " << kAmbient << "\n";
    o << "SUNPOS " << sun.x << " " << sun.y << " " << sun.z << "\n";
    o << "DIFFUSE " << kSunDiffuse[0] << " " << kSunDiffuse[1] << " " << kSunDiffuse[2] << "\n";
    o << "SPECULAR " << kSunSpecular[0] << " " << kSunSpecular[1] << " " << kSunSpecular[2] << "\n";
    o << "FOGCOLOUR " << kHaze << "\nFOGSTART " << kFogStart << "\nFOGEND " << kFogEnd << "\n";
}

// Writes the part common to placed models and ends without a line break, so the caller can add
// settings of its own, such as MASS, OFF or ROT, and must then end the line.
void baseBlock(std::ostream& o, const char* keyword, int alphaBlend, int alphaTest, const std::string& model,
               const Vector3& p, float heading, float scale, int twoSided, int specular)
{
    o << "TYPE " << keyword << " ALPHA " << alphaBlend << " " << alphaTest << " " << model << " POS " << p.x << " "
      << p.y << " " << p.z << " OR " << heading << " 0 0 SC " << scale << " " << scale << " " << scale
      << " TER 0 0 MISC " << twoSided << " " << specular;
}

void writeScene3D(const FieldDesign& f, const std::string& dir)
{
    std::ostringstream o;
    o << "OBJECTS 16384\n";
    o << "MINX " << -kHalfSize << " MINY -50 MINZ " << -kHalfSize << "\n";
    o << "SIZEX " << kSize << " SIZEY 700 SIZEZ " << kSize << "\n";
    o << "GRIDX " << -kHalfSize << " GRIDZ " << -kHalfSize << " GRIDW " << kSize << " GRIDD " << kSize << "\n";
    o << "COLUMNS 40 ROWS 40\n";
    o << "NEAR 0.5 FAR 6000 CULL " << kFogEnd << "\n";
    // Each list is preceded by its length and is written even when empty, so the position of a
    // list still tells which one it is.
    for (const auto& list : f.startLists()) {
        o << "STARTS " << list.size() << "\n";
        for (const StartPoint& s : list)
            o << "START " << s.position.x << " " << s.position.y << " " << s.position.z << " " << s.direction.x << " "
              << s.direction.y << " " << s.direction.z << " " << s.flag << "\n";
    }
    o << "THERMALS " << f.thermals().size() << "\n";
    for (const Thermal& t : f.thermals())
        o << "THERMAL " << t.bottom.x << " " << t.bottom.y << " " << t.bottom.z << " " << t.bottomRadius << " "
          << t.top.x << " " << t.top.y << " " << t.top.z << " " << t.topRadius << "\n";
    writeLightAndFog(o, f.sunPosition());
    o << "CLEAR " << kHaze << "\nSECOND ff000000\n";
    o << "LAYERS " << LAYER_COUNT << "\n";
    // These names are also the file names writeTerrain() gives the masks, and their order is the
    // drawing order, grass first.
    for (const char* name : kLayerNames)
        o << "LAYER " << name << "\n";
    o << "LAYERDIST 320\nDETAILDIST 60\nLAYERTILE 200\nDETAILTILE 800\nDETAILFADE 3\n";
    o << "SOUNDS " << f.sounds().size() << "\n";
    for (const AmbientSound& s : f.sounds())
        o << s.file << " SHAPE " << s.shape << " POS " << s.position.x << " " << s.position.y << " " << s.position.z
          << " RADIUS " << s.radius << " SIZE " << s.size.x << " " << s.size.y << " " << s.size.z << " INTERVAL "
          << s.minInterval << " " << s.maxInterval << "\n";

    o << "\n// Sky\n";
    o << "TYPE SKY_DOME SIZE " << kDomeRadius << " " << kDomeHeight << " RES 12 33 TEX 1 0\n";
    const Vector3 sun = f.sunDirection() * 2500.0f;
    o << "TYPE SUN SIZE 70 260 POS " << sun.x << " " << sun.y << " " << sun.z
      << " SPD 0.05 COL1 1 0.95 0.8 COL2 0.55 0.5 0.4\n";
    o << "TYPE CLOUDS clouds.tga SIZE 4000 RES 33 POS 350 600 TEX 3 0 0 VEL 3 1.5\n";

    o << "\n// Terrain\n";
    for (int px = 0; px < kPatches; ++px)
        for (int pz = 0; pz < kPatches; ++pz)
            o << "TYPE TER_SPLAT ALPHA 0 0 " << patchName(px, pz) << " POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n";

    o << "\n// The lake\n";
    const Vector3 lake = f.lakeCentre();
    // The surface is a square of 2 * 75 + 20 = 170 m, 10 m more than the lake's radius on each
    // side, so its straight edges lie beyond the nominal shore.
    o << "TYPE WATER_REF DIM " << 2 * f.lakeRadius() + 20 << " " << 2 * f.lakeRadius() + 20 << " POS " << lake.x
      << " " << lake.y << " " << lake.z
      << " RES 17 17 BUMP 64 64 6 6 TEX 8 8 VEL 0.3 0 0.2 STY 0 REFL 0.6 REFR 0.03 TRA 0.75 SPD 1\n";

    o << "\n// Buildings\n";
    for (const Building& b : f.buildings()) {
        // Height is taken at the building's centre; on a slope the walls' extra metre below the
        // base fills the gap on the downhill side.
        baseBlock(o, "STANDARD", 0, 0, b.model, {b.x, f.height(b.x, b.z), b.z}, b.heading, 1, 0, 1);
        o << "\n";
    }
    const Vector3 smoke = f.chimneyTop();
    o << "TYPE PART_EMIT NULL smoke.tga GRAV 0 0.25 0 POS " << smoke.x << " " << smoke.y << " " << smoke.z
      << " DIR 0 1 0 ANG 0 12 SPIN -40 40 VEL 0.4 0.9 AGE 5 8 0.4 SCA 0.4 0.7 2.5 4 FREQ 0.3 SLOW 0.015 WIND 1\n";

    o << "\n// Marker cones at the strip's corners\n";
    for (const float x : {-150.0f, 150.0f})
        for (const float z : {-14.0f, 14.0f}) {
            // A centimetre above the ground, so the body does not start out sunk into it.
            baseBlock(o, "BODY", 0, 0, "cone.x", {x, f.height(x, z) + 0.01f, z}, 0, 1, 0, 1);
            o << " MASS 0.4 MOI 0.01 0.01 0.01 MAT 2\n";
        }

    o << "\n// Markings on the strip\n";
    baseBlock(o, "DECAL", 0, 0, "markings.x", {0, 0, 0}, 0, 1, 0, 0);
    o << " OFF 1\n";

    o << "\n// Windmill and trees\n";
    // Placed at the hub and not at the ground, because the hub is the origin of the tower and
    // rotor meshes.
    baseBlock(o, "WINDMILL", 0, 0, "mill.x", f.windmillHub(), 0.6f, 1, 0, 1);
    o << " ROT 0 0 1 1.2\n";
    for (const Tree& t : f.trees()) {
        // The mesh is 10 m tall, so a 12 m tree gets a scale of 1.2. Sinking it by 0.2 m hides the
        // flat foot of the quad where the ground slopes.
        baseBlock(o, "TREE", 1, 1, "tree.x", {t.x, f.height(t.x, t.z) - 0.2f, t.z}, 0, t.height / 10, 1, 0);
        o << "\n";
    }
    std::ofstream out(dir + "/" + kName + ".scn");
    out << o.str();
    check(bool(out), "the scene file");
}

// The photographic twin, in the pilot's own frame: the pilot at the origin,
// the first start's direction along +z, the ground under the pilot at 0.
void writePhoto(const FieldDesign& f, const std::string& dir)
{
    const Vector3 eye = f.pilotEye();
    const float heading = f.pilotHeading();
    const float c = std::cos(heading), s = std::sin(heading);
    // Takes off the eye height that pilotEye() adds; the two figures must stay equal, or the
    // ground would not lie at 0 under the pilot.
    const float ground = eye.y - 1.7f;
    // Moves the pilot to the origin, then turns the heading onto +z. With a heading of 90 degrees
    // c is 0 and s is 1, so a point 1 m to the east ends up at z = 1.
    auto place = [&](Vector3 p) {
        const float dx = p.x - eye.x, dz = p.z - eye.z;
        return Vector3{dx * c - dz * s, p.y - ground, dx * s + dz * c};
    };
    // The whole grid goes into one mesh here, so its 16641 vertices must fit 16-bit indices.
    check(vx::writeXFile(dir + "/ground.x", terrainMesh(f, 0, 0, kCells, kCells, place)) == 0, "ground.x");
    writeBmp(dir + "/bumpmap.bmp", bumpMap());

    const Vector3 sun = f.sunPosition();
    // The same turn as in `place` but without the shift: the sun's position stands for a
    // direction, so the pilot's offset must not enter it.
    const Vector3 photoSun{sun.x * c - sun.z * s, sun.y, sun.x * s + sun.z * c};
    std::ostringstream o;
    o << "EXTENT " << kHalfSize << "\n";
    writeLightAndFog(o, photoSun);
    o << "CLEAR " << kHaze << "\n";
    o << "HORIZON " << kPhotoHorizon << "\nFOV " << kPhotoFieldOfView << "\nVERTICAL " << kPhotoVertical << "\n";
    std::ofstream out(dir + "/" + kName + ".scn");
    out << o.str();
    check(bool(out), "the photographic scene file");
}

} // namespace

// Exits with 2 on wrong usage, 1 if any file could not be written and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    const std::string field3d = std::string(argv[1]) + "/landscapes/3d/" + kName;
    const std::string photo = std::string(argv[1]) + "/landscapes/photo/" + kName;
    std::error_code error;
    // Has to run before the writers, since they open files without creating folders. `error` is
    // not examined: a folder that could not be made shows up as failed writes, which check()
    // counts. Existing folders are kept and their files overwritten.
    for (const std::string& d : {field3d + "/terrain", field3d + "/splats", field3d + "/sounds", photo + "/sounds"})
        std::filesystem::create_directories(d, error);

    // One constant design feeds every writer, so terrain, models, pictures and both scene files
    // describe the same field. The writers do not read each other's files, so their order is free.
    const FieldDesign design;
    writeTerrain(design, field3d);
    writeBmp(field3d + "/terrain/bumpmap.bmp", bumpMap());
    writeSkyPictures(design, field3d);
    writeBuildings(design, field3d);
    writeTree(field3d);
    writeWindmill(design, field3d);
    writeCone(field3d);
    writeMarkings(design, field3d);
    writeStream(field3d);
    writeSounds(field3d + "/sounds");
    writeScene3D(design, field3d);
    writePhoto(design, photo);
    return failures == 0 ? 0 : 1;
}
