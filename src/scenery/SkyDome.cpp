/*
 * Generates a sky dome as one mesh and draws it directly or mirrored in a plane. Reading the scene
 * block fills the shape and texture values, and buildDome then turns them into vertices, indices
 * and a mesh. The base class's model pointer borrows the mesh that dome_ owns, so the two must
 * change together. Both draw calls go through drawDome, which sets up texture scaling and
 * mirroring and puts the device states back afterwards.
 */
#include "scenery/SkyDome.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "scenery/SceneryMesh.h"

namespace vx {

SkyDome::SkyDome()
{
    objectType = SKY_DOME;
    frustumVisible = 1;
    isCollidable = 0;
    receivesShadows = 0;
}

// dome_ is freed after this body but before the base destructor, so model is cleared to keep the
// base from seeing a freed mesh.
SkyDome::~SkyDome() { model = nullptr; }

bool SkyDome::buildDome()
{
    const int n = rings, m = segments;
    // At least two segments are needed because the angle step divides by m - 1. The product is
    // taken in 64 bits so that huge counts cannot overflow past the limit; the defaults give 1 + 4
    // * 41 = 165 vertices.
    if (n < 1 || m < 2 || 1 + static_cast<long long>(n) * m > MAX_VERTICES)
        return false;
    const float R = radius, H = height;
    // Half the approximate perimeter of an ellipse with half axes R and H, that is, the arc from
    // horizon to horizon over the top.
    const float spread = PI * std::sqrt((H * H + R * R) / 2);
    std::vector<MeshVertex> vertices(1 + static_cast<std::size_t>(n) * m);
    vertices[0].y = H;
    vertices[0].u = 0.5f;
    vertices[0].v = 0.5f;
    for (int i = 1; i <= n; ++i) {
        const float theta = static_cast<float>(i) * 90.0f / static_cast<float>(n) * (PI / 180.0f);
        const float r = R * std::sin(theta);
        const float y = H * std::cos(theta);
        const float d = std::sqrt((R - r) * (R - r) + y * y);
        // Distance from the texture's centre. On the horizon d is 0 and f is 0.5, reaching the
        // texture's edge; towards the top d / spread nears 0.45, so f falls to about 0.05 whatever
        // R and H are.
        const float f = 0.5f - d / spread;
        for (int j = 1; j <= m; ++j) {
            // Segment m repeats segment 1, so the texture closes around the seam.
            const float phi = static_cast<float>(j) * 360.0f / static_cast<float>(m - 1) * (PI / 180.0f);
            // Vertex 0 is the top and each ring takes m places after it: with 41 segments, ring 2
            // starts at vertex 42.
            MeshVertex& v = vertices[1 + static_cast<std::size_t>(i - 1) * m + (j - 1)];
            v.x = r * std::cos(phi);
            v.y = y;
            v.z = r * std::sin(phi);
            v.u = 0.5f - f * std::cos(phi);
            v.v = 0.5f - f * std::sin(phi);
        }
    }
    std::vector<uint16_t> indices;
    // One fan of m - 1 triangles and two such sets per band: the defaults give 40 * 3 * 7 = 840
    // indices.
    indices.reserve(static_cast<std::size_t>(m - 1) * 3 * (1 + 2 * static_cast<std::size_t>(n - 1)));
    const auto triangle = [&](int a, int b, int c) {
        indices.push_back(static_cast<uint16_t>(a));
        indices.push_back(static_cast<uint16_t>(b));
        indices.push_back(static_cast<uint16_t>(c));
    };
    for (int k = 0; k <= m - 2; ++k)
        triangle(0, k + 1, k + 2);
    // Each band joins a ring to the one below it, vertex a + m lying under a. With a single ring
    // there is no band and the fan is the whole dome.
    for (int b = 0; b <= n - 2; ++b) {
        for (int k = 0; k <= m - 2; ++k) {
            const int a = b * m + 1 + k;
            const int c = b * m + 1 + (k + 1) % m;
            triangle(a, a + m, c);
            triangle(c, a + m, c + m);
        }
    }
    std::unique_ptr<Mesh> mesh = makeSceneryMesh(vertices, indices, "dome.bmp");
    if (!mesh)
        return false;
    // Reached just on success, so a failed rebuild keeps the old dome. The move frees the earlier
    // mesh, which is why model is redirected at once.
    dome_ = std::move(mesh);
    model = dome_.get();
    return true;
}

void SkyDome::drawDome(Renderer* renderer, const Matrix& world)
{
    GfxDevice* device = renderer->device();
    Matrix texture = matrixScaling(textureScale, textureScale, 1.0f);
    // For two-component coordinates the translation sits in the third row: scale 2 and offset 0.25
    // turn u = 0.5 into 1.25.
    texture.m[2][0] = textureOffset;
    texture.m[2][1] = textureOffset;
    device->setTransform(TS_TEXTURE0, texture);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    // Mirroring folds coordinates beyond 1 back, 1.25 reading as 0.75, so a scaled texture meets
    // itself without a jump.
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_MIRROR);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_MIRROR);
    renderer->disableFog();
    renderer->disableLighting();
    renderer->setWorldTransform(world);
    renderer->drawMesh(dome_.get());
    renderer->enableLighting();
    renderer->enableFog();
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    device->setTransform(TS_TEXTURE0, Matrix::identity());
}

void SkyDome::drawModel(Renderer* renderer)
{
    if (!dome_)
        return;
    renderer->setZWriteEnable(false);
    drawDome(renderer, worldMatrix);
    renderer->setZWriteEnable(true);
}

void SkyDome::drawReflected(Renderer* renderer, const Plane& plane)
{
    if (dome_)
        drawDome(renderer, matrixMultiply(worldMatrix, matrixReflect(plane)));
}

void SkyDome::cullToFrustum(Renderer*) { frustumVisible = 1; }

void SkyDome::cullForReflection(Renderer*, const Matrix&, const Plane&) { reflectionVisible = 1; }

void SkyDome::cullByDistance(const Vector3&) { sortKey = radius * radius; }

void SkyDome::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << "SIZE " << radius << " " << height << "  \t";
    out << "RES " << rings << " " << segments << "  \t";
    out << "TEX " << textureScale << " " << textureOffset << "  \t";
}

bool SkyDome::readSceneBlock(std::istream& in, SceneBase*)
{
    // The groups are read in the order writeSceneBlock puts them out: size, resolution, texture.
    if (!readGroup(in, radius, height) || !readGroup(in, rings, segments) ||
        !readGroup(in, textureScale, textureOffset))
        return false;
    worldMatrix = Matrix::identity();
    if (!buildDome())
        return false;
    boundCentre = Vector3();
    boundRadius = radius;
    boundRadiusSq = radius * radius;
    return true;
}

} // namespace vx
