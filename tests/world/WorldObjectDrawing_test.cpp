// World objects drawn on a real device and read back as pixels.
#include "platform/GraphicsFixture.h"

#include "platform/Mesh.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

using test::colourDistance;

// Gives each test a camera five units in front of the z = 0 plane. With a 45 degree field of view
// the half-width seen there is 5 * tan(22.5°), about 2.07, so a square from -1 to 1 fills roughly
// the middle half of the picture.
class WorldObjectDrawing : public test::GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        renderer->setViewTransform(matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));
    }

    // A red square in the z = 0 plane, facing the camera when `front`.
    std::unique_ptr<Mesh> square(float x0, float x1, bool front)
    {
        // Bottom left, top left, top right, bottom right as the camera sees them. Taken in that
        // order the faces run clockwise, which is the front under CULL_CCW; the second index list
        // reverses each triangle.
        MeshVertex v[4] = {{x0, -1, 0, 0, 0, -1, 0, 0}, {x0, 1, 0, 0, 0, -1, 0, 0},
                           {x1, 1, 0, 0, 0, -1, 0, 0}, {x1, -1, 0, 0, 0, -1, 0, 0}};
        const std::uint16_t frontFaces[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t backFaces[6] = {0, 2, 1, 0, 3, 2};
        MeshMaterial red;
        red.material.diffuse = {1, 0, 0, 1};
        std::unique_ptr<Mesh> mesh;
        EXPECT_EQ(createMeshFromArrays(mesh, renderer.get(), v, front ? frontFaces : backFaces, 4, 6, &red, 1), 0);
        return mesh;
    }

    // Calls drawModel directly, which draws without frustumVisible having been set; drawObject is
    // the call that depends on that flag.
    void draw(WorldObject& o, std::uint32_t clearColour = 0xFF000000u)
    {
        graphics->clearTargetAndDepth(clearColour, 1.0f);
        renderer->beginScene();
        o.drawModel(renderer.get());
        renderer->endScene();
    }

    std::uint32_t state(std::uint32_t rs)
    {
        // A state the device leaves unwritten then shows up as 0xDEAD and cannot pass for 0 or 1.
        std::uint32_t value = 0xDEAD;
        device->getRenderState(rs, value);
        return value;
    }
};

TEST_F(WorldObjectDrawing, TwoSidedObjectsShowTheirBackFaces)
{
    const std::unique_ptr<Mesh> back = square(-1, 1, false);
    WorldObject o(back.get());
    o.updateTransform();
    draw(o);
    EXPECT_EQ(pixel(32, 32), 0x000000u);
    o.twoSided = 1;
    draw(o);
    EXPECT_LE(colourDistance(pixel(32, 32), 0xFF0000), 8) << std::hex << pixel(32, 32);
    // Drawing two-sided must put the cull mode back, or later one-sided objects would show their
    // back faces.
    EXPECT_EQ(state(RS_CULLMODE), CULL_CCW);
}

TEST_F(WorldObjectDrawing, TranslucentObjectsBlendAndRestoreTheDepthStates)
{
    const std::unique_ptr<Mesh> front = square(-1, 1, true);
    WorldObject o(front.get());
    o.position = {0, 0, 1};
    o.updateTransform();
    o.opacity = 0.5f;
    o.alphaTest = 1;
    o.specular = 1;
    draw(o, 0xFF00FF00u);
    // Half red over green: 0.5 * 255 rounds to about 0x80 in both channels. The tolerance absorbs
    // rounding in the blend.
    EXPECT_LE(colourDistance(pixel(32, 32), 0x808000), 8) << std::hex << pixel(32, 32);
    EXPECT_EQ(pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(state(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(state(RS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(state(RS_SPECULARENABLE), 0u);
    EXPECT_EQ(state(RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(state(RS_ZENABLE), 1u);

    o.opacity = 1;
    draw(o, 0xFF00FF00u);
    EXPECT_LE(colourDistance(pixel(32, 32), 0xFF0000), 8) << std::hex << pixel(32, 32);
}

TEST_F(WorldObjectDrawing, DrawObjectOnlyWhenVisibleWithNormalsRenormalisedWhenScaled)
{
    const std::unique_ptr<Mesh> front = square(-1, 1, true);
    WorldObject o(front.get());
    o.scale = {0.5f, 0.5f, 0.5f};
    o.updateTransform();
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    // The flag is still unset, so the call reports false and the picture stays black.
    EXPECT_FALSE(o.drawObject(renderer.get()));
    renderer->endScene();
    EXPECT_EQ(pixel(32, 32), 0x000000u);

    o.frustumVisible = 1;
    renderer->beginScene();
    EXPECT_TRUE(o.drawObject(renderer.get()));
    renderer->endScene();
    EXPECT_LE(colourDistance(pixel(32, 32), 0xFF0000), 8);
    // At half scale the square reaches 0.5 / 2.07, about a quarter of the way from the middle to
    // the edge, so this pixel lies outside it.
    EXPECT_EQ(pixel(20, 32), 0x000000u); // half size
    EXPECT_EQ(state(RS_NORMALIZENORMALS), 1u);
}

TEST_F(WorldObjectDrawing, ReflectionMirrorsInThePlane)
{
    const std::unique_ptr<Mesh> right = square(0.5f, 1.5f, true);
    WorldObject o(right.get());
    o.updateTransform();
    draw(o);
    EXPECT_LE(colourDistance(pixel(48, 32), 0xFF0000), 8);
    EXPECT_EQ(pixel(16, 32), 0x000000u);

    // The reflection pass culls the other way round: the mirror turns the winding.
    renderer->setCullMode(CULL_CW);
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    // The plane x = 0 sends the square from 0.5..1.5 to -1.5..-0.5, so the two probed pixels swap
    // colours.
    o.drawReflected(renderer.get(), Plane(1, 0, 0, 0));
    renderer->endScene();
    EXPECT_LE(colourDistance(pixel(16, 32), 0xFF0000), 8) << std::hex << pixel(16, 32);
    EXPECT_EQ(pixel(48, 32), 0x000000u);
}

} // namespace
} // namespace vx
