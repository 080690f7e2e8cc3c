// Meshes on a real device: textures shared through the renderer's cache and
// a loaded .x mesh drawn subset by subset, read back as pixels.
#include "GraphicsFixture.h"

#include "host/files/Files.h"
#include "host/xfile/MeshBuilder.h"
#include "platform/Mesh.h"
#include "support/scratch_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace vx;
using vx::test::colourDistance;

namespace {

// A 24-bit bottom-up BMP of 0xRRGGBB pixels given top row first.
void writeBmp(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
{
    // A row of 4 pixels is 12 bytes and needs no padding, while 2 pixels are 6 bytes and take 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<uint8_t> f(size_t(54 + rowBytes * height));
    // Writes the low byte first, so a three-byte pixel 0xRRGGBB lands as blue, green, red, the
    // order a BMP uses.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            f[at + size_t(k)] = uint8_t(value >> (8 * k));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, uint32_t(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(rowBytes * height), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(size_t(54 + (height - 1 - y) * rowBytes + x * 3), pixels[size_t(y * width + x)], 3);
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// Runs each test from a scratch folder holding two small bitmaps, so that meshes can name their
// textures by bare file name.
class MeshDrawing : public vx::test::GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        scratch_ = std::make_unique<vx::test::ScratchFolder>("vx-mesh-drawing");
        folder_ = scratch_->path().string();
        // The folder has to exist before it can become the current directory, and the bitmaps
        // below are written to it by relative name.
        here_ = std::make_unique<ScopedDirectory>(folder_);
        ASSERT_TRUE(here_->ok());
        // Top half red, bottom half blue.
        std::vector<uint32_t> texels(16, 0xFF0000);
        // The texels run top row first, so the last 8 of 16 are the two lower rows.
        std::fill(texels.begin() + 8, texels.end(), 0x0000FF);
        writeBmp("halves.bmp", 4, 4, texels);
        writeBmp("grey.bmp", 2, 2, std::vector<uint32_t>(4, 0x808080));
    }

    void TearDown() override
    {
        // The directory object goes first, while the folder it refers to still exists; only then
        // is the folder removed.
        here_.reset();
        scratch_.reset();
        GraphicsFixture::TearDown();
    }

    // Builds a right triangle with corners (0,0), (0,1) and (1,0) in the plane z 0. Its normals
    // point to negative z, the side the cameras in these tests look from, and its white material
    // lets a texture show unchanged.
    std::unique_ptr<Mesh> triangle(const std::string& texture)
    {
        const MeshVertex v[3] = {{0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}};
        const uint16_t i[3] = {0, 1, 2};
        MeshMaterial m;
        m.material.diffuse = {1, 1, 1, 1};
        m.textureFileName = texture;
        std::unique_ptr<Mesh> mesh;
        EXPECT_EQ(createMeshFromArrays(mesh, renderer.get(), v, i, 3, 3, &m, 1), 0);
        return mesh;
    }

    std::unique_ptr<vx::test::ScratchFolder> scratch_;
    std::string folder_;
    std::unique_ptr<ScopedDirectory> here_;
};

} // namespace

TEST_F(MeshDrawing, TwoMeshesShareOneCachedTexture)
{
    std::unique_ptr<Mesh> a = triangle("grey.bmp");
    // The same file in another letter case must find the entry that is already cached, not load a
    // second copy.
    std::unique_ptr<Mesh> b = triangle("GREY.BMP");
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->meshTextures()[0], nullptr);
    EXPECT_EQ(a->meshTextures()[0], b->meshTextures()[0]);
    ASSERT_EQ(renderer->cachedTextureCount(), 1);
    EXPECT_EQ(renderer->cachedTextureReferences(0), 2);

    GfxTexture* shared = b->meshTextures()[0];
    // Destroying a mesh gives back its reference; the entry stays because the other mesh still
    // holds one.
    a.reset();
    ASSERT_EQ(renderer->cachedTextureCount(), 1);
    EXPECT_EQ(renderer->cachedTextureReferences(0), 1);
    EXPECT_EQ(renderer->cachedTexture(0), shared);
    EXPECT_EQ(b->meshTextures()[0], shared);
    // The survivor still draws with the texture: grey, not the white material.
    renderer->setViewTransform(matrixLookAtLH({0.25f, 0.25f, -2}, {0.25f, 0.25f, 0}, {0, 1, 0}));
    renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    renderer->drawMesh(b.get());
    renderer->endScene();
    // The camera aims at (0.25, 0.25), inside the triangle, so the centre pixel shows the texture.
    EXPECT_LE(colourDistance(pixel(32, 32), 0x808080), 8) << std::hex << pixel(32, 32);
    b.reset();
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
}

TEST_F(MeshDrawing, SecondMaterialSetGivesBackTheFirstTextures)
{
    std::unique_ptr<Mesh> mesh = triangle("grey.bmp");
    ASSERT_EQ(renderer->cachedTextureCount(), 1);
    MeshMaterial two[2];
    two[0].textureFileName = "halves.bmp";
    two[1].textureFileName = "grey.bmp";
    mesh->setMeshMaterials(two, 2, renderer.get());
    ASSERT_EQ(renderer->cachedTextureCount(), 2);
    // Grey was used by the old set and is used again by the new one. A count of 1 shows that the
    // old reference was given back; otherwise it would be 2.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(renderer->cachedTextureReferences(i), 1);
    EXPECT_NE(mesh->meshTextures()[0], nullptr);
    EXPECT_NE(mesh->meshTextures()[1], nullptr);

    // Names that are missing, absolute or leave the folder give no texture.
    MeshMaterial bad[3];
    bad[0].textureFileName = "missing.bmp";
    // This path and the next both lead to a file that exists, so they are refused for their form
    // and not because nothing is there.
    bad[1].textureFileName = folder_ + "/grey.bmp";
    bad[2].textureFileName = "../" + std::filesystem::path(folder_).filename().string() + "/grey.bmp";
    mesh->setMeshMaterials(bad, 3, renderer.get());
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh->meshTextures()[i], nullptr);
    // The refused name is still kept in the material; only the texture is null.
    EXPECT_EQ(mesh->meshMaterials()[1].textureFileName, folder_ + "/grey.bmp");
}

TEST_F(MeshDrawing, LoadedMeshDrawsItsSubsetsWithTextureAndMaterial)
{
    // Two quads facing the camera: the left one textured, the right one plain
    // green; the second is a referenced material.
    std::ofstream("panels.x") << R"(xof 0303txt 0032
Material Green { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
Mesh Panels {
 8;
 -2;1;0;, 0;1;0;, 0;-1;0;, -2;-1;0;,
 0;1;0;, 2;1;0;, 2;-1;0;, 0;-1;0;;
 2;
 4;0,1,2,3;,
 4;4,5,6,7;;
 MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList {
  2; 2; 0, 1;
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "Halves.bmp"; } }
  { Green }
 }
}
)";
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(loadMeshFile(mesh, renderer.get(), "panels.x"), 0);
    ASSERT_EQ(mesh->materialCount(), 2);
    // The first material names "Halves.bmp" while the file is halves.bmp, so letter case must not
    // matter here either. The referenced Green material has no texture.
    ASSERT_NE(mesh->meshTextures()[0], nullptr);
    EXPECT_EQ(mesh->meshTextures()[1], nullptr);

    renderer->setViewTransform(matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    EXPECT_EQ(renderer->drawMesh(mesh.get()), 0);
    renderer->endScene();

    // At distance 5 the view reaches about 2.07 units from the centre to each side, so 16 pixels
    // are about one unit. Pixel (16,24) is near (-1, 0.5), in the red upper half of the left
    // panel, (16,40) is in its blue lower half, and (48,32) is on the green panel.
    EXPECT_LE(colourDistance(pixel(16, 24), 0xFF0000), 8) << std::hex << pixel(16, 24);
    EXPECT_LE(colourDistance(pixel(16, 40), 0x0000FF), 8) << std::hex << pixel(16, 40);
    EXPECT_LE(colourDistance(pixel(48, 32), 0x00FF00), 8) << std::hex << pixel(48, 32);
    // The panels end at y 1 and -1, so these pixels near the top and bottom keep the clear colour.
    EXPECT_EQ(pixel(32, 4), 0x000000u);
    EXPECT_EQ(pixel(32, 60), 0x000000u);

    // Subsets only: whatever material and texture are current, for every subset.
    renderer->setStageTexture(0, nullptr);
    renderer->setMaterialDiffuse(1, 1, 0, 1);
    renderer->setMaterialAmbient(1, 1, 0, 1);
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    renderer->drawMeshSubsets(mesh.get());
    renderer->endScene();
    EXPECT_LE(colourDistance(pixel(16, 24), 0xFFFF00), 8) << std::hex << pixel(16, 24);
    EXPECT_LE(colourDistance(pixel(48, 32), 0xFFFF00), 8) << std::hex << pixel(48, 32);

    mesh.reset();
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
}

TEST_F(MeshDrawing, OpacityLeavesBlendingOffAndTheLastSubsetsColours)
{
    std::unique_ptr<Mesh> mesh = triangle("");
    MeshMaterial two[2];
    two[0].material.diffuse = {1, 0, 0, 1};
    two[1].material.diffuse = {0.25f, 0.5f, 0.75f, 1};
    // The mesh has a single triangle but now two materials, and the checks below expect the second
    // one to be current after drawing.
    mesh->setMeshMaterials(two, 2, renderer.get());
    renderer->beginScene();
    EXPECT_EQ(renderer->drawMeshWithOpacity(mesh.get(), 0.5f), 0);
    renderer->endScene();
    // Starts at 1 so that the 0 expected below has to come from the device.
    uint32_t blend = 1;
    device->getRenderState(RS_ALPHABLENDENABLE, blend);
    EXPECT_EQ(blend, 0u);
    // The colour is that of the last material, and its alpha of 1 has been replaced by the opacity
    // 0.5.
    EXPECT_EQ(renderer->currentMaterial().diffuse, (GfxColourValue{0.25f, 0.5f, 0.75f, 0.5f}));
    // The test sets only the diffuse colour, so the ambient one has to be taken from it.
    EXPECT_EQ(renderer->currentMaterial().ambient, (GfxColourValue{0.25f, 0.5f, 0.75f, 0.5f}));
}
