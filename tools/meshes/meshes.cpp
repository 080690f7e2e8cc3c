// Writes the small meshes of the menus and the flight as text .x files into
// <content folder>/pics: the wind page's arrow (windArrow.x) and ground
// (windTerrain.x), and the bullet (bulletmesh.x).
//
// Coordinates are left-handed with y up; front faces wind clockwise, so the
// cross product of a face's first two edges points out of it.

#include "host/xfile/XFile.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};

V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalised(V3 a) {
    double l = std::sqrt(dot(a, a));
    return l > 1e-12 ? a * (1.0 / l) : V3{0, 1, 0};
}

struct Material {
    double r, g, b, a;
    double power;
    double sr, sg, sb;
};

class MeshBuilder {
public:
    int addMaterial(const Material& m) {
        vx::XMaterial x;
        x.material.diffuse = {float(m.r), float(m.g), float(m.b), float(m.a)};
        x.material.power = float(m.power);
        x.material.specular = {float(m.sr), float(m.sg), float(m.sb), 1};
        x.material.emissive = {0, 0, 0, 0};
        mesh_.materials.push_back(x);
        return static_cast<int>(mesh_.materials.size()) - 1;
    }
    int vertex(V3 p, V3 n, double u, double v) {
        n = normalised(n);
        positions_.push_back(p);
        mesh_.vertices.push_back({float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z), float(u),
            float(v)});
        return static_cast<int>(positions_.size()) - 1;
    }
    // A triangle facing along `outward`: its winding is chosen to match.
    void triangle(int a, int b, int c, V3 outward, int material) {
        V3 n = cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
        if (dot(n, outward) < 0)
            std::swap(b, c);
        for (int i : {a, b, c})
            mesh_.indices.push_back(static_cast<std::uint16_t>(i));
        mesh_.attributes.push_back(static_cast<std::uint32_t>(material));
    }
    // A flat quad (corners in order around it) with its own vertices.
    void flatQuad(V3 a, V3 b, V3 c, V3 d, V3 outward, int material) {
        V3 n = normalised(outward);
        int i = vertex(a, n, 0, 0), j = vertex(b, n, 1, 0), k = vertex(c, n, 1, 1), l = vertex(d, n, 0, 1);
        triangle(i, j, k, n, material);
        triangle(i, k, l, n, material);
    }
    void flatTriangle(V3 a, V3 b, V3 c, V3 outward, int material) {
        V3 n = normalised(outward);
        triangle(vertex(a, n, 0, 0), vertex(b, n, 1, 0), vertex(c, n, 0, 1), n, material);
    }
    bool write(const std::string& path) const { return vx::writeXFile(path, mesh_) == 0; }

private:
    // The exact positions, for the winding tests.
    std::vector<V3> positions_;
    vx::MeshData mesh_;
};

// A closed prism: the polygon (x, z pairs, in order around it) between
// heights y0 and y1, with flat-shaded caps and sides.
void prism(MeshBuilder& m, const std::vector<std::array<double, 2>>& outline, double y0, double y1, int material) {
    const std::size_t n = outline.size();
    V3 centre{0, 0, 0};
    for (const auto& p : outline)
        centre = centre + V3{p[0], 0, p[1]} * (1.0 / n);
    for (int cap = 0; cap < 2; ++cap) {
        double y = cap ? y1 : y0;
        V3 up{0, cap ? 1.0 : -1.0, 0};
        int c = m.vertex({centre.x, y, centre.z}, up, 0.5, 0.5);
        std::vector<int> ring;
        for (const auto& p : outline)
            ring.push_back(m.vertex({p[0], y, p[1]}, up, 0.5 + p[0] * 0.25, 0.5 + p[1] * 0.25));
        for (std::size_t i = 0; i < n; ++i)
            m.triangle(c, ring[i], ring[(i + 1) % n], up, material);
    }
    for (std::size_t i = 0; i < n; ++i) {
        V3 a{outline[i][0], y0, outline[i][1]}, b{outline[(i + 1) % n][0], y0, outline[(i + 1) % n][1]};
        V3 edge = b - a;
        V3 out = normalised(V3{edge.z, 0, -edge.x});
        V3 mid = (a + b) * 0.5 - V3{centre.x, 0, centre.z};
        if (dot(out, mid) < 0)
            out = out * -1;
        m.flatQuad(a, b, {b.x, y1, b.z}, {a.x, y1, a.z}, out, material);
    }
}

bool windArrow(const std::string& dir) {
    // Tail at +z, point at -z: turned by the wind direction it shows the way
    // the wind blows (the direction setting names where it comes from).
    MeshBuilder m;
    int body = m.addMaterial({0.95, 0.35, 0.1, 1, 30, 0.8, 0.8, 0.8});
    int head = m.addMaterial({1.0, 0.85, 0.2, 1, 30, 0.9, 0.9, 0.9});
    // The arrow's outline is concave, so it is built from a convex head and a
    // convex shaft.
    prism(m, {{0.0, -1.0}, {0.45, -0.35}, {-0.45, -0.35}}, -0.08, 0.08, head);
    prism(m, {{0.15, -0.36}, {0.15, 0.8}, {0.0, 1.0}, {-0.15, 0.8}, {-0.15, -0.36}}, -0.07, 0.07, body);
    return m.write(dir + "/windArrow.x");
}

double groundHeight(double x, double z) {
    return 0.12 * std::sin(x * 1.3 + 0.4) * std::cos(z * 1.1) + 0.06 * std::sin(x * 3.1 + z * 2.3);
}

bool windTerrain(const std::string& dir) {
    // A round patch of rolling grass with a mown strip, 6 m across.
    MeshBuilder m;
    int grass = m.addMaterial({0.3, 0.6, 0.22, 1, 5, 0.05, 0.05, 0.05});
    int strip = m.addMaterial({0.55, 0.78, 0.38, 1, 5, 0.05, 0.05, 0.05});
    int edge = m.addMaterial({0.35, 0.26, 0.16, 1, 5, 0, 0, 0});
    const int rings = 10, segments = 36;
    const double radius = 3.0;
    auto point = [&](int ring, int seg) {
        double r = radius * ring / rings, a = 2 * M_PI * seg / segments;
        double x = r * std::cos(a), z = r * std::sin(a);
        double h = ring == 0 ? groundHeight(0, 0) : groundHeight(x, z);
        if (std::fabs(x) < 0.35)
            h = groundHeight(0, z) * 0.3;
        return V3{x, h, z};
    };
    auto normalAt = [&](V3 p) {
        const double e = 0.01;
        double hx = groundHeight(p.x + e, p.z) - groundHeight(p.x - e, p.z);
        double hz = groundHeight(p.x, p.z + e) - groundHeight(p.x, p.z - e);
        return normalised(V3{-hx, 2 * e, -hz});
    };
    std::vector<std::vector<int>> idx(rings + 1, std::vector<int>(segments));
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            if (r == 0 && s > 0) {
                idx[r][s] = idx[0][0]; // one vertex at the centre
                continue;
            }
            V3 p = point(r, s);
            idx[r][s] = m.vertex(p, normalAt(p), 0.5 + p.x / (2 * radius), 0.5 + p.z / (2 * radius));
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int s1 = (s + 1) % segments;
            V3 mid = (point(r, s) + point(r + 1, s1)) * 0.5;
            int mat = std::fabs(mid.x) < 0.35 ? strip : grass;
            if (r == 0) {
                m.triangle(idx[0][0], idx[1][s], idx[1][s1], {0, 1, 0}, mat);
                continue;
            }
            m.triangle(idx[r][s], idx[r + 1][s], idx[r + 1][s1], {0, 1, 0}, mat);
            m.triangle(idx[r][s], idx[r + 1][s1], idx[r][s1], {0, 1, 0}, mat);
        }
    // A skirt of earth round the edge, so the patch reads as a slab.
    for (int s = 0; s < segments; ++s) {
        int s1 = (s + 1) % segments;
        V3 a = point(rings, s), b = point(rings, s1);
        V3 out = normalised(V3{a.x + b.x, 0, a.z + b.z});
        m.flatQuad(a, b, {b.x, -0.35, b.z}, {a.x, -0.35, a.z}, out, edge);
    }
    return m.write(dir + "/windTerrain.x");
}

bool bulletMesh(const std::string& dir) {
    // A glowing tracer, 0.2 m long along +z (the direction of flight).
    MeshBuilder m;
    int glow = m.addMaterial({1.0, 0.85, 0.3, 1, 10, 1, 1, 0.8});
    const int sides = 8;
    const double r = 0.025, back = -0.1, front = 0.1;
    std::vector<std::array<double, 2>> ring;
    for (int i = 0; i < sides; ++i) {
        double a = 2 * M_PI * i / sides;
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    V3 tip{0, 0, front + 0.04}, tail{0, 0, back};
    for (int i = 0; i < sides; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % sides];
        V3 a{p[0], p[1], back}, b{q[0], q[1], back}, c{q[0], q[1], front}, d{p[0], p[1], front};
        V3 out = normalised(V3{p[0] + q[0], p[1] + q[1], 0});
        m.flatQuad(a, b, c, d, out, glow);
        m.flatTriangle(d, c, tip, normalised(out + V3{0, 0, 0.8}), glow);
        m.flatTriangle(a, b, tail, {0, 0, -1}, glow);
    }
    return m.write(dir + "/bulletmesh.x");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    std::string pics = std::string(argv[1]) + "/pics";
    bool ok = windArrow(pics) && windTerrain(pics) && bulletMesh(pics);
    if (!ok)
        std::fprintf(stderr, "cannot write the meshes into %s\n", pics.c_str());
    return ok ? 0 : 1;
}
