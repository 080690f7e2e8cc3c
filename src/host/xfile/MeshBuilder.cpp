/*
 * Builds a mesh from boxes, panels, grids and lofts, gathered in data_ as vertices, 16-bit
 * triangle indices and one material number per triangle. Each shape is first made in local vectors
 * with indices counted from 0, then append() shifts the indices and joins it to the mesh. A shape
 * that would pass XMESH_MAX_VERTICES is refused whole, with false returned and data_ unchanged.
 * Material numbers are the positions addMaterial() returns, so materials must keep their order.
 */
#include "host/xfile/MeshBuilder.h"

#include <initializer_list>

namespace vx {

namespace {

MeshVertex vertexAt(const Vector3& p, const Vector3& n, float u, float v)
{
    return {p.x, p.y, p.z, n.x, n.y, n.z, u, v};
}

// Four corners corner, +U, +U+V, +V as two triangles facing cross(U, V).
void quad(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vector3& corner,
          const Vector3& edgeU, const Vector3& edgeV)
{
    const Vector3 n = vector3Normalize(vector3Cross(edgeU, edgeV));
    // Taken before the corners are pushed, so quads can share one list: the second starts at 4 and
    // gets indices 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<uint16_t>(vertices.size());
    vertices.push_back(vertexAt(corner, n, 0, 0));
    vertices.push_back(vertexAt(corner + edgeU, n, 1, 0));
    vertices.push_back(vertexAt(corner + edgeU + edgeV, n, 1, 1));
    vertices.push_back(vertexAt(corner + edgeV, n, 0, 1));
    for (const int k : {0, 1, 2, 0, 2, 3})
        indices.push_back(static_cast<uint16_t>(base + k));
}

} // namespace

XMaterial MeshBuilder::plainMaterial(const GfxColourValue& diffuse, const std::string& textureFileName)
{
    XMaterial m;
    m.material.diffuse = diffuse;
    m.material.ambient = diffuse;
    m.material.specular = {0, 0, 0, 1};
    m.material.emissive = {0, 0, 0, 1};
    m.textureFileName = textureFileName;
    return m;
}

uint32_t MeshBuilder::addMaterial(const XMaterial& material)
{
    data_.materials.push_back(material);
    return static_cast<uint32_t>(data_.materials.size() - 1);
}

bool MeshBuilder::append(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                         uint32_t material)
{
    const size_t base = data_.vertices.size();
    // Tested before anything is inserted, so a refusal leaves no partial shape behind.
    if (base + vertices.size() > size_t(XMESH_MAX_VERTICES))
        return false;
    data_.vertices.insert(data_.vertices.end(), vertices.begin(), vertices.end());
    // With 100 vertices already present, local index 2 becomes 102. The cast to 16 bits relies on
    // XMESH_MAX_VERTICES being at most 65536.
    for (const uint16_t i : indices)
        data_.indices.push_back(static_cast<uint16_t>(base + i));
    // One entry per three indices: a box with 36 indices adds 12.
    data_.attributes.insert(data_.attributes.end(), indices.size() / 3, material);
    return true;
}

bool MeshBuilder::addBox(const Vector3& minimum, const Vector3& maximum, uint32_t material)
{
    const Vector3 dx{maximum.x - minimum.x, 0, 0};
    const Vector3 dy{0, maximum.y - minimum.y, 0};
    const Vector3 dz{0, 0, maximum.z - minimum.z};
    std::vector<MeshVertex> v;
    std::vector<uint16_t> i;
    // The edge order makes each normal point outwards, as dy x dz gives +x. This needs maximum
    // above minimum on every axis; one reversed axis turns all the faces inwards. Faces share no
    // vertices, 24 in all, which keeps the edges sharp.
    quad(v, i, minimum + dx, dy, dz);  // +x
    quad(v, i, minimum, dz, dy);       // -x
    quad(v, i, minimum + dy, dz, dx);  // +y
    quad(v, i, minimum, dx, dz);       // -y
    quad(v, i, minimum + dz, dx, dy);  // +z
    quad(v, i, minimum, dy, dx);       // -z
    return append(v, i, material);
}

bool MeshBuilder::addPanel(const Vector3& corner, const Vector3& edgeU, const Vector3& edgeV, uint32_t material,
                           bool twoSided)
{
    std::vector<MeshVertex> v;
    std::vector<uint16_t> i;
    quad(v, i, corner, edgeU, edgeV);
    // Swapping the edges reverses the normal and the winding; it also swaps the texture's u and v
    // on the back.
    if (twoSided)
        quad(v, i, corner, edgeV, edgeU);
    return append(v, i, material);
}

bool MeshBuilder::addGrid(const Vector3& origin, float sizeX, float sizeZ, int cellsX, int cellsZ,
                          uint32_t material, const std::function<float(float x, float z)>& height)
{
    // A line of cells needs one more point than it has cells: 2 by 3 cells take 3 * 4 = 12
    // vertices. Zero cells would divide by zero below.
    if (cellsX < 1 || cellsZ < 1 || size_t(cellsX + 1) * size_t(cellsZ + 1) > size_t(XMESH_MAX_VERTICES))
        return false;
    std::vector<MeshVertex> v;
    std::vector<uint16_t> idx;
    const int rowLength = cellsZ + 1;
    for (int i = 0; i <= cellsX; ++i) {
        for (int k = 0; k <= cellsZ; ++k) {
            const float x = origin.x + sizeX * float(i) / float(cellsX);
            const float z = origin.z + sizeZ * float(k) / float(cellsZ);
            // The height function gets x and z with the origin already added, and its result is an
            // offset from origin.y.
            const float y = origin.y + (height ? height(x, z) : 0.0f);
            v.push_back(vertexAt({x, y, z}, {0, 1, 0}, float(i) / float(cellsX), float(k) / float(cellsZ)));
        }
    }
    for (int i = 0; i < cellsX; ++i) {
        for (int k = 0; k < cellsZ; ++k) {
            // Vertices run along z first. With cellsZ = 3 a row holds 4, so cell i = 1, k = 2 has
            // a = 6, b = 7, c = 11, d = 10. Going +z before +x makes the triangles face +y for
            // positive sizes.
            const int a = i * rowLength + k;
            const int b = a + 1;              // next z
            const int c = a + rowLength + 1;  // next x and z
            const int d = a + rowLength;      // next x
            for (const int n : {a, b, c, a, c, d})
                idx.push_back(static_cast<uint16_t>(n));
        }
    }
    // A flat grid keeps the straight-up normals set above.
    if (height)
        computeVertexNormals(v, idx);
    return append(v, idx, material);
}

bool MeshBuilder::addLoft(std::span<const Vector2> section, std::span<const LoftStation> stations,
                          uint32_t material, bool capEnds)
{
    const size_t n = section.size();
    const size_t rings = stations.size();
    // Each ring stores n + 1 vertices and each cap a centre plus n rim points: 4 points, 3 rings
    // and caps need 15 + 10 = 25. A single ring would divide by zero in the v coordinate.
    if (n < 3 || rings < 2 || (n + 1) * rings + (capEnds ? 2 * (n + 1) : 0) > size_t(XMESH_MAX_VERTICES))
        return false;
    auto at = [&](size_t ring, size_t j) {
        const LoftStation& s = stations[ring];
        // The remainder lets j = n return to the first point, closing the ring.
        const Vector2& p = section[j % n];
        return Vector3{s.x + s.scaleX * p.x, s.y + s.scaleY * p.y, s.z};
    };
    // The first point is repeated at the end of every ring so the texture
    // wraps once around without a seam of shared vertices.
    std::vector<MeshVertex> v;
    std::vector<uint16_t> idx;
    for (size_t r = 0; r < rings; ++r)
        for (size_t j = 0; j <= n; ++j)
            v.push_back(vertexAt(at(r, j), {}, float(j) / float(n), float(r) / float(rings - 1)));
    for (size_t r = 0; r + 1 < rings; ++r) {
        for (size_t j = 0; j < n; ++j) {
            // With n = 4 a ring holds 5 vertices, so r = 1, j = 2 gives a = 7, b = 8, c = 13, d =
            // 12. The sides face outwards when the section runs counter-clockwise in x, y and the
            // stations go up in z, with positive scales.
            const size_t a = r * (n + 1) + j, b = a + 1, c = b + (n + 1), d = a + (n + 1);
            for (const size_t k : {a, b, c, a, c, d})
                idx.push_back(static_cast<uint16_t>(k));
        }
    }
    // Run before the caps exist, so it works on the sides alone and the caps keep their flat
    // normals.
    computeVertexNormals(v, idx);
    if (capEnds) {
        for (const bool last : {false, true}) {
            const size_t r = last ? rings - 1 : 0;
            const Vector3 normal{0, 0, last ? 1.0f : -1.0f};
            Vector3 centre;
            for (size_t j = 0; j < n; ++j)
                centre += at(r, j);
            // The mean of the rim points is the hub of a triangle fan, so every rim edge should be
            // in plain view from it.
            centre /= float(n);
            const auto c = static_cast<uint16_t>(v.size());
            v.push_back(vertexAt(centre, normal, 0.5f, 0.5f));
            for (size_t j = 0; j < n; ++j) {
                const Vector3 p = at(r, j);
                // The unscaled section is used, mapping -1..1 to 0..1 with v reversed: point (0,
                // 1) gets (0.5, 0).
                v.push_back(vertexAt(p, normal, 0.5f + section[j].x * 0.5f, 0.5f - section[j].y * 0.5f));
            }
            for (size_t j = 0; j < n; ++j) {
                const auto p0 = static_cast<uint16_t>(c + 1 + j);
                // The last triangle wraps to the first rim point: for n = 4, j = 3 joins c + 4 to
                // c + 1. The first cap swaps the two so that it faces -z.
                const auto p1 = static_cast<uint16_t>(c + 1 + (j + 1) % n);
                idx.push_back(c);
                idx.push_back(last ? p0 : p1);
                idx.push_back(last ? p1 : p0);
            }
        }
    }
    return append(v, idx, material);
}

} // namespace vx
