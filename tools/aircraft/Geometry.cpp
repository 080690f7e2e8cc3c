/*
 * Builds the meshes of aircraft parts, mostly by sweeping a closed two-dimensional section through
 * stations along z. A loft always runs along z, so panels, blades, discs and wheels are then
 * turned to bring that axis onto the span, shaft or axle. Parts made of several pieces build each
 * with its own MeshBuilder and join them with appendMesh, which renumbers indices and materials.
 * Pieces must be turned and moved before they are joined, because rotateAxes and translate act on
 * every vertex of a mesh.
 */
#include "Geometry.h"

#include <cmath>
#include <numbers>

namespace vxtools {

using vx::LoftStation;
using vx::MeshBuilder;
using vx::Vector2;

// Both base counts are read before anything is inserted, since they are the offsets for b's
// numbers. If a has 24 vertices and one material, b's index 3 becomes 27 and its material 0
// becomes 1. Indices are 16 bits wide, so the joined mesh must stay within 65536 vertices.
void appendMesh(MeshData& a, const MeshData& b)
{
    const auto base = static_cast<uint16_t>(a.vertices.size());
    const auto materialBase = static_cast<uint32_t>(a.materials.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (const uint16_t i : b.indices)
        a.indices.push_back(static_cast<uint16_t>(base + i));
    for (const uint32_t m : b.attributes)
        a.attributes.push_back(materialBase + m);
    a.materials.insert(a.materials.end(), b.materials.begin(), b.materials.end());
}

// The new axes must form a right-handed set. The triangle indices are left alone, so a mirrored
// set would turn the surfaces inside out. Normals go through the same turn, which is right only
// because a rotation keeps lengths and angles.
void rotateAxes(MeshData& mesh, const Vector3& newX, const Vector3& newY, const Vector3& newZ)
{
    auto turn = [&](float& x, float& y, float& z) {
        // Computed in full before writing back, because x, y and z are references and each result
        // needs all three old values.
        const Vector3 r = newX * x + newY * y + newZ * z;
        x = r.x;
        y = r.y;
        z = r.z;
    };
    for (auto& v : mesh.vertices) {
        turn(v.x, v.y, v.z);
        turn(v.nx, v.ny, v.nz);
    }
}

// Normals are left out because a shift does not change directions.
void translate(MeshData& mesh, const Vector3& by)
{
    for (auto& v : mesh.vertices) {
        v.x += by.x;
        v.y += by.y;
        v.z += by.z;
    }
}

namespace {

constexpr float PI = std::numbers::pi_v<float>;

MeshData single(MeshBuilder& b) { return b.take(); }

// Counter-clockwise circle of unit radius.
std::vector<Vector2> circle(int points)
{
    std::vector<Vector2> s;
    for (int i = 0; i < points; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated at the
        // end.
        const float a = 2 * PI * float(i) / float(points);
        s.push_back({std::cos(a), std::sin(a)});
    }
    return s;
}

// A symmetric section of the given thickness ratio with a little camber, x
// from 0 (leading edge) to 1 (trailing edge), counter-clockwise.
std::vector<Vector2> aerofoilSection(float thickness)
{
    // The well-known NACA four-digit thickness polynomial, scaled so that the section is thickest
    // near x = 0.3, at half the thickness ratio on either side. A ratio of 0.1 gives about 0.05.
    // The coefficients add up to 0, closing the section at x = 1.
    auto halfThickness = [&](float x) {
        return thickness / 0.2f
            * (0.2969f * std::sqrt(x) - 0.126f * x - 0.3516f * x * x + 0.2843f * x * x * x
               - 0.1036f * x * x * x * x);
    };
    // Highest at mid-chord, where it is 0.02 of the chord, and zero at both edges.
    auto camber = [](float x) { return 0.08f * x * (1 - x); };
    constexpr int n = 12;
    std::vector<Vector2> s;
    // Upper surface from the trailing edge forward, then the lower one back.
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        // Cosine spacing crowds points towards both edges, where the outline curves most or ends.
        // x runs from 1 down to about 0.017; the leading edge point itself comes from the lower
        // loop, so no point appears twice.
        const float x = 0.5f * (1 + std::cos(PI * t));
        // The floor of 0.002 keeps the two surfaces apart at the edges, where the polynomial
        // reaches zero.
        s.push_back({x, camber(x) + std::max(halfThickness(x), 0.002f)});
    }
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        const float x = 0.5f * (1 - std::cos(PI * t));
        s.push_back({x, camber(x) - std::max(halfThickness(x), 0.002f)});
    }
    return s;
}

// An aerofoil lofted along z from z0 (chord c0) to z1 (chord c1), the quarter
// chord on x = 0 and the leading edge towards -x.
MeshData aerofoilLoft(float z0, float z1, float c0, float c1, float thickness, const XMaterial& material)
{
    const std::vector<Vector2> section = aerofoilSection(thickness);
    std::vector<LoftStation> stations;
    constexpr int n = 6;
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        const float c = c0 + (c1 - c0) * t;
        // The shift of a quarter chord puts section x = 0.25 on the z axis whatever the taper. A
        // chord of 0.4 runs from -0.1 to 0.3.
        stations.push_back({z0 + (z1 - z0) * t, -0.25f * c, 0, c, c});
    }
    MeshBuilder b;
    b.addLoft(section, stations, b.addMaterial(material), true);
    return single(b);
}

} // namespace

// Expects stations listed from nose to tail, with z falling. The section has unit half-axes, so
// each station's half sizes scale it directly.
MeshData fuselage(const std::vector<FuselageStation>& stations, const XMaterial& material)
{
    // A superellipse: flatter sides than an ellipse, as built-up fuselages have.
    std::vector<Vector2> section;
    constexpr int n = 20;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * PI * float(i) / float(n);
        const float c = std::cos(a), s = std::sin(a);
        // The power is taken of the absolute value and the sign put back, because a negative
        // number to a fractional power is NaN. An exponent below 1 pushes points outwards: at 36
        // degrees, (0.81, 0.59) becomes (0.88, 0.73).
        section.push_back({std::copysign(std::pow(std::fabs(c), 0.6f), c),
                           std::copysign(std::pow(std::fabs(s), 0.6f), s)});
    }
    std::vector<LoftStation> loft;
    // Stations run tail to nose so z increases.
    for (auto it = stations.rbegin(); it != stations.rend(); ++it)
        loft.push_back({it->z, 0, it->y, it->halfWidth, it->halfHeight});
    MeshBuilder b;
    b.addLoft(section, loft, b.addMaterial(material), true);
    return single(b);
}

MeshData panel(float span, float rootChord, float tipChord, float thickness, bool rootAtPositiveX,
               const XMaterial& material)
{
    // c0 is the chord at the end that lands on -span/2 after the turn, so a root at positive x
    // swaps the two.
    const float c0 = rootAtPositiveX ? tipChord : rootChord;
    const float c1 = rootAtPositiveX ? rootChord : tipChord;
    MeshData m = aerofoilLoft(-span / 2, span / 2, c0, c1, thickness, material);
    // Loft z becomes the span (x), loft x (leading edge at -x) the chord (-z).
    rotateAxes(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    return m;
}

MeshData blades(float radius, float rootChord, float tipChord, int bladeCount, const XMaterial& blade,
                const XMaterial& hub)
{
    MeshData all;
    const float hubRadius = radius * 0.12f;
    for (int k = 0; k < bladeCount; ++k) {
        MeshData m = aerofoilLoft(hubRadius, radius, rootChord, tipChord, 0.1f, blade);
        // Loft z along the blade (x); the chord lies along z.
        rotateAxes(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
        // Blade k is turned by its share of a full circle. With two blades the angles are 0 and
        // 180 degrees, giving one along +x and one along -x.
        const float a = 2 * PI * float(k) / float(bladeCount);
        const float c = std::cos(a), s = std::sin(a);
        // Turned about the shaft (y) to its place in the disc.
        rotateAxes(m, {c, 0, -s}, {0, 1, 0}, {s, 0, c});
        appendMesh(all, m);
    }
    appendMesh(all, disc(hubRadius, hubRadius * 0.8f, hub));
    return all;
}

MeshData disc(float radius, float thickness, const XMaterial& material)
{
    const std::vector<Vector2> section = circle(32);
    const LoftStation stations[] = {{-thickness / 2, 0, 0, radius, radius}, {thickness / 2, 0, 0, radius, radius}};
    MeshBuilder b;
    b.addLoft(section, stations, b.addMaterial(material), true);
    MeshData m = single(b);
    // Loft z becomes the shaft (y).
    rotateAxes(m, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    return m;
}

// The tread is full radius over the middle half of the width and narrows to 0.8 of it at both
// sides.
MeshData wheel(float radius, float width, float strutLength, const XMaterial& tyre, const XMaterial& strut)
{
    const std::vector<Vector2> section = circle(24);
    const LoftStation stations[] = {{-width / 2, 0, 0, radius * 0.8f, radius * 0.8f},
                                    {-width / 4, 0, 0, radius, radius},
                                    {width / 4, 0, 0, radius, radius},
                                    {width / 2, 0, 0, radius * 0.8f, radius * 0.8f}};
    MeshBuilder b;
    b.addLoft(section, stations, b.addMaterial(tyre), true);
    MeshData m = single(b);
    // Loft z becomes the axle (x).
    rotateAxes(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    if (strutLength > 0) {
        // Half the strut's thickness, never below 0.004: a radius of 0.02 would give 0.003 and is
        // raised.
        const float w = std::max(radius * 0.15f, 0.004f);
        MeshBuilder s;
        s.addBox({-w, 0, -w}, {w, strutLength, w}, s.addMaterial(strut));
        MeshData leg = single(s);
        // Places the strut's inner face against the wheel's +x side, with its foot at axle height.
        translate(leg, {width * 0.5f + w, 0, 0});
        appendMesh(m, leg);
    }
    return m;
}

MeshData box(const Vector3& size, const XMaterial& material)
{
    MeshBuilder b;
    b.addBox(size * -0.5f, size * 0.5f, b.addMaterial(material));
    return single(b);
}

MeshData skids(float halfTrack, float length, float height, const XMaterial& material)
{
    MeshData all;
    const std::vector<Vector2> tube = circle(10);
    const float r = 0.007f;
    for (const float side : {-1.0f, 1.0f}) {
        // The runner, turned up a little at the front.
        const LoftStation runner[] = {{-length / 2, side * halfTrack, 0, r, r},
                                      {length * 0.35f, side * halfTrack, 0, r, r},
                                      {length / 2, side * halfTrack, length * 0.06f, r, r}};
        MeshBuilder b;
        b.addLoft(tube, runner, b.addMaterial(material), true);
        appendMesh(all, single(b));
        for (const float z : {-length * 0.25f, length * 0.25f}) {
            MeshBuilder c;
            // The box corners go in as lower then upper, so the left side needs its ends swapped.
            // For a halfTrack of 0.1 the foot spans 0.055 to 0.1 on the right and -0.1 to -0.055
            // on the left.
            const float x0 = side > 0 ? halfTrack * 0.55f : -halfTrack;
            const float x1 = side > 0 ? halfTrack : -halfTrack * 0.55f;
            c.addBox({x0, 0, z - r}, {x1, height * 0.25f, z + r}, c.addMaterial(material));
            c.addBox({side * halfTrack * 0.55f - r, 0, z - r}, {side * halfTrack * 0.55f + r, height, z + r},
                     c.addMaterial(material));
            appendMesh(all, single(c));
        }
    }
    return all;
}

} // namespace vxtools
