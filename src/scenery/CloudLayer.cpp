/*
 * Draws a scrolling, textured cloud disc, a fan of triangles around a centre vertex that may sit
 * at another height than the rim. readSceneBlock fills the parameters and ends in buildCloudDisc,
 * which makes the mesh that both draw calls need. animateObject then moves only the texture
 * offset, which drawDisc turns into a texture matrix, so the vertices stay fixed. The culling
 * methods always keep the layer visible and only compute a sort key.
 */
#include "scenery/CloudLayer.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "scenery/SceneryMesh.h"
#include "scenery/WaterGeometry.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

constexpr float CLOUD_FOG_START = 1500.0f;
constexpr float CLOUD_FOG_END = 4000.0f;

} // namespace

CloudLayer::CloudLayer()
{
    objectType = CLOUDS;
    frustumVisible = 1;
    reflectionVisible = 1;
    alphaBlend = 1;
    isCollidable = 0;
    receivesShadows = 0;
    worldMatrix = Matrix::identity();
}

// model borrows the mesh owned by disc_; clearing it leaves the base class no dangling pointer
// once disc_ is destroyed.
CloudLayer::~CloudLayer() { model = nullptr; }

bool CloudLayer::buildCloudDisc()
{
    offset_[0] = initialOffset[0];
    offset_[1] = initialOffset[1];
    // The angle step divides by rimVertices - 1, so a count of 1 must not get through.
    if (rimVertices < 2 || rimVertices > MAX_RIM_VERTICES)
        return false;
    std::vector<MeshVertex> vertices(1 + static_cast<std::size_t>(rimVertices));
    vertices[0].y = centreHeight;
    for (int k = 1; k <= rimVertices; ++k) {
        // With 5 rim vertices the step is 90 degrees: k = 1 lies at 90 and k = 5 at 450, the same
        // place, so the last vertex closes the rim.
        const float angle = static_cast<float>(k) * 360.0f / static_cast<float>(rimVertices - 1) * (PI / 180.0f);
        MeshVertex& v = vertices[std::size_t(k)];
        v.x = radius * std::cos(angle);
        v.y = edgeHeight;
        v.z = radius * std::sin(angle);
    }
    for (MeshVertex& v : vertices) {
        v.ny = 1;
        // Maps x from -radius to radius onto 0 to 1, with the centre at 0.5.
        v.u = (v.x + radius) / (2 * radius);
        v.v = (v.z + radius) / (2 * radius);
    }
    std::vector<uint16_t> indices;
    // With 5 rim vertices this gives four triangles, from (0, 1, 2) to (0, 4, 5).
    for (int k = 0; k <= rimVertices - 2; ++k) {
        for (int i : {0, k + 1, k + 2})
            indices.push_back(static_cast<uint16_t>(i));
    }
    std::unique_ptr<Mesh> mesh = makeSceneryMesh(vertices, indices, textureName.value_or(std::string()));
    // On failure the previous disc_ and model stay in place.
    if (!mesh)
        return false;
    disc_ = std::move(mesh);
    model = disc_.get();
    return true;
}

void CloudLayer::animateObject(float dt)
{
    // Converts scene units to texture units: scale 4 and radius 1000 give 0.002, so a speed of 10
    // over 0.5 seconds scrolls by 0.01.
    const float k = radius > 0 ? textureScale / (2 * radius) : 0.0f;
    advanceScroll(offset_, k * velocity.x * dt, k * velocity.z * dt);
}

void CloudLayer::drawDisc(Renderer* renderer, const Matrix& world)
{
    GfxDevice* device = renderer->device();
    renderer->disableLighting();
    // Shows the disc from either side, and also when a reflection reverses its winding.
    renderer->setCullMode(CULL_NONE);
    renderer->setZWriteEnable(false);
    Matrix texture = matrixScaling(textureScale, textureScale, 1.0f);
    // For two-component coordinates the third row holds the translation: u = 0.5 with scale 4 and
    // offset 0.1 becomes 2.1.
    texture.m[2][0] = offset_[0];
    texture.m[2][1] = offset_[1];
    device->setTransform(TS_TEXTURE0, texture);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    // Mirroring makes neighbouring repeats meet at the same edge texels, so no seam shows.
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_MIRROR);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_MIRROR);
    renderer->enableAlphaBlend();
    renderer->setWorldTransform(world);
    renderer->drawMesh(disc_.get());
    renderer->disableAlphaBlend();
    // These resets write fixed values, not the ones found on entry; without them later meshes
    // would inherit the cloud's texture matrix and addressing.
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    device->setTransform(TS_TEXTURE0, Matrix::identity());
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
    renderer->enableLighting();
    renderer->setCullMode(CULL_CCW);
    renderer->setZWriteEnable(true);
}

void CloudLayer::drawModel(Renderer* renderer)
{
    if (!disc_)
        return;
    renderer->setFogRange(CLOUD_FOG_START, CLOUD_FOG_END);
    drawDisc(renderer, worldMatrix);
    if (scene) {
        renderer->setFogRange(scene->fogStart, scene->fogEnd);
        renderer->setFogColour(scene->fogColour);
    }
}

void CloudLayer::drawReflected(Renderer* renderer, const Plane& plane)
{
    // The world transform comes first, then the mirror; the fog range is left as the caller set
    // it.
    if (disc_)
        drawDisc(renderer, matrixMultiply(worldMatrix, matrixReflect(plane)));
}

void CloudLayer::cullToFrustum(Renderer*) { frustumVisible = 1; }

void CloudLayer::cullForReflection(Renderer*, const Matrix&, const Plane&) { reflectionVisible = 1; }

// Squared height difference only: an eye at 10 and a rim at 310 give 90000.
void CloudLayer::cullByDistance(const Vector3& eye) { sortKey = (eye.y - edgeHeight) * (eye.y - edgeHeight); }

void CloudLayer::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << (textureName ? *textureName : std::string("NULL")) << "  \t";
    out << "SIZE " << radius << "  \t";
    out << "RES " << rimVertices << "  \t";
    out << "POS " << edgeHeight << " " << centreHeight << "  \t";
    // Saves the starting offset, not the scrolled one, so a reloaded layer starts over.
    out << "TEX " << textureScale << " " << initialOffset[0] << " " << initialOffset[1] << "  \t";
    out << "VEL " << velocity.x << " " << velocity.z << "  \t";
}

bool CloudLayer::readSceneBlock(std::istream& in, SceneBase*)
{
    // Reading starts at the texture word, after the type name, and takes one word, so a texture
    // name cannot contain spaces.
    std::string word;
    if (!(in >> word))
        return false;
    if (word == "NULL")
        textureName.reset();
    else
        textureName = word;
    // The groups must keep writeSceneBlock's order, since labels are not compared; a failure keeps
    // the values already read but builds no new disc.
    if (!readGroup(in, radius) || !readGroup(in, rimVertices) || !readGroup(in, edgeHeight, centreHeight) ||
        !readGroup(in, textureScale, initialOffset[0], initialOffset[1]) || !readGroup(in, velocity.x, velocity.z))
        return false;
    worldMatrix = Matrix::identity();
    return buildCloudDisc();
}

} // namespace vx
