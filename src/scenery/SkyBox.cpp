/*
 * Builds and draws a cube that surrounds the scene as its sky. Reading the scene block sets the
 * size, and the six face meshes are made from it at once, through the program's renderer, which
 * must therefore exist before loading. The normal and the mirrored draw share one routine for the
 * faces and differ in the matrix and render states they put around it. Culling calls leave the box
 * visible, and its sort key comes from its size instead of the eye.
 */
#include "scenery/SkyBox.h"

#include <cmath>
#include <ostream>

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "shell/Globals.h"

namespace vx {

namespace {

// Texture coordinates stop just inside the edge: on a texture 512 texels wide, 1/1024 is half a
// texel, the centre of the outermost one, so filtering does not reach past the border and show a
// seam.
constexpr float LO = 1.0f / 1024.0f;
constexpr float HI = 1023.0f / 1024.0f;

struct FaceCorner {
    float x, y, z, u, v;
};

// The triangles index the four corners and are wound to face the centre. In the first face, 3, 2,
// 0 has edges (2, 0, 0) and (0, 0, 2), whose cross product (0, -4, 0) points down into the box.
// Reordering corners means reordering the indices too.
struct FaceRecipe {
    const char* texture;
    FaceCorner corners[4];
    std::uint16_t triangles[6];
};

// Corners in units of SIZE.
constexpr FaceRecipe RECIPES[SkyBox::FACES] = {
    {"pos_y.bmp", {{-1, 1, 1, HI, HI}, {1, 1, 1, HI, LO}, {1, 1, -1, LO, LO}, {-1, 1, -1, LO, HI}}, {3, 2, 0, 0, 2, 1}},
    {"neg_y.bmp", {{-1, -1, 1, HI, LO}, {1, -1, 1, HI, HI}, {1, -1, -1, LO, HI}, {-1, -1, -1, LO, LO}}, {0, 2, 3, 1, 2, 0}},
    {"pos_z.bmp", {{-1, 1, 1, LO, LO}, {1, 1, 1, HI, LO}, {1, -1, 1, HI, HI}, {-1, -1, 1, LO, HI}}, {0, 2, 3, 1, 2, 0}},
    {"neg_z.bmp", {{-1, 1, -1, HI, LO}, {1, 1, -1, LO, LO}, {1, -1, -1, LO, HI}, {-1, -1, -1, HI, HI}}, {3, 2, 0, 0, 2, 1}},
    {"neg_x.bmp", {{-1, 1, -1, LO, LO}, {-1, 1, 1, HI, LO}, {-1, -1, 1, HI, HI}, {-1, -1, -1, LO, HI}}, {0, 2, 3, 1, 2, 0}},
    {"pos_x.bmp", {{1, 1, -1, HI, LO}, {1, 1, 1, LO, LO}, {1, -1, 1, LO, HI}, {1, -1, -1, HI, HI}}, {3, 2, 0, 0, 2, 1}},
};

} // namespace

SkyBox::SkyBox()
{
    objectType = SKY_BOX;
    frustumVisible = 1;
    isCollidable = 0;
    receivesShadows = 0;
}

SkyBox::~SkyBox() = default;

void SkyBox::buildSkyBoxFaces()
{
    for (int f = 0; f < FACES; ++f) {
        const FaceRecipe& recipe = RECIPES[f];
        MeshVertex vertices[4] = {};
        for (int c = 0; c < 4; ++c) {
            const FaceCorner& corner = recipe.corners[c];
            MeshVertex& v = vertices[c];
            v.x = corner.x * size;
            v.y = corner.y * size;
            v.z = corner.z * size;
            // Normals point to the centre.
            const float length = std::sqrt(corner.x * corner.x + corner.y * corner.y + corner.z * corner.z);
            // Every corner coordinate is 1 or -1, so length is the square root of 3 and never
            // zero; corner (1, 1, 1) gets about -0.577 on each axis.
            v.nx = -corner.x / length;
            v.ny = -corner.y / length;
            v.nz = -corner.z / length;
            v.u = corner.u;
            v.v = corner.v;
        }
        MeshMaterial material;
        material.material.diffuse = {1, 1, 1, 1};
        material.material.power = 50;
        material.textureFileName = recipe.texture;
        // Dropping the old mesh first keeps a face of an earlier size from surviving a failed
        // rebuild; drawFaces passes over a null face.
        faces_[std::size_t(f)].reset();
        createMeshFromArrays(faces_[std::size_t(f)], vx::renderer, vertices, recipe.triangles, 4, 6, &material, 1);
    }
}

void SkyBox::drawFaces(Renderer* renderer, const Matrix& world)
{
    GfxDevice* device = renderer->device();
    // With wrapping, filtering at a face's edge would mix in texels from the opposite edge. Wrap
    // is put back after the loop for later draws.
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    renderer->setWorldTransform(world);
    for (const auto& f : faces_) {
        if (f)
            renderer->drawMesh(f.get());
    }
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
}

void SkyBox::drawModel(Renderer* renderer)
{
    renderer->disableFog();
    renderer->disableLighting();
    // The box leaves no depth behind, so objects drawn later are not hidden by it even when they
    // lie beyond its faces.
    renderer->setZWriteEnable(false);
    drawFaces(renderer, worldMatrix);
    renderer->enableLighting();
    renderer->enableFog();
    renderer->setZWriteEnable(true);
}

void SkyBox::drawReflected(Renderer* renderer, const Plane& plane)
{
    renderer->disableFog();
    renderer->disableLighting();
    // The world matrix applies first and the mirror second, since vectors multiply from the left.
    drawFaces(renderer, matrixMultiply(worldMatrix, matrixReflect(plane)));
    renderer->enableLighting();
    renderer->enableFog();
}

void SkyBox::cullToFrustum(Renderer*) { frustumVisible = 1; }

void SkyBox::cullForReflection(Renderer*, const Matrix&, const Plane&) { reflectionVisible = 1; }

// A squared length, as if the box stood one half side away from wherever the eye is.
void SkyBox::cullByDistance(const Vector3&) { sortKey = size * size; }

void SkyBox::writeSceneBlock(std::ostream& out)
{
    // The size is all that needs saving, because the faces are rebuilt from it on reading.
    if (!savedInScene)
        return;
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << "SIZE " << size << "  \t";
}

bool SkyBox::readSceneBlock(std::istream& in, SceneBase*)
{
    // The negated comparison also turns away NaN, and isfinite turns away infinity, before the
    // size reaches any vertex.
    if (!readGroup(in, size) || !(size > 0) || !std::isfinite(size))
        return false;
    worldMatrix = Matrix::identity();
    buildSkyBoxFaces();
    boundCentre = Vector3();
    boundRadius = std::sqrt(2.0f) * size;
    boundRadiusSq = boundRadius * boundRadius;
    return true;
}

} // namespace vx
