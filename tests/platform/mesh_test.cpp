/*
 * Builds meshes from plain arrays and from .x files, then checks the box, radius, faces, materials
 * and result codes. createMeshFromArrays and loadMeshFile both return a code and hand the mesh
 * over through a unique_ptr, so the tests assert a code of 0 before they read a mesh. Failed calls
 * are checked for leaving that pointer as it was. The file tests first enter a directory with
 * ScopedDirectory, because meshes are loaded and saved by plain name.
 */
#include "host/files/Files.h"
#include "host/xfile/MeshBuilder.h"
#include "platform/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace vx;

namespace {

const std::string FIXTURES = std::string(VOLANTRIX_TEST_DATA) + "/xfile";

MeshVertex at(float x, float y, float z) { return {x, y, z, 0, 1, 0, 0, 0}; }

// Ambient and emissive get values that a finished mesh must not show: ambient differs from
// diffuse, and emissive is not zero. A mesh that merely copied its materials would fail the
// material checks.
MeshMaterial material(const GfxColourValue& diffuse, const std::string& texture = {})
{
    MeshMaterial m;
    m.material.diffuse = diffuse;
    m.material.ambient = {0, 0, 0, 1};
    m.material.specular = {0.5f, 0.5f, 0.5f, 1};
    m.material.emissive = {0.2f, 0.2f, 0.2f, 1};
    m.material.power = 30;
    m.textureFileName = texture;
    return m;
}

void expectVector(const Vector3& a, const Vector3& b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

} // namespace

TEST(Mesh, BoundsTable)
{
    MeshBuilder box;
    box.addBox({-1, -2, -3}, {3, 2, 1}, 0);
    const std::vector<MeshVertex> boxVertices = box.data().vertices;
    // In the far row x is 2000000 for both points: the maximum rises to it while the minimum stays
    // at its starting 1000000, so the centre is 1500000. On y the same happens between -3000000
    // and -1000000. The points lie 500000, 1000000 and 5 from the centre, whose squares add up to
    // 1.25e12 + 25.
    const struct {
        const char* what;
        std::vector<MeshVertex> vertices;
        Vector3 minimum, maximum, centre;
        float radius;
    } cases[] = {
        // No vertex: the sentinels stay, the centre is their middle.
        {"empty", {}, {1000000, 1000000, 1000000}, {-1000000, -1000000, -1000000}, {0, 0, 0}, 0},
        {"one point", {at(1, 2, 3)}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 0},
        {"box", boxVertices, {-1, -2, -3}, {3, 2, 1}, {1, 0, -1}, std::sqrt(12.0f)},
        // The radius is about the box centre, not the mean of the points.
        {"triangle", {at(0, 0, 0), at(10, 0, 0), at(2, 4, 0)}, {0, 0, 0}, {10, 4, 0}, {5, 2, 0}, std::sqrt(29.0f)},
        // Beyond the sentinels only the side the point passes moves: no
        // landscape reaches a million units, and the box stays conservative.
        {"far", {at(2000000, -3000000, 0), at(2000000, -3000000, 10)}, {1000000, -3000000, 0},
         {2000000, -1000000, 10}, {1500000, -2000000, 5}, std::sqrt(1.25e12f + 25.0f)},
    };
    const MeshMaterial white = material({1, 1, 1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Mesh> mesh;
        // A null index array is valid as long as the index count is 0. The assertion ends the test
        // on failure, since the mesh is dereferenced next.
        ASSERT_EQ(createMeshFromArrays(mesh, nullptr, c.vertices.data(), nullptr, int(c.vertices.size()), 0, &white, 1),
                  0);
        expectVector(mesh->boxMinimum(), c.minimum);
        expectVector(mesh->boxMaximum(), c.maximum);
        expectVector(mesh->boundingCentre(), c.centre);
        EXPECT_FLOAT_EQ(mesh->boundingRadius(), c.radius);
        EXPECT_EQ(mesh->vertexCount(), int(c.vertices.size()));
        EXPECT_EQ(mesh->faceCount(), 0);
    }
}

TEST(Mesh, SevenIndicesMakeTwoFacesAndCopyOnlyThose)
{
    const std::vector<MeshVertex> v = {at(0, 0, 0), at(0, 0, 1), at(1, 0, 1), at(1, 0, 0)};
    // Exactly seven on the heap, so a copy of more than whole faces would be
    // caught by the address sanitizer on either side.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 1};
    const MeshMaterial white = material({1, 1, 1, 1});
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(createMeshFromArrays(mesh, nullptr, v.data(), indices.data(), 4, 7, &white, 1), 0);
    EXPECT_EQ(mesh->faceCount(), 2);
    const XMesh* x = mesh->meshPointer();
    ASSERT_EQ(x->indices().size(), 6u);
    // This form of std::equal takes its length from the first range, so the size assertion above
    // keeps it within the seven source indices. The leftover seventh belongs to no face.
    EXPECT_TRUE(std::equal(x->indices().begin(), x->indices().end(), indices.begin()));
    // Attributes hold one material number per face. The arrays passed in carry none, so both faces
    // get 0.
    EXPECT_EQ(std::vector<uint32_t>(x->attributes().begin(), x->attributes().end()), (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(std::ranges::equal(x->vertices(), v));
}

TEST(Mesh, FailedBuildsMakeNothingAndLeaveTheOutputAlone)
{
    const std::vector<MeshVertex> v(3);
    const std::vector<MeshVertex> tooMany(65536);
    const uint16_t indices[3] = {0, 1, 2};
    const MeshMaterial white = material({1, 1, 1, 1});
    // Each row spoils one argument of an otherwise good call. Missing materials give GFX_E_FAIL,
    // while bad counts or missing geometry arrays give GFXERR_INVALIDCALL.
    const struct {
        const char* what;
        const MeshVertex* vertices;
        const uint16_t* indices;
        int vertexCount, indexCount;
        const MeshMaterial* materials;
        int materialCount;
        int32_t result;
    } cases[] = {
        {"no material", v.data(), indices, 3, 3, &white, 0, GFX_E_FAIL},
        {"no material array", v.data(), indices, 3, 3, nullptr, 1, GFX_E_FAIL},
        {"negative vertex count", v.data(), indices, -1, 3, &white, 1, GFXERR_INVALIDCALL},
        {"negative index count", v.data(), indices, 3, -3, &white, 1, GFXERR_INVALIDCALL},
        {"too many vertices", tooMany.data(), indices, 65536, 3, &white, 1, GFXERR_INVALIDCALL},
        {"no vertex array", nullptr, indices, 3, 3, &white, 1, GFXERR_INVALIDCALL},
        {"no index array", v.data(), nullptr, 3, 3, &white, 1, GFXERR_INVALIDCALL},
    };
    // The output starts with a real mesh rather than null, so a failing call that reset or
    // replaced it would show as a changed address.
    std::unique_ptr<Mesh> previous;
    ASSERT_EQ(createMeshFromArrays(previous, nullptr, v.data(), indices, 3, 3, &white, 1), 0);
    const Mesh* kept = previous.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(createMeshFromArrays(previous, nullptr, c.vertices, c.indices, c.vertexCount, c.indexCount,
                                       c.materials, c.materialCount),
                  c.result);
        EXPECT_EQ(previous.get(), kept);
    }
}

TEST(Mesh, MaterialsTakeDiffuseAsAmbientAndLoseEmissive)
{
    const std::vector<MeshVertex> v = {at(0, 0, 0), at(0, 0, 1), at(1, 0, 0)};
    const uint16_t indices[3] = {0, 1, 2};
    // The second material has an alpha of 0.5, which shows that ambient takes over the whole
    // diffuse colour, alpha included.
    const MeshMaterial given[2] = {material({1, 0, 0, 1}, "wood.bmp"), material({0, 1, 0, 0.5f})};
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(createMeshFromArrays(mesh, nullptr, v.data(), indices, 3, 3, given, 2), 0);
    ASSERT_EQ(mesh->materialCount(), 2);
    const MeshMaterial& red = mesh->meshMaterials()[0];
    EXPECT_EQ(red.material.diffuse, (GfxColourValue{1, 0, 0, 1}));
    EXPECT_EQ(red.material.ambient, (GfxColourValue{1, 0, 0, 1}));
    EXPECT_EQ(red.material.emissive, (GfxColourValue{0, 0, 0, 0}));
    EXPECT_EQ(red.material.specular, (GfxColourValue{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(red.material.power, 30);
    EXPECT_EQ(red.textureFileName, "wood.bmp");
    EXPECT_EQ(mesh->meshMaterials()[1].material.ambient, (GfxColourValue{0, 1, 0, 0.5f}));
    EXPECT_TRUE(mesh->meshMaterials()[1].textureFileName.empty());
    // The caller's records are copied, not changed.
    EXPECT_EQ(given[0].material.ambient, (GfxColourValue{0, 0, 0, 1}));

    // A second set replaces the first whole.
    const MeshMaterial other = material({0, 0, 1, 1}, "sky.bmp");
    // One material replaces two, so a leftover would show in the count. The reference red may no
    // longer be valid after this call, so the records are fetched again below.
    mesh->setMeshMaterials(&other, 1, nullptr);
    ASSERT_EQ(mesh->materialCount(), 1);
    EXPECT_EQ(mesh->meshMaterials()[0].textureFileName, "sky.bmp");
    EXPECT_EQ(mesh->meshMaterials()[0].material.ambient, (GfxColourValue{0, 0, 1, 1}));
}

TEST(Mesh, LoadsTheFixtureAndFailsWithoutMaking)
{
    const ScopedDirectory here(FIXTURES);
    ASSERT_TRUE(here.ok());
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(loadMeshFile(mesh, nullptr, "roof.x"), 0);
    EXPECT_EQ(mesh->vertexCount(), 10);
    EXPECT_EQ(mesh->faceCount(), 4);
    expectVector(mesh->boxMinimum(), {10, 0, 0});
    expectVector(mesh->boxMaximum(), {11, 1, 1});
    expectVector(mesh->boundingCentre(), {10.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(mesh->boundingRadius(), std::sqrt(0.75f));
    ASSERT_EQ(mesh->materialCount(), 2);
    EXPECT_EQ(mesh->meshMaterials()[0].textureFileName, "wood.bmp");
    EXPECT_EQ(mesh->meshMaterials()[0].material.ambient, (GfxColourValue{1, 0, 0, 1}));
    EXPECT_EQ(mesh->meshMaterials()[1].material.emissive, (GfxColourValue{0, 0, 0, 0}));

    // A ray down through the roof's ridge side hits the second material's face.
    const RayHit hit = mesh->meshPointer()->intersect({10.9f, 5, 0.5f}, {0, -1, 0});
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(mesh->meshPointer()->attributes()[hit.faceIndex], 1u);
    // The ray starts at y = 5 and goes straight down, so a distance of 4.8 puts the hit at a
    // height of 0.2.
    EXPECT_NEAR(hit.distance, 5 - 0.2f, 1e-5);

    // Content names ignore case, as on the system the content was written for.
    std::unique_ptr<Mesh> upper;
    EXPECT_EQ(loadMeshFile(upper, nullptr, "ROOF.X"), 0);
    EXPECT_TRUE(upper);

    // From inside the fixture directory, ../xfile/roof.x leads back to the very file that loaded
    // above, so its refusal comes from the directory part and not from an absent file.
    const Mesh* kept = mesh.get();
    EXPECT_EQ(loadMeshFile(mesh, nullptr, "missing.x"), XFILEERR_FILENOTFOUND);
    // Only plain names are opened.
    EXPECT_EQ(loadMeshFile(mesh, nullptr, "../xfile/roof.x"), XFILEERR_FILENOTFOUND);
    EXPECT_EQ(loadMeshFile(mesh, nullptr, FIXTURES + "/roof.x"), XFILEERR_FILENOTFOUND);
    EXPECT_EQ(mesh.get(), kept);
}

TEST(Mesh, MalformedFileMakesNothing)
{
    const ScopedDirectory here(testing::TempDir());
    ASSERT_TRUE(here.ok());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. The mesh has three vertices, numbered 0 to 2, but its face uses
    // index 7.
    std::ofstream("mesh_bad.x") << "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;0;1;; 1; 3;0,1,7;; }\n";
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(loadMeshFile(mesh, nullptr, "mesh_bad.x"), GFXERR_INVALIDDATA);
    EXPECT_FALSE(mesh);
    std::remove("mesh_bad.x");
}

TEST(Mesh, SaveThenLoadGivesTheSameMesh)
{
    // Declared outside the block so that it outlives the stay in the fixture directory. Saving
    // then happens in the temporary directory and leaves the fixture alone.
    std::unique_ptr<Mesh> original;
    {
        const ScopedDirectory here(FIXTURES);
        ASSERT_EQ(loadMeshFile(original, nullptr, "roof.x"), 0);
    }
    const ScopedDirectory here(testing::TempDir());
    ASSERT_TRUE(here.ok());
    ASSERT_EQ(original->saveMeshFile("mesh_round_trip.x"), 0);
    std::unique_ptr<Mesh> again;
    ASSERT_EQ(loadMeshFile(again, nullptr, "mesh_round_trip.x"), 0);
    // Removed before the comparisons: both meshes are in memory by now, and a failed assertion
    // further down would otherwise leave the file behind.
    std::remove("mesh_round_trip.x");

    const XMesh* a = original->meshPointer();
    const XMesh* b = again->meshPointer();
    EXPECT_TRUE(std::ranges::equal(a->vertices(), b->vertices()));
    EXPECT_TRUE(std::ranges::equal(a->indices(), b->indices()));
    EXPECT_TRUE(std::ranges::equal(a->attributes(), b->attributes()));
    ASSERT_EQ(again->materialCount(), original->materialCount());
    // The saved materials already have ambient equal to diffuse and no emissive, so building from
    // them again changes nothing and whole records can be compared.
    for (int i = 0; i < again->materialCount(); ++i)
        EXPECT_EQ(again->meshMaterials()[i], original->meshMaterials()[i]) << "material " << i;
    expectVector(again->boundingCentre(), original->boundingCentre());
    EXPECT_EQ(again->boundingRadius(), original->boundingRadius());
}
