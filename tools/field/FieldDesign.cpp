/*
 * Defines the flying field as functions of position: ground height, surface layers, light, shadow
 * and colour, along with its buildings, trees, starts, thermals and sounds. The constructor
 * samples naturalHeight into a grid, and height() then interpolates that grid for everything else,
 * so the grid must be filled before anything is placed on the ground. Layers, normals and shadows
 * build on height(), and groundColour blends the layers. Random-looking choices come from a hash
 * of integer coordinates and a seed, so the design comes out the same each time.
 */
#include "FieldDesign.h"

#include <algorithm>
#include <cmath>

namespace field {

namespace {

constexpr float kPi = 3.14159265358979f;

float length2(float x, float z) { return std::sqrt(x * x + z * z); }

// A zero vector comes back unchanged, which avoids dividing by zero.
Vector3 normalised(Vector3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? v / l : v;
}

float mix(float a, float b, float t) { return a + (b - a) * t; }

Colour mix(const Colour& a, const Colour& b, float t)
{
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

// Distance outside an axis-aligned rectangle (0 inside).
float outside(float x, float z, float x0, float x1, float z0, float z1)
{
    // At most one of the two differences is positive on each axis. Off a corner both axes count,
    // so 3 m and 4 m out gives 5 m.
    const float dx = std::max({x0 - x, 0.0f, x - x1});
    const float dz = std::max({z0 - z, 0.0f, z - z1});
    return length2(dx, dz);
}

// 1 inside the rectangle, fading to 0 over `soft` metres outside it.
float inside(float x, float z, float x0, float x1, float z0, float z1, float soft)
{
    return 1.0f - smoothstep(0.0f, soft, outside(x, z, x0, x1, z0, z1));
}

// Noise periodic over the terrain: `cells` lattice cells across it.
float terrainNoise(float x, float z, int cells, std::uint32_t seed)
{
    return periodicNoise((x + kHalfSize) / kSize * float(cells), (z + kHalfSize) / kSize * float(cells), cells, seed);
}

// Sums octaves of noise, each with twice the cells and half the strength of the one before. Whole
// doublings keep the sum periodic over the terrain, and dividing by the total keeps it within -1
// to 1.
float fbm(float x, float z, int cells, int octaves, std::uint32_t seed)
{
    float sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * (terrainNoise(x, z, cells << o, seed + std::uint32_t(o) * 7919u) * 2 - 1);
        total += amplitude;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Brings a coordinate into the one terrain tile that starts at -kHalfSize, so the ground repeats
// beyond its edges.
float wrap(float v) { return v - kSize * std::floor((v + kHalfSize) / kSize); }

// The central flat: the strip, the pilot area and the building ground.
float flatDistance(float x, float z) { return outside(x, z, -190, 190, -105, 30); }

// A building's footprint test in its own frame; returns the roof height above its base there.
float buildingTop(const Building& b, float x, float z)
{
    const float c = std::cos(b.heading), s = std::sin(b.heading);
    const float dx = x - b.x, dz = z - b.z;
    // Turns the offset back by the heading; chimneyTop does the reverse.
    const float lx = dx * c - dz * s, lz = dx * s + dz * c;
    // -1 marks a point off the footprint, which heightWithBuildings tells from a real height by
    // its sign.
    if (std::fabs(lx) > b.width / 2 || std::fabs(lz) > b.depth / 2)
        return -1;
    // The ridge runs along the width at lz = 0, and the roof falls evenly to the walls: halfway
    // out, half of roofHeight is left.
    const float roof = b.roofHeight * (1 - std::fabs(lz) / (b.depth / 2));
    return b.wallHeight + roof;
}

} // namespace

// The edges must differ, but edge0 may be the larger, which gives a falling curve; layerCover uses
// that for the lake's mud. A quarter of the way from edge0 to edge1 gives 0.156, halfway 0.5.
float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Measures the straight distance from the dome's rim to the point at angle theta from the top,
// scaled by an approximate ellipse perimeter. The rim gives 0.5, and the top gives 0.5 - sqrt(2) /
// pi, about 0.05, whatever the dome's proportions.
float domeTextureRadius(float theta)
{
    const float r = kDomeRadius * std::sin(theta), y = kDomeHeight * std::cos(theta);
    const float norm = kPi * std::sqrt((kDomeHeight * kDomeHeight + kDomeRadius * kDomeRadius) / 2);
    return 0.5f - std::sqrt((kDomeRadius - r) * (kDomeRadius - r) + y * y) / norm;
}

// Hashes a lattice point to a fixed value from 0 to 1, both included. The arithmetic is unsigned
// because it relies on wrapping round. Changing a constant or a seed moves trees, fields and
// hills.
float latticeValue(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float periodicNoise(float u, float v, int period, std::uint32_t seed)
{
    const float fu = std::floor(u), fv = std::floor(v);
    const int iu = int(fu), iv = int(fv);
    auto at = [&](int a, int b) {
        // The second modulo handles negative cells: with period 5, cell -1 becomes 4 and cell 5
        // becomes 0, so opposite edges of the noise meet.
        return latticeValue(((a % period) + period) % period, ((b % period) + period) % period, seed);
    };
    const float tu = smoothstep(0, 1, u - fu), tv = smoothstep(0, 1, v - fv);
    return mix(mix(at(iu, iv), at(iu + 1, iv), tu), mix(at(iu, iv + 1), at(iu + 1, iv + 1), tu), tv);
}

FieldDesign::FieldDesign()
{
    sunDirection_ = normalised({-0.45f, 0.72f, -0.53f});

    buildings_ = {
        {"hangar.x", 110, -82, kPi, 26, 18, 7, 3, {0.62f, 0.64f, 0.66f}, {0.36f, 0.38f, 0.42f}, true, false},
        {"clubhouse.x", -55, -86, kPi, 14, 8, 3.2f, 2.2f, {0.86f, 0.80f, 0.66f}, {0.55f, 0.22f, 0.16f}, false, true},
        {"shed.x", -96, -74, kPi / 2, 6, 4, 2.6f, 1.2f, {0.45f, 0.32f, 0.20f}, {0.30f, 0.30f, 0.30f}, false, false},
        {"barn.x", -560, 140, 0.3f, 18, 11, 5.5f, 4, {0.55f, 0.18f, 0.12f}, {0.32f, 0.32f, 0.34f}, false, false},
        {"farmhouse.x", -522, 186, 0.3f, 11, 8, 5, 3, {0.90f, 0.88f, 0.82f}, {0.50f, 0.24f, 0.18f}, false, false},
    };

    // One more sample than cells on each axis, as every cell needs both its edges.
    heights_.resize(std::size_t(kCells + 1) * (kCells + 1));
    for (int i = 0; i <= kCells; ++i)
        for (int k = 0; k <= kCells; ++k)
            heights_[std::size_t(i) * (kCells + 1) + std::size_t(k)] =
                naturalHeight(-kHalfSize + float(i) * kCellSize, -kHalfSize + float(k) * kCellSize);

    // Hedgerow trees along the field boundaries, a copse by the lake and a row at the foot of the ridge.
    for (int cx = 0; cx < 10; ++cx) {
        for (int cz = 0; cz < 10; ++cz) {
            // Leaves out the cells with values above 0.45, which breaks the hedgerows up.
            if (latticeValue(cx, cz, 41) > 0.45f)
                continue;
            const float x = -kHalfSize + 110 + float(cx) * 220;
            const float z = -kHalfSize + 60 + float(cz) * 220 + 100 * latticeValue(cx, cz, 42);
            // Keeps trees at least 120 m from the central flat and off the outer edge of the
            // terrain.
            if (flatDistance(x, z) < 120 || std::max(std::fabs(x), std::fabs(z)) > 880)
                continue;
            for (int t = 0; t < 4; ++t)
                trees_.push_back({x + float(t) * 9 - 13 + 4 * latticeValue(cx, t, 43),
                                  z + 5 * latticeValue(cz, t, 44), 9 + 5 * latticeValue(cx * 4 + t, cz, 45)});
        }
    }
    for (int t = 0; t < 14; ++t) {
        // Steps of 2.4 radians, about 137.5 degrees, scatter the trees round the lake without
        // lining them up; they stand 95 to 120 m from the centre.
        const float a = float(t) * 2.4f, r = 95 + 25 * latticeValue(t, 0, 46);
        trees_.push_back({-430 + r * std::cos(a), -420 + r * std::sin(a), 11 + 6 * latticeValue(t, 1, 47)});
    }
    for (int t = 0; t < 10; ++t)
        trees_.push_back({-420 + float(t) * 70 + 20 * latticeValue(t, 2, 48), 400 + 20 * latticeValue(t, 3, 49),
                          10 + 5 * latticeValue(t, 4, 50)});

    const float millX = 600, millZ = -520;
    // This and the starts and thermals below take their heights from height(), so they must follow
    // the filling of the grid.
    windmillHub_ = {millX, height(millX, millZ) + windmillHubHeight(), millZ};

    // List 0: powered aircraft on the strip, both ways; list 1: gliders on the
    // ridge, in the air over its face, and one hand launch; list 2:
    // helicopters on the pilot area; list 3: water aircraft on the lake.
    starts_[0] = {{{0, 0.5f, -4}, {1, 0, 0}, 1}, {{0, 0.5f, 4}, {-1, 0, 0}, 1}, {{-100, 0.5f, 0}, {1, 0, 0}, 1}};
    // Ground height on the ridge line; the first glider starts 25 m above it and 20 m to the
    // south.
    const float crest = height(-100, 560);
    starts_[1] = {{{-100, crest + 25, 540}, {1, 0, 0}, 0}, {{150, height(150, 560) + 25, 540}, {-1, 0, 0}, 0},
                  {{0, 0.5f, -20}, {1, 0, 0}, 1}};
    starts_[2] = {{{10, 0.5f, -30}, {1, 0, 0}, 1}, {{-10, 0.5f, -30}, {1, 0, 0}, 1}};
    starts_[3] = {{{-460, kWaterLevel + 0.2f, -420}, {1, 0, 0}, 1}};

    // Thermals over the ploughed and crop fields, leaning downwind at the top.
    const float thermalSpots[][2] = {{-320, -180}, {350, 120}, {-600, 420}, {250, -420}, {-150, 260}};
    for (const auto& p : thermalSpots) {
        const float y = height(p[0], p[1]);
        thermals_.push_back({{p[0], y, p[1]}, {p[0] + 60, y + 380, p[1] + 40}, 28, 70});
    }

    // Must come after the hub and the crest are known, since the windmill and wind sounds are
    // placed by them.
    sounds_ = {
        {"birds.wav", 2, {-430, 6, -420}, 0, {240, 20, 240}, 4000, 11000},
        {"wind.wav", 1, {-100, crest + 2, 560}, 90, {}, 0, 0},
        {"water.wav", 1, lakeCentre(), lakeRadius(), {}, 0, 0},
        {"windmill.wav", 1, windmillHub_, 8, {}, 0, 0},
        {"skylark.wav", 2, {0, 30, 250}, 0, {600, 60, 300}, 6000, 16000},
    };
}

// The shape of the ground before it is sampled. Later steps override earlier ones: the flat levels
// the hills and ridge, then the lake is cut into the result.
float FieldDesign::naturalHeight(float x, float z) const
{
    const float gentle = 4.5f * fbm(x, z, 5, 3, 11);
    // The hills begin 600 m from the centre along the larger coordinate and are complete at 960 m,
    // where they are 12 to 80 m high.
    const float edge = smoothstep(600, 960, std::max(std::fabs(x), std::fabs(z)));
    const float hills = edge * (46 + 34 * fbm(x, z, 6, 4, 23));

    // The ridge runs east-west north of the field; its steep face looks south
    // over the strip, its back falls gently into the northern hills.
    const float along = smoothstep(-760, -560, x) * (1 - smoothstep(380, 560, x));
    const float dz = z - 560;
    // Both sides fall to 37 % of the crest, after 68 m on the south face but only after 170 m on
    // the north.
    const float profile = dz < 0 ? std::exp(-(dz / 68) * (dz / 68)) : std::exp(-(dz / 170) * (dz / 170));
    const float ridge = along * profile * (58 + 8 * fbm(x, z, 12, 2, 31));

    // Taking the larger keeps hills and ridge from piling up where they overlap.
    float h = gentle + std::max(hills, ridge);
    // Zero on the central flat, so the ground there is exactly level, and back to full height 140
    // m outside it.
    h *= smoothstep(0, 140, flatDistance(x, z));

    const float lake = length2(x - lakeCentre().x, z - lakeCentre().z) / lakeRadius();
    // The surrounding ground is pressed to 0 by 0.8 of the lake's radius, and a bowl is cut that
    // is 3.5 m deep at the centre and ends at 1.05 radii.
    if (lake < 1.8f)
        h = h * smoothstep(0.8f, 1.8f, lake) - 3.5f * (1 - smoothstep(0, 1.05f, lake));
    return h;
}

// Interpolates over the grid's triangles, not the smooth formula, so the result lies on the flat
// faces between samples. With fx = 0.25 and fz = 0.75 it is a / 4 + b / 2 + c / 4.
float FieldDesign::height(float x, float z) const
{
    const float gx = (wrap(x) + kHalfSize) / kCellSize, gz = (wrap(z) + kHalfSize) / kCellSize;
    // The clamp keeps i + 1 within the grid if rounding puts a wrapped coordinate right on the far
    // edge.
    const int i = std::clamp(int(std::floor(gx)), 0, kCells - 1);
    const int k = std::clamp(int(std::floor(gz)), 0, kCells - 1);
    const float fx = gx - float(i), fz = gz - float(k);
    const float a = gridHeight(i, k), b = gridHeight(i, k + 1), c = gridHeight(i + 1, k + 1), d = gridHeight(i + 1, k);
    // The cell's two triangles share the diagonal from (i, k) to (i + 1, k + 1).
    return fz >= fx ? a + fz * (b - a) + fx * (c - b) : a + fx * (d - a) + fz * (c - d);
}

// Each building stands level on the ground height at its centre, even where the ground slopes
// under it.
float FieldDesign::heightWithBuildings(float x, float z) const
{
    float h = height(x, z);
    for (const Building& b : buildings_) {
        const float top = buildingTop(b, x, z);
        if (top >= 0)
            h = std::max(h, height(b.x, b.z) + top);
    }
    return h;
}

Vector3 FieldDesign::normal(float x, float z) const
{
    const float e = kCellSize * 0.5f;
    // Height differences across one cell width, from half a cell on either side. Level ground
    // gives (0, 1, 0); a one in one rise along x gives (-0.71, 0.71, 0).
    return normalised({height(x - e, z) - height(x + e, z), 2 * e, height(x, z - e) - height(x, z + e)});
}

// Returns how strongly each layer covers a point. The values need not add up to 1: grass is the
// full base, and groundColour lays the others over it in turn.
std::array<float, LAYER_COUNT> FieldDesign::layerCover(float x, float z) const
{
    std::array<float, LAYER_COUNT> cover{};
    cover[GRASS] = 1;

    float mown = inside(x, z, -150, 150, -12, 12, 1.5f);
    mown = std::max(mown, inside(x, z, -25, 25, -45, -14, 1.5f));
    mown = std::max(mown, inside(x, z, 100, 120, -72, -12, 1.5f));
    cover[MOWN] = mown;

    const Vector3 n = normal(x, z);
    // Rise over run, taken from the normal: n.y = 0.8 gives 0.6 / 0.8 = 0.75. The lower limit on
    // n.y bounds the result on near-vertical faces.
    const float slope = std::sqrt(std::max(0.0f, 1 - n.y * n.y)) / std::max(n.y, 0.05f);

    // Ploughed fields of the patchwork, with grass margins along their hedges.
    const int cx = int(std::floor((x + kHalfSize) / 220)), cz = int(std::floor((z + kHalfSize) / 220));
    const float mx = std::fmod(x + kHalfSize, 220.0f), mz = std::fmod(z + kHalfSize, 220.0f);
    // Nothing is sown within 6 m of a field's edge, and the cover is full from 10 m inwards.
    const float margin = smoothstep(6, 10, std::min({mx, mz, 220 - mx, 220 - mz}));
    // Fields stay clear of the central flat, the outer hills and slopes above about 0.2.
    const float fieldZone = smoothstep(120, 170, flatDistance(x, z)) * (1 - smoothstep(560, 700, std::max(std::fabs(x), std::fabs(z)))) *
                            (1 - smoothstep(0.12f, 0.2f, slope));
    // One value for each 220 m field decides its use: below 0.3 it is ploughed, above 0.65 it
    // carries a crop, and between them it stays grass.
    const float kind = latticeValue(cx, cz, 7);
    float dirt = kind < 0.3f ? 0.9f * margin * fieldZone : 0.0f;
    cover[CROP] = kind > 0.65f ? 0.8f * margin * fieldZone : 0.0f;

    dirt = std::max(dirt, inside(x, z, 95, 125, -72, -58, 1.0f));                    // hangar apron
    // The farm track from the clubhouse to the farm, gently winding.
    {
        const float ax = -55, az = -98, bx = -515, bz = 172;
        const float vx = bx - ax, vz = bz - az, len2 = vx * vx + vz * vz;
        // Finds the nearest point on the straight line between the two ends, then shifts it
        // sideways by up to 18 m to bend the track. The clamp stops the track at its ends.
        const float t = std::clamp(((x - ax) * vx + (z - az) * vz) / len2, 0.0f, 1.0f);
        const float wobble = 18 * std::sin(t * 9.0f);
        const float px = ax + t * vx + wobble * (-vz) / std::sqrt(len2), pz = az + t * vz + wobble * vx / std::sqrt(len2);
        dirt = std::max(dirt, 1 - smoothstep(1.5f, 2.8f, length2(x - px, z - pz)));
    }
    for (const Building& b : buildings_)
        if (b.model == "barn.x")
            dirt = std::max(dirt, inside(x, z, b.x - 30, b.x + 30, b.z - 20, b.z + 55, 6));
    // Mud along the lake shore and under its water.
    if (length2(x - lakeCentre().x, z - lakeCentre().z) < lakeRadius() * 1.4f)
        dirt = std::max(dirt, smoothstep(kWaterLevel + 0.6f, kWaterLevel - 0.2f, height(x, z)));
    // Mown ground wins over dirt, so the apron and track don't show through the mowing.
    cover[DIRT] = dirt * (1 - mown);

    const float crags = smoothstep(0.5f, 0.8f, terrainNoise(x, z, 40, 53));
    const float patches = smoothstep(0.35f, 0.65f, terrainNoise(x, z, 64, 57));
    // Rock comes from patches on steep slopes or from crags on ground above 50 m, whichever is
    // stronger.
    cover[ROCK] = std::max(smoothstep(0.5f, 0.9f, slope) * patches, crags * smoothstep(50, 75, height(x, z)));
    return cover;
}

float FieldDesign::shade(float x, float z) const
{
    const Vector3 n = normal(x, z);
    const float lambert = std::max(0.0f, n.x * sunDirection_.x + n.y * sunDirection_.y + n.z * sunDirection_.z);
    // Dividing by the sun's height makes level ground 0.33 + 0.52 = 0.85. Faces turned away from
    // the sun get 0.33, and those turned towards it can reach the limit of 1.
    return std::clamp(0.33f + 0.52f * lambert / sunDirection_.y, 0.0f, 1.0f);
}

// Returns 0 for full sun up to 1 for full shadow. It walks a ray towards the sun over ground and
// buildings, then tests the trees separately as spheres.
float FieldDesign::shadow(float x, float z) const
{
    const Vector3 d = sunDirection_;
    // Lifted 5 cm so the ray doesn't catch on the ground it starts from.
    const Vector3 start{x, height(x, z) + 0.05f, z};
    float dark = 0;
    // Steps are 1 m near the point, where detail matters, and 3 m from 40 m on; nothing beyond 260
    // m casts a shadow here, except trees.
    for (float t = 1.0f; t < 260.0f; t += t < 40 ? 1.0f : 3.0f) {
        const Vector3 p = start + d * t;
        const float above = heightWithBuildings(p.x, p.z) - p.y;
        if (above > 0) {
            dark = 1;
            break;
        }
        // A ray that passes just above the ground gives a soft edge.
        dark = std::max(dark, 1 - smoothstep(0.0f, 0.35f, -above / t * 8));
    }
    for (const Tree& tree : trees_) {
        const Vector3 c{tree.x, height(tree.x, tree.z) + tree.height * 0.62f, tree.z};
        // The crown is a ball centred at 62 % of the tree's height; the trunk casts no shadow.
        const float r = tree.height * 0.32f;
        const Vector3 oc = start - c;
        const float b = oc.x * d.x + oc.y * d.y + oc.z * d.z;
        const float q = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z - r * r;
        // b < 0 means the crown lies towards the sun, and b * b - q is the squared radius less the
        // ray's squared distance from the centre. A grazing ray is only slightly dark, and a tree
        // never darkens beyond 0.85.
        if (b < 0 && b * b - q > 0)
            dark = std::max(dark, 0.85f * smoothstep(0, r * r * 0.5f, b * b - q));
    }
    return dark;
}

Colour FieldDesign::groundColour(float x, float z) const
{
    const auto cover = layerCover(x, z);
    // Noise from -1 to 1 that varies the tints slightly, so large areas don't look flat.
    const float n = fbm(x, z, 24, 3, 61);
    Colour c{0.29f + 0.03f * n, 0.44f + 0.05f * n, 0.15f};
    // The order matters, as each layer covers those before it: crop, mown grass, dirt, then rock
    // on top.
    c = mix(c, Colour{0.52f + 0.03f * n, 0.52f + 0.03f * n, 0.24f}, cover[CROP]);
    c = mix(c, Colour{0.36f, 0.52f, 0.19f}, cover[MOWN]);
    c = mix(c, Colour{0.42f + 0.04f * n, 0.33f + 0.03f * n, 0.22f}, cover[DIRT]);
    c = mix(c, Colour{0.50f + 0.05f * n, 0.48f + 0.05f * n, 0.45f + 0.05f * n}, cover[ROCK]);
    // The distance test limits the lake bed's tint to the lake, leaving other low ground alone.
    if (height(x, z) < kWaterLevel && length2(x - lakeCentre().x, z - lakeCentre().z) < lakeRadius() * 1.4f)
        c = mix(c, Colour{0.22f, 0.25f, 0.20f}, 0.7f);
    return c;
}

// Uses the first building that has a chimney, and returns a default vector if there is none. The
// point lies 1.2 m above the roof ridge.
Vector3 FieldDesign::chimneyTop() const
{
    for (const Building& b : buildings_) {
        if (b.chimney) {
            const float lx = b.width * 0.3f, lz = b.depth * 0.2f;
            const float c = std::cos(b.heading), s = std::sin(b.heading);
            return {b.x + lx * c + lz * s, height(b.x, b.z) + b.wallHeight + b.roofHeight + 1.2f, b.z - lx * s + lz * c};
        }
    }
    return {};
}

// Stands 10 m behind the first powered start, with the eye 1.7 m above the ground: the start at
// (0, -4) heading along +x gives x = -10, z = -4. List 0 must not be empty.
Vector3 FieldDesign::pilotEye() const
{
    const StartPoint& s = starts_[0].front();
    const Vector3 p = s.position - normalised(s.direction) * 10.0f;
    return {p.x, height(p.x, p.z) + 1.7f, p.z};
}

float FieldDesign::pilotHeading() const
{
    const Vector3 d = starts_[0].front().direction;
    // The angle is measured from +z towards +x, so the first start's direction (1, 0, 0) gives pi
    // / 2.
    return std::atan2(d.x, d.z);
}

} // namespace field
