/*
 * Small boxes and hand-built meshes with known dimensions are posed, and the contacts, radii and
 * transforms that the collision model returns are compared with values worked out by hand. A model
 * holds a previous and a current transform. Plain overlap and contact queries look at the current
 * one, while the swept query also covers the path between the two, so most cases first set up that
 * pair of poses. Contacts are appended to a caller-owned list through its running count, which is
 * why several cases start from a count above zero.
 */
#include "CollisionFixtures.h"

#include <cmath>
#include <string>

using namespace vx;
using namespace vx::test;

namespace {

// A 0.2 m square tile, 0.04 m thick, centred at the origin.
std::unique_ptr<CollisionModel> makeTile()
{
    return makeBoxModel({-0.1f, -0.02f, -0.1f}, {0.1f, 0.02f, 0.1f});
}

// A 2 m square plate 0.05 m thick; its top is at y = 0.025.
std::unique_ptr<CollisionModel> makePlate()
{
    return makeBoxModel({-1, -0.025f, -1}, {1, 0.025f, 1});
}

// Previous transform at `from`, current at `to`, as an owner moving the model leaves it.
void moveModel(CollisionModel& model, const Matrix& from, const Matrix& to)
{
    // The order matters: setting a transform pushes the one before it into the previous slot, so
    // the start pose must go in first. A single call would leave whatever pose the model had
    // earlier as the start of the movement.
    model.setModelTransform(from);
    model.setModelTransform(to);
}

// Holds copies of both transforms, not references, so that a sweep which moved the model and
// failed to put it back would show up as a difference.
struct Poses {
    Matrix previous, current;
    explicit Poses(const CollisionModel& m) : previous(m.previousTransform()), current(m.currentTransform()) {}
    void expectKeptBy(const CollisionModel& m) const
    {
        expectMatrixEq(m.previousTransform(), previous);
        expectMatrixEq(m.currentTransform(), current);
    }
};

} // namespace

TEST(CollisionModel, BoxModelFollowsItsTransformAndScale)
{
    auto model = makeBoxModel({-1, 0, -1}, {1, 2, 1});
    EXPECT_EQ(model->shapeCount(), 1);
    EXPECT_EQ(model->worldShape(0).shapeType, ShapeType::GENERIC);
    // The half extents are 1, 1 and 1, so the radius reaches from the box's own centre to a
    // corner. Measured from the model's origin at the bottom face it would be larger.
    EXPECT_NEAR(model->radius(), std::sqrt(3.0f), 1e-6f);
    expectVectorNear(model->displacement(), {0, 0, 0});

    model->setModelTransform(matrixTranslation(10, 0, 0));
    expectVectorNear(model->worldCentre(), {10, 1, 0});
    // One call was made after construction, so the displacement runs from the initial pose at the
    // origin to x = 10.
    expectVectorNear(model->displacement(), {10, 0, 0});
    EXPECT_TRUE(model->containsPoint({10.9f, 1.9f, 0.9f}));
    EXPECT_FALSE(model->containsPoint({0.5f, 1, 0}));

    // The radius grows by the largest of the three factors, 2, although the box becomes thinner in
    // z. The half depth drops to 0.5, which puts z = 0.6 outside.
    model->scaleModel({2, 1, 0.5f});
    model->setModelTransform(Matrix::identity());
    // The second call moves identity into the previous slot too. After one call the displacement
    // would still be 10 m back from the earlier pose.
    model->setModelTransform(Matrix::identity());
    EXPECT_NEAR(model->radius(), 2 * std::sqrt(3.0f), 1e-6f);
    expectVectorNear(model->worldCentre(), {0, 1, 0});
    EXPECT_TRUE(model->containsPoint({1.9f, 1, 0}));
    EXPECT_FALSE(model->containsPoint({0, 1, 0.6f}));
    expectVectorNear(model->displacement(), {0, 0, 0});
}

TEST(CollisionModel, ModelsApartGiveNothingAndLeaveTheCount)
{
    auto a = makeTile();
    auto b = makePlate();
    // The previous pose stays at the origin, inside the plate, so a query that looked at the path
    // as well would report a hit here.
    a->setModelTransform(matrixTranslation(0, 5, 0));
    ContactList list;
    list.count = 3;
    EXPECT_FALSE(a->overlaps(*b));
    EXPECT_FALSE(a->findContacts(list.positions, list.normals, list.depths, list.count, *b));
    EXPECT_EQ(list.count, 3);
}

TEST(CollisionModel, FindContactsAppendsAndStopsAfterThePairPassingEight)
{
    // Four tiles inside a plate, each with its eight corners 0.005 from the top or bottom.
    ShapeBounds bounds;
    bounds.radius = 2;
    CollisionModel tiles(bounds, CollisionModel::MAX_SHAPES);
    for (int i = 0; i < 4; ++i) {
        // Centres fall at x = -0.75, -0.25, 0.25 and 0.75. The first tile thus ends at -0.65, and
        // a contact with x below -0.5 can come from no other tile.
        const float x = -0.75f + 0.5f * static_cast<float>(i);
        tiles.addShape(makeBox({x - 0.1f, -0.02f, -0.1f}, {x + 0.1f, 0.02f, 0.1f}));
    }
    moveModel(tiles, Matrix::identity(), Matrix::identity());
    auto plate = makePlate();

    ContactList list;
    list.count = 1;
    // A marker in the slot that is already taken, to show that appending starts after it.
    list.depths[0] = -42;
    ASSERT_TRUE(tiles.findContacts(list.positions, list.normals, list.depths, list.count, *plate));
    EXPECT_EQ(list.count, 9) << "the first tile takes the count past eight";
    EXPECT_EQ(list.depths[0], -42);
    for (int i = 1; i < list.count; ++i) {
        EXPECT_NEAR(std::fabs(list.normals[i].y), 1, 1e-6f);
        EXPECT_NEAR(list.depths[i], 0.005f, 1e-6f);
        EXPECT_LT(list.positions[i].x, -0.5f);
    }
    EXPECT_FALSE(tiles.findContacts(list.positions, list.normals, list.depths, list.count, *plate));
    EXPECT_EQ(list.count, 9) << "a list already past eight takes nothing";

    // From zero the first tile brings the count to exactly 8, which is not past the limit, so the
    // second is still tested and adds 8 more.
    list.count = 0;
    ASSERT_TRUE(tiles.findContacts(list.positions, list.normals, list.depths, list.count, *plate));
    EXPECT_EQ(list.count, 16) << "the second tile is the pair that passes eight";
}

TEST(CollisionModel, InterpolatedTransformSlerpsRotationAndLerpsTranslation)
{
    const Matrix from = matrixTranslation(0, 0, 0);
    const Matrix to = matrixMultiply(matrixRotationY(PI / 2), matrixTranslation(4, 2, 0));
    Matrix half;
    // Averaging the matrices element by element would give 0.5 on the rotation's diagonal, whereas
    // a true 45 degree turn has 0.7071.
    interpolateTransform(half, from, to, 0.5f);
    const Matrix expected = matrixMultiply(matrixRotationY(PI / 4), matrixTranslation(2, 1, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(half.m[r][c], expected.m[r][c], 1e-6f);
}

// A thin tile falling through a 0.05 m plate in one step: the coarse samples
// are a quarter step apart and only the one at t = 0.25 overlaps. At 0.5 m the
// refinement finds it again; at 0.25 m its one sample misses, and at 0.12 m
// there is no refinement at all, so only the coarse hit stops the tile.
struct TunnelCase {
    float travel;  // metres per step
    // Height of the tile's centre. With a half thickness of 0.02 the lowest start, 0.07, has its
    // underside at 0.05, clear of the plate's top at 0.025.
    float startY;
};

class Tunnelling : public testing::TestWithParam<TunnelCase> {};

TEST_P(Tunnelling, ThinPlateStopsAFastTile)
{
    const TunnelCase c = GetParam();
    auto tile = makeTile();
    auto plate = makePlate();
    moveModel(*tile, matrixTranslation(0.05f, c.startY, 0), matrixTranslation(0.05f, c.startY - c.travel, 0));
    const Poses tilePoses(*tile), platePoses(*plate);
    ASSERT_FALSE(tile->overlaps(*plate)) << "the end pose is past the plate";

    ContactList list;
    ASSERT_TRUE(tile->sweptContacts(list.positions, list.normals, list.depths, list.count, *plate));
    // With 0.5 m of travel the tile at t = 0.25 is centred at y = 0.025 and spans 0.005 to 0.045,
    // so its four lower corners are inside the plate.
    EXPECT_GE(list.count, 4);
    for (int i = 0; i < list.count; ++i) {
        // Normals point from the plate towards the tile, the model the sweep was called on.
        expectVectorNear(list.normals[i], {0, 1, 0});
        EXPECT_GT(list.depths[i], 0);
    }
    tilePoses.expectKeptBy(*tile);
    platePoses.expectKeptBy(*plate);
}

INSTANTIATE_TEST_SUITE_P(CollisionModel, Tunnelling,
                         testing::Values(TunnelCase{0.5f, 0.15f}, TunnelCase{0.25f, 0.09f},
                                         TunnelCase{0.12f, 0.07f}),
                         [](const testing::TestParamInfo<TunnelCase>& info) {
                             // Test names may hold only letters, digits and underscores, so metres
                             // are turned into whole millimetres: 0.25 becomes Travel250mm.
                             return "Travel" + std::to_string(std::lround(info.param.travel * 1000)) + "mm";
                         });

TEST(CollisionModel, OverlapAtTheStartGivesContactsAtTheStartPose)
{
    auto tile = makeTile();
    auto plate = makePlate();
    // 0.005 into the plate at the start, moving on down 0.24.
    moveModel(*tile, matrixTranslation(0, 0.04f, 0), matrixTranslation(0, -0.2f, 0));
    const Poses tilePoses(*tile);
    ContactList list;
    list.count = 2;
    ASSERT_TRUE(tile->sweptContacts(list.positions, list.normals, list.depths, list.count, *plate));
    // Two entries were counted beforehand and the tile's four lower corners are added.
    ASSERT_EQ(list.count, 6);
    for (int i = 2; i < list.count; ++i) {
        EXPECT_NEAR(list.depths[i], 0.005f, 1e-6f);
        // The tile's underside at the start is 0.04 - 0.02 = 0.02. Contacts taken further down the
        // path would lie lower.
        EXPECT_NEAR(list.positions[i].y, 0.02f, 1e-6f);
    }
    tilePoses.expectKeptBy(*tile);
}

TEST(CollisionModel, SweepMissingGivesNothingAndKeepsTransforms)
{
    auto tile = makeTile();
    auto plate = makePlate();
    moveModel(*tile, matrixTranslation(0, 1, 0), matrixTranslation(0, 0.5f, 0));
    // Both models move, closing 1 m between them, yet the tile's underside ends at 0.48 and the
    // plate's top at -0.475.
    moveModel(*plate, matrixTranslation(0, -1, 0), matrixTranslation(0, -0.5f, 0));
    const Poses tilePoses(*tile), platePoses(*plate);
    ContactList list;
    EXPECT_FALSE(tile->sweptContacts(list.positions, list.normals, list.depths, list.count, *plate));
    EXPECT_EQ(list.count, 0);
    tilePoses.expectKeptBy(*tile);
    platePoses.expectKeptBy(*plate);
}

TEST(CollisionModel, ModelThatOnlyTurnedIsNotSwept)
{
    // A bar that turned in place from across a tile to clear of it: only its end pose counts.
    auto bar = makeBoxModel({-1, -0.05f, -0.05f}, {1, 0.05f, 0.05f});
    // At the start the bar reaches x = 1 and crosses the tile at 0.7 to 0.9. After the quarter
    // turn it spans just 0.05 either side of x = 0. Neither origin moves, so the displacement is
    // zero.
    moveModel(*bar, Matrix::identity(), matrixRotationY(PI / 2));
    auto tile = makeTile();
    moveModel(*tile, matrixTranslation(0.8f, 0, 0), matrixTranslation(0.8f, 0, 0));
    ContactList list;
    EXPECT_FALSE(bar->sweptContacts(list.positions, list.normals, list.depths, list.count, *tile));
    EXPECT_FALSE(tile->sweptContacts(list.positions, list.normals, list.depths, list.count, *bar));
    EXPECT_EQ(list.count, 0);
}

TEST(CollisionModel, BoxModelAroundAMesh)
{
    auto mesh = makeMesh({{-1, 0, -1}, {2, 3, 1}, {0.5f, 3, 0}});
    CollisionModel model(*mesh);
    EXPECT_EQ(model.mesh(), mesh.get());
    ASSERT_EQ(model.shapeCount(), 1);
    EXPECT_EQ(model.radius(), mesh->boundingRadius());
    expectVectorNear(model.localCentre(), {0.5f, 1.5f, 0});
    expectVectorNear(model.worldCentre(), {0.5f, 1.5f, 0});
    EXPECT_TRUE(model.containsPoint({1.99f, 2.99f, 0.99f}));
    EXPECT_FALSE(model.containsPoint({2.01f, 1, 0}));
    const auto& box = static_cast<const GenericShape&>(model.localShape(0));
    // Corner 0 has the largest x and y with the smallest z, and corner 6 is diagonally opposite,
    // so these two pin down the whole box.
    expectVectorNear(box.corners[0], {2, 3, -1});
    expectVectorNear(box.corners[6], {-1, 0, 1});
    for (bool enabled : box.faceEnabled)
        EXPECT_TRUE(enabled);

    // Given a shape count, the constructor keeps the mesh but builds no box from it, and a model
    // without shapes contains not even the mesh's centre.
    CollisionModel empty(*mesh, 3);
    EXPECT_EQ(empty.shapeCount(), 0);
    EXPECT_EQ(empty.mesh(), mesh.get());
    EXPECT_FALSE(empty.containsPoint({0.5f, 1.5f, 0}));
}

TEST(CollisionModel, ShapesFromFlatOrTinyMeshes)
{
    auto ground = makeMesh({{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}});
    GenericShape slab;
    slab.initFromMesh(*ground);
    // The mesh has no height, so the box is thickened by 0.01 above and below y = 2.
    expectVectorNear(slab.corners[0], {5, 2.01f, -5});
    expectVectorNear(slab.corners[2], {-5, 1.99f, -5});

    auto dot = makeMesh({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    SphereShape ball;
    ball.initFromMesh(*dot);
    expectVectorNear(ball.centre, {1, 2, 3});
    // Coinciding vertices have no extent, so the radius is held at a minimum of 0.01.
    EXPECT_EQ(ball.radius, 0.01f);
    ball.initFromMesh(*ground);
    EXPECT_EQ(ball.radius, ground->boundingRadius());
}
