/*
 * Checks collision shapes against worked numbers: whether pairs overlap, which contacts they
 * report, and how shapes keep bounds, planes and world copies through editing. A table drives the
 * first test, which builds both shapes of a row, asks for overlap and contacts separately, and
 * compares every contact with the row. The tests after it call single shapes and the edge helpers
 * directly, each on shapes it builds itself.
 */
#include "CollisionFixtures.h"

#include <cmath>
#include <functional>
#include <optional>

using namespace vx;
using namespace vx::test;

namespace {

// Rows hold factories, so each run gets fresh shapes that nothing has changed. Overlap and
// contacts are separate expectations because they can differ: two unit spheres 2 apart overlap but
// give no contact.
struct PairCase {
    const char* name;
    std::function<std::unique_ptr<CollisionShape>()> first;
    std::function<std::unique_ptr<CollisionShape>()> second;
    bool overlap;
    int contacts;
    Vector3 normal;  // every contact's
    float depth;     // every contact's
    std::optional<Vector3> position;  // the first contact's
};

const Vector3 UP{0, 1, 0};
// These constants must stay above PAIR_CASES: objects at namespace scope in one file are
// initialised in order of definition, so a table placed first could read zeros here.
const float SQRT_HALF = std::sqrt(0.5f);
const float SQRT_THIRD = std::sqrt(1.0f / 3.0f);

auto sphere(Vector3 c, float r)
{
    return [=] { return std::unique_ptr<CollisionShape>(makeSphere(c, r)); };
}

auto box(Vector3 min, Vector3 max, bool facesEnabled = true)
{
    return [=] {
        auto b = makeBox(min, max);
        for (bool& enabled : b->faceEnabled)
            enabled = facesEnabled;
        return std::unique_ptr<CollisionShape>(std::move(b));
    };
}

// A 2 m cube turned 45 degrees about z with its centre at x; its left edge is at x - 1.414.
auto turnedCube(float x)
{
    // The turn comes first in the product and the shift second; the other way round, the shift
    // would be turned too and the centre would leave the x axis.
    return [=] {
        auto b = makeBox({-1, -1, -1}, {1, 1, 1});
        b->transform(matrixMultiply(matrixRotationZ(PI / 4), matrixTranslation(x, 0, 0)));
        return std::unique_ptr<CollisionShape>(std::move(b));
    };
}

// 2.3 - 1.414 = 0.886, so the edge lies 0.114 inside the face x = 1 of the box it meets.
const float TURNED_EDGE_X = 2.3f - std::sqrt(2.0f);
const Vector3 BOX_MIN{-1, -1, -1}, BOX_MAX{1, 1, 1};

const PairCase PAIR_CASES[] = {
    {"spheres 1 apart", sphere({0, 0, 0}, 1), sphere({3, 0, 0}, 1), false, 0, {}, 0, {}},
    {"spheres 0.5 into each other", sphere({0, 0, 0}, 1), sphere({1.5f, 0, 0}, 1), true, 1, {-1, 0, 0}, 0.5f,
     Vector3{0.5f, 0, 0}},
    {"spheres just touching", sphere({0, 0, 0}, 1), sphere({2, 0, 0}, 1), true, 0, {}, 0, {}},
    {"sphere centres coincide", sphere({1, 2, 3}, 1), sphere({1, 2, 3}, 0.5f), true, 0, {}, 0, {}},
    {"sphere inside box, nearest face on top", sphere({0, 0.7f, 0}, 0.1f), box(BOX_MIN, BOX_MAX), true, 1, UP, 0.4f,
     Vector3{0, 1, 0}},
    {"box around sphere, normal reversed", box(BOX_MIN, BOX_MAX), sphere({0, 0.7f, 0}, 0.1f), true, 1, {0, -1, 0},
     0.4f, Vector3{0, 1, 0}},
    {"sphere on box face", sphere({0, 1.3f, 0}, 0.5f), box(BOX_MIN, BOX_MAX), true, 1, UP, 0.2f, Vector3{0, 1, 0}},
    {"sphere on box edge", sphere({1.3f, 1.3f, 0}, 0.5f), box(BOX_MIN, BOX_MAX), true, 1, {SQRT_HALF, SQRT_HALF, 0},
     0.5f - 0.3f * std::sqrt(2.0f), Vector3{1, 1, 0}},
    {"sphere on box corner", sphere({1.2f, 1.2f, 1.2f}, 0.5f), box(BOX_MIN, BOX_MAX), true, 1,
     {SQRT_THIRD, SQRT_THIRD, SQRT_THIRD}, 0.5f - 0.2f * std::sqrt(3.0f), Vector3{1, 1, 1}},
    {"sphere misses box corner", sphere({1.4f, 1.4f, 1.4f}, 0.5f), box(BOX_MIN, BOX_MAX), false, 0, {}, 0, {}},
    {"sphere beyond box face", sphere({0, 2, 0}, 0.5f), box(BOX_MIN, BOX_MAX), false, 0, {}, 0, {}},
    {"sphere swallowing a small box", sphere({0.4f, 0.4f, 0.4f}, 1.0f), box({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}),
     true, 1, {SQRT_THIRD, SQRT_THIRD, SQRT_THIRD}, 1.0f - 0.3f * std::sqrt(3.0f), Vector3{0.1f, 0.1f, 0.1f}},
    {"box resting 0.01 into a box", box({-0.5f, -0.01f, -0.5f}, {0.5f, 0.99f, 0.5f}), box({-2, -1, -2}, {2, 0, 2}),
     true, 4, UP, 0.01f, {}},
    {"box pushed into a box's side", box({0.5f, -0.2f, -0.2f}, {1.5f, 0.2f, 0.2f}), box(BOX_MIN, BOX_MAX), true, 4,
     {1, 0, 0}, 0.5f, {}},
    {"box pushed into a box with every face disabled", box({0.5f, -0.2f, -0.2f}, {1.5f, 0.2f, 0.2f}),
     box(BOX_MIN, BOX_MAX, false), true, 0, {}, 0, {}},
    {"crossed edges", box({-2, -0.01f, -0.1f}, {2, 0.19f, 0.1f}), box({-0.1f, -0.2f, -2}, {0.1f, 0, 2}), true, 1, UP,
     0.005f, Vector3{0, -0.005f, 0}},
    {"separating face", box(BOX_MIN, BOX_MAX), turnedCube(2.5f), false, 0, {}, 0, {}},
    // Ten edge points: eight on the face x = 1, two where the cube's edge leaves through z = -1 and 1.
    {"turned cube edge into a face", box(BOX_MIN, BOX_MAX), turnedCube(2.3f), true, 1, {-1, 0, 0},
     0.8f * (1 - TURNED_EDGE_X) * SQRT_HALF, Vector3{0.8f + 0.2f * TURNED_EDGE_X, 0, 0}},
};

} // namespace

TEST(CollisionShape, PairTable)
{
    for (const PairCase& c : PAIR_CASES) {
        SCOPED_TRACE(c.name);
        auto a = c.first();
        auto b = c.second();
        EXPECT_EQ(a->overlaps(*b), c.overlap);
        ContactList list;
        list.count = 2;  // contacts are appended after what the list holds
        EXPECT_EQ(a->contacts(*b, list.positions, list.normals, list.depths, list.count), c.contacts > 0);
        // Has to stop the test on a mismatch, because the loop and the position check below index
        // the list by this count.
        ASSERT_EQ(list.count - 2, c.contacts);
        for (int i = 2; i < list.count; ++i) {
            expectVectorNear(list.normals[i], c.normal);
            EXPECT_NEAR(list.depths[i], c.depth, 1e-5f);
        }
        if (c.position)
            expectVectorNear(list.positions[2], *c.position);
    }
}

TEST(CollisionShape, FlatBoundsGiveABoxTwoCentimetresThick)
{
    // Bounds of no height are widened by 0.01 to each side, so y = 3 becomes 2.99 to 3.01, and the
    // half height enters the radius: sqrt(1 + 0.0001 + 4).
    auto b = makeBox({-1, 3, -2}, {1, 3, 2});
    expectVectorNear(b->corners[0], {1, 3.01f, -2});
    expectVectorNear(b->corners[6], {-1, 2.99f, 2});
    EXPECT_TRUE(b->containsPoint({0, 3.009f, 0}));
    EXPECT_FALSE(b->containsPoint({0, 3.011f, 0}));
    expectVectorNear(b->centre, {0, 3, 0});
    EXPECT_NEAR(b->radius, std::sqrt(1 + 0.0001f + 4), 1e-6f);
}

TEST(CollisionShape, FacePlanesPointOutwardThroughEditing)
{
    auto b = makeBox({1, 2, 3}, {2, 4, 6});
    // Indexed by face number: 0 looks towards -z, 1 +z, 2 up, 3 +x, 4 down, 5 -x. Mirroring must
    // keep this order, although the corners change sides.
    const Vector3 outward[] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    for (int f = 0; f < GenericShape::FACES; ++f)
        expectVectorNear({b->planes[f].a, b->planes[f].b, b->planes[f].c}, outward[f]);

    Vector3 before[GenericShape::CORNERS];
    std::copy(std::begin(b->corners), std::end(b->corners), before);
    b->mirrorX();
    EXPECT_TRUE(b->containsPoint({-1.5f, 3, 4.5f}));
    EXPECT_FALSE(b->containsPoint({1.5f, 3, 4.5f}));
    for (int f = 0; f < GenericShape::FACES; ++f)
        expectVectorNear({b->planes[f].a, b->planes[f].b, b->planes[f].c}, outward[f]);
    b->mirrorX();
    for (int i = 0; i < GenericShape::CORNERS; ++i)
        EXPECT_EQ(b->corners[i], before[i]) << "corner " << i;

    b->mirrorY();
    b->mirrorZ();
    EXPECT_TRUE(b->containsPoint({1.5f, -3, -4.5f}));
    // After both mirrors the box spans x 1 to 2, y -4 to -2, z -6 to -3. Scaling makes that x 2 to
    // 4 and z -3 to -1.5, and the shift puts y at 6 to 8, hence the centre (3, 7, -2.25).
    b->scale({2, 1, 0.5f});
    EXPECT_TRUE(b->containsPoint({3.5f, -3, -2.25f}));
    b->transform(matrixTranslation(0, 10, 0));
    EXPECT_TRUE(b->containsPoint({3.5f, 7, -2.25f}));
    expectVectorNear(b->centre, {3, 7, -2.25f});
}

TEST(CollisionShape, WorldCopyFollowsTheMatrixOnlyWhenStale)
{
    auto local = makeBox({-1, -1, -1}, {1, 1, 1});
    GenericShape world;
    local->copyTo(world);
    const Matrix turnAndLift = matrixMultiply(matrixRotationY(PI / 2), matrixTranslation(0, 5, 0));
    local->toWorld(world, turnAndLift);
    EXPECT_TRUE(world.worldValid);
    expectVectorNear(world.centre, {0, 5, 0});
    EXPECT_TRUE(world.containsPoint({0.9f, 5.9f, 0.9f}));
    // Valid copies are kept: a second matrix changes nothing until the copy is marked stale.
    local->toWorld(world, matrixTranslation(100, 0, 0));
    expectVectorNear(world.centre, {0, 5, 0});
    // The caller has to clear this flag after changing the matrix; toWorld does not notice a new
    // matrix by itself.
    world.worldValid = false;
    local->toWorld(world, matrixTranslation(100, 0, 0));
    expectVectorNear(world.centre, {100, 0, 0});

    auto ball = makeSphere({1, 0, 0}, 0.5f);
    SphereShape ballWorld;
    ball->toWorld(ballWorld, turnAndLift);
    expectVectorNear(ballWorld.centre, {0, 5, -1});
    EXPECT_EQ(ballWorld.radius, 0.5f);
}

TEST(CollisionShape, EdgeAndSegmentHelpers)
{
    const Plane floor{0, 1, 0, 0};
    Vector3 at;
    // A parallel edge has no single point of crossing, so the answer is false even though this
    // edge touches the plane everywhere.
    EXPECT_FALSE(edgePlaneIntersection(at, {{0, 0, 0}, {1, 0, 0}}, floor)) << "an edge lying in the plane";
    EXPECT_FALSE(edgePlaneIntersection(at, {{0, 1, 0}, {0, 0.5f, 0}}, floor)) << "stops short of the plane";
    ASSERT_TRUE(edgePlaneIntersection(at, {{0, 1, 0}, {0, -4, 0}}, floor));
    expectVectorNear(at, {0, 0, 0});
    EXPECT_TRUE(edgeCrossesPlane({{0, 1, 0}, {0, -2, 0}}, floor));
    EXPECT_FALSE(edgeCrossesPlane({{0, -1, 0}, {0, -2, 0}}, floor));

    const ShapeEdge edge{{-1, 0, 0}, {2, 0, 0}};
    EXPECT_TRUE(sphereHitsSegment({0, 0.5f, 0}, 1, edge)) << "crossing the middle";
    EXPECT_TRUE(sphereHitsSegment({-1.5f, 0, 0}, 1, edge)) << "holding one end";
    // The sphere's surface crosses the edge nowhere here, so a test for surface crossings alone
    // would answer false.
    EXPECT_TRUE(sphereHitsSegment({0, 0, 0}, 5, edge)) << "holding the whole edge";
    EXPECT_FALSE(sphereHitsSegment({3, 0, 0}, 1, edge)) << "beyond the end on its line";
    EXPECT_FALSE(sphereHitsSegment({0, 2, 0}, 1, edge));
}
