/*
 * Builds flat-shaded meshes out of separate triangles, and from them a gabled building. Faces all
 * end up in triangle(), which fixes the winding from an outward direction, computes one normal and
 * appends three fresh vertices, so neighbouring faces keep hard edges. quad() and box() are built
 * on it and report whether it succeeded. A material has to be registered first, because the index
 * that material() returns is what each triangle stores as its attribute. buildingMesh() works in
 * the building's own frame and leaves placing and turning to the scene file.
 */
#include "MeshParts.h"

#include <cmath>
#include <utility>

namespace field {

namespace {

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// Appends without looking for an equal entry, so a caller keeps the returned index and reuses it
// for every face of that material.
std::uint32_t MeshParts::material(const Colour& c, const std::string& texture, float specular)
{
    vx::XMaterial m;
    m.material.diffuse = {c.r, c.g, c.b, 1};
    m.material.ambient = {c.r, c.g, c.b, 1};
    m.material.specular = {specular, specular, specular, 1};
    m.material.emissive = {0, 0, 0, 1};
    m.material.power = 20;
    m.textureFileName = texture;
    data.materials.push_back(m);
    return std::uint32_t(data.materials.size() - 1);
}

bool MeshParts::triangle(Vector3 a, Vector3 b, Vector3 c, const Vector3& outward, std::uint32_t material, UV ta,
                         UV tb, UV tc)
{
    // Tested before anything is appended, so a refused triangle leaves the mesh unchanged and the
    // 16-bit indices below cannot wrap.
    if (data.vertices.size() + 3 > std::size_t(vx::XMESH_MAX_VERTICES))
        return false;
    // A clockwise front face has cross(b - a, c - a) along its normal.
    Vector3 n = cross(b - a, c - a);
    // Only the sign matters, so `outward` may be rough and need not be unit length. Swapping b and
    // c reverses the winding, and their texture coordinates must move with them.
    if (dot(n, outward) < 0) {
        std::swap(b, c);
        std::swap(tb, tc);
        n = -n;
    }
    const float l = std::sqrt(dot(n, n));
    // Zero area means no normal; returning here avoids dividing by zero.
    if (l <= 0)
        return false;
    n = n / l;
    const std::uint16_t first = std::uint16_t(data.vertices.size());
    for (const auto& [p, t] : {std::pair{a, ta}, std::pair{b, tb}, std::pair{c, tc}})
        data.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, t.u, t.v});
    for (int i = 0; i < 3; ++i)
        data.indices.push_back(std::uint16_t(first + i));
    data.attributes.push_back(material);
    return true;
}

bool MeshParts::quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& outward,
                     std::uint32_t material)
{
    // The && stops at the first failure, so a full mesh can be left with half a quad.
    return triangle(a, b, c, outward, material, {0, 0}, {1, 0}, {1, 1}) &&
           triangle(a, c, d, outward, material, {0, 0}, {1, 1}, {0, 1});
}

bool MeshParts::box(const Vector3& lo, const Vector3& hi, std::uint32_t m)
{
    const Vector3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    return quad(c[0], c[1], c[2], c[3], {0, 0, -1}, m) && quad(c[5], c[4], c[7], c[6], {0, 0, 1}, m) &&
           quad(c[4], c[0], c[3], c[7], {-1, 0, 0}, m) && quad(c[1], c[5], c[6], c[2], {1, 0, 0}, m) &&
           quad(c[3], c[2], c[6], c[7], {0, 1, 0}, m) && quad(c[4], c[5], c[1], c[0], {0, -1, 0}, m);
}

vx::MeshData buildingMesh(const Building& b)
{
    MeshParts p;
    const std::uint32_t wall = p.material(b.wall);
    const std::uint32_t roof = p.material(b.roof, {}, 0.1f);
    const std::uint32_t dark = p.material({0.12f, 0.13f, 0.15f});
    const std::uint32_t glass = p.material({0.20f, 0.28f, 0.36f}, {}, 0.6f);
    const float w = b.width / 2, d = b.depth / 2, h = b.wallHeight, r = b.roofHeight;
    // The walls reach below the base so the building sits into sloping ground.
    p.box({-w, -1.0f, -d}, {w, h, d}, wall);

    const float o = 0.4f; // eaves overhang
    const Vector3 ridgeL{-w - o, h + r, 0}, ridgeR{w + o, h + r, 0};
    // Continues the roof's slope past the wall: with r = 2, d = 4 and o = 0.4 the eaves hang 0.2
    // below the wall top.
    const float drop = r * o / d;
    p.quad({-w - o, h - drop, -d - o}, {w + o, h - drop, -d - o}, ridgeR, ridgeL, {0, d, -r}, roof);
    p.quad({w + o, h - drop, d + o}, {-w - o, h - drop, d + o}, ridgeL, ridgeR, {0, d, r}, roof);
    // The underside is a second pair of quads facing down, needed because faces are one-sided; it
    // sits 0.15 lower at the eaves.
    p.quad(ridgeL, ridgeR, {w + o, h - drop - 0.15f, -d - o}, {-w - o, h - drop - 0.15f, -d - o}, {0, -d, r}, roof);
    p.quad(ridgeR, ridgeL, {-w - o, h - drop - 0.15f, d + o}, {w + o, h - drop - 0.15f, d + o}, {0, -d, -r}, roof);
    p.triangle({-w, h, -d}, {-w, h, d}, {-w, h + r, 0}, {-1, 0, 0}, wall);
    p.triangle({w, h, -d}, {w, h, d}, {w, h + r, 0}, {1, 0, 0}, wall);

    const float f = -d - 0.03f; // just in front of the door wall
    if (b.hangarDoors) {
        p.quad({-w * 0.8f, 0, f}, {w * 0.8f, 0, f}, {w * 0.8f, h * 0.85f, f}, {-w * 0.8f, h * 0.85f, f}, {0, 0, -1},
               dark);
    } else {
        p.quad({-0.5f, 0, f}, {0.5f, 0, f}, {0.5f, 2.0f, f}, {-0.5f, 2.0f, f}, {0, 0, -1}, dark);
        // A 12 m wall gets three windows at x = -4, 0 and 4, and the middle one is skipped to
        // clear the door. Under 4 m the count is 0 and the division below is not reached.
        const int windows = int(b.width / 4);
        for (int i = 0; i < windows; ++i) {
            const float x = -w + (float(i) + 0.5f) * b.width / float(windows);
            if (std::fabs(x) < 1.2f)
                continue;
            const float y0 = std::min(1.0f, h * 0.35f), y1 = std::min(h - 0.4f, y0 + 1.1f);
            p.quad({x - 0.6f, y0, f}, {x + 0.6f, y0, f}, {x + 0.6f, y1, f}, {x - 0.6f, y1, f}, {0, 0, -1}, glass);
            p.quad({x + 0.6f, y0, -f}, {x - 0.6f, y0, -f}, {x - 0.6f, y1, -f}, {x + 0.6f, y1, -f}, {0, 0, 1}, glass);
        }
    }
    if (b.chimney) {
        const float cx = b.width * 0.3f, cz = b.depth * 0.2f;
        p.box({cx - 0.4f, h, cz - 0.4f}, {cx + 0.4f, h + r + 1.2f, cz + 0.4f}, p.material({0.5f, 0.3f, 0.25f}));
    }
    // A member is not moved implicitly on return, so without std::move the whole mesh would be
    // copied.
    return std::move(p.data);
}

} // namespace field
