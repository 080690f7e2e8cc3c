// The culling tree: its shape, and its frustum and reflection passes against
// testing every object on its own, on a real renderer's frustum.
#include "platform/GraphicsFixture.h"
#include "support/TestMeshes.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "host/math/Math.h"
#include "host/random/Random.h"
#include "platform/Mesh.h"
#include "world/ObjectTreeNode.h"
#include "world/SceneBase.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

// Recurses through both children without testing them, so it relies on an inner node having two.
int leafCount(const ObjectTreeNode* node)
{
    return node->isLeaf() ? 1 : leafCount(node->children[0]) + leafCount(node->children[1]);
}

// Searches depth first, children[0] before children[1], and returns the first leaf that lists the
// object. An object can overlap several leaves, so a hit says nothing about the others. Only leaf
// lists are read; the tree's outsideObjects is not searched.
const ObjectTreeNode* leafHolding(const ObjectTreeNode* node, const WorldObject* o)
{
    if (node->isLeaf())
        return std::find(node->objects.begin(), node->objects.end(), o) != node->objects.end() ? node : nullptr;
    if (const ObjectTreeNode* found = leafHolding(node->children[0], o))
        return found;
    return leafHolding(node->children[1], o);
}

// Owns the objects and meshes the trees point into. A test adds objects, builds the tree, aims the
// camera with look() and then runs a pass. An object added after build() is unknown to the tree
// until insertObject is called.
class CullingTree : public test::GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // A square 45 degree view, so the frustum's half width at distance d is d * tan(22.5
        // degrees), about 0.41 d. The checks on what is in view rest on this.
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 5000.0f));
        box = test::boxMesh(renderer.get(), 1.0f, 1, 1, 1);
        ground = test::groundMesh(renderer.get(), 50.0f, 0, 1, 0);
    }

    void TearDown() override
    {
        // The objects point at the meshes, so they go first, and the meshes go before the fixture
        // is torn down.
        objects.clear();
        box.reset();
        ground.reset();
        GraphicsFixture::TearDown();
    }

    // A null mesh stands for the shared unit box. updateTransform comes last because it works from
    // the position and scale set just before; a caller that moves the object afterwards has to
    // call it again.
    WorldObject* add(const Vector3& position, float scale = 1.0f, Mesh* mesh = nullptr, int type = STANDARD)
    {
        objects.push_back(std::make_unique<WorldObject>(mesh ? mesh : box.get()));
        WorldObject* o = objects.back().get();
        o->objectType = type;
        o->position = position;
        o->scale = {scale, scale, scale};
        o->updateTransform();
        return o;
    }

    WorldObject* addWithoutMesh(const Vector3& position)
    {
        objects.push_back(std::make_unique<WorldObject>());
        WorldObject* o = objects.back().get();
        o->position = position;
        o->updateTransform();
        // There is no mesh to take a bounding sphere from, so the centre is set directly;
        // otherwise the object would not be filed at its position.
        o->boundCentre = position;
        return o;
    }

    std::vector<WorldObject*> list() const
    {
        std::vector<WorldObject*> out;
        for (const auto& o : objects)
            out.push_back(o.get());
        return out;
    }

    // The default bounds run from -1000 to 1000 in x and z and from -1 to 999 in y. The caller
    // owns the returned root, while the objects stay with the fixture. Held in a test's local
    // variable, the tree is gone before TearDown frees the objects.
    std::unique_ptr<ObjectTreeNode> build(const Vector3& minimum = {-1000, -1, -1000},
                                          const Vector3& size = {2000, 1000, 2000})
    {
        const std::vector<WorldObject*> all = list();
        return std::unique_ptr<ObjectTreeNode>(buildObjectTree(nullptr, minimum.x, minimum.y, minimum.z, size.x, size.y,
                                                               size.z, all.data(), static_cast<int>(all.size())));
    }

    // The view has to be set before the frustum is updated, since the planes follow from it. The
    // far plane given here is 2000, nearer than the projection's 5000. With +y as the up vector,
    // the eye must not be straight above or below the target.
    void look(const Vector3& eye, const Vector3& at)
    {
        renderer->setViewTransform(matrixLookAtLH(eye, at, {0, 1, 0}));
        renderer->updateFrustumWithFarPlane(2000.0f);
    }

    // Resets the done flags along with the visible ones, so that nothing decided in one pass
    // carries over into the next.
    void clearMarks()
    {
        for (const auto& o : objects) {
            o->frustumVisible = o->frustumDone = 0;
            o->reflectionVisible = o->reflectionDone = 0;
        }
    }

    // Collects pointers in a set, so results compare equal whatever order a pass visited the
    // objects in.
    std::set<const WorldObject*> visible() const
    {
        std::set<const WorldObject*> out;
        for (const auto& o : objects) {
            if (o->frustumVisible)
                out.insert(o.get());
        }
        return out;
    }

    std::set<const WorldObject*> reflected() const
    {
        std::set<const WorldObject*> out;
        for (const auto& o : objects) {
            if (o->reflectionVisible)
                out.insert(o.get());
        }
        return out;
    }

    // The reference result: each object runs its own frustum test and no tree is involved. look()
    // must have been called first.
    std::set<const WorldObject*> eachOnItsOwn()
    {
        clearMarks();
        for (const auto& o : objects)
            o->cullToFrustum(renderer.get());
        return visible();
    }

    // Clears the marks itself, so it may run before or after eachOnItsOwn with the same camera.
    std::set<const WorldObject*> throughTree(ObjectTreeNode& tree)
    {
        clearMarks();
        tree.cullTreeToFrustum(renderer.get());
        return visible();
    }

    std::unique_ptr<Mesh> box, ground;
    std::vector<std::unique_ptr<WorldObject>> objects;
};

// ---------------------------------------------------------------------------
// Shape

TEST_F(CullingTree, FewerThanTheSplitCountStayInTheRoot)
{
    for (int i = 0; i < ObjectTreeNode::SPLIT_COUNT - 1; ++i)
        add({float(i * 40 - 400), 5, 0});
    const auto tree = build();
    EXPECT_TRUE(tree->isLeaf());
    EXPECT_EQ(tree->objects.size(), std::size_t(ObjectTreeNode::SPLIT_COUNT - 1));
}

TEST_F(CullingTree, TheSceneSplitsAlongItsLongestAxisFirstXThenZ)
{
    // A grid of 20 by 10: x runs from -900 to 810 in steps of 90 and z from -900 to 720 in steps
    // of 180, so objects lie on both sides of either split.
    for (int i = 0; i < 200; ++i)
        add({float((i % 20) * 90 - 900), 5, float((i / 20) * 180 - 900)});
    const auto tree = build();
    ASSERT_FALSE(tree->isLeaf());
    // 2000 >= 1000 and 2000 >= 2000: x first, the lower half first.
    EXPECT_FLOAT_EQ(tree->children[0]->box[0], -1000);
    EXPECT_FLOAT_EQ(tree->children[0]->box[1], 0);
    EXPECT_FLOAT_EQ(tree->children[1]->box[0], 0);
    // The first cut is in x alone, so the child keeps the full z range.
    EXPECT_FLOAT_EQ(tree->children[0]->box[5], 1000);
    ASSERT_FALSE(tree->children[0]->isLeaf());
    // Then 1000 x 1000 x 2000: along z.
    EXPECT_FLOAT_EQ(tree->children[0]->children[0]->box[1], 0);
    // The z cut falls at 0: the first grandchild ends there and the second begins there, while
    // both come from the half with x below 0.
    EXPECT_FLOAT_EQ(tree->children[0]->children[0]->box[5], 0);
    EXPECT_FLOAT_EQ(tree->children[0]->children[1]->box[4], 0);
    EXPECT_TRUE(tree->objects.empty()) << "inner nodes keep no objects";
}

TEST_F(CullingTree, AnObjectEndingOnTheSplitPlaneIsListedOnlyInTheHalfItOverlaps)
{
    // A row from x = -900 to 855, there to give the root enough objects to split.
    for (int i = 0; i < 40; ++i)
        add({float(i * 45 - 900), 5, 500});
    // The box around its sphere ends exactly at x = 0.
    WorldObject* edge = add({0, 5, -500});
    // The radius is known only once the object exists, so it is placed first and then shifted left
    // by exactly that radius.
    edge->position.x = -edge->boundRadius;
    edge->updateTransform();
    // An exact comparison is meant here: -r + r is 0 in floating point, and a tiny overlap past
    // the plane would change the case.
    ASSERT_EQ(edge->boundCentre.x + edge->boundRadius, 0.0f);
    const auto tree = build();
    ASSERT_FALSE(tree->isLeaf());
    EXPECT_TRUE(tree->children[0]->overlaps(edge));
    EXPECT_FALSE(tree->children[1]->overlaps(edge));
    const ObjectTreeNode* leaf = leafHolding(tree.get(), edge);
    ASSERT_NE(leaf, nullptr);
    EXPECT_LE(leaf->box[1], 0.0f);
}

TEST_F(CullingTree, ObjectsTheLeafCannotSplitFurtherAreAllKept)
{
    // 100 objects within 5 m, inside one of the 15.6 m boxes the halving ends at.
    for (int i = 0; i < 100; ++i)
        add({1 + float(i % 10) * 0.4f, 2 + float(i / 10) * 0.4f, 300}, 0.1f);
    const auto tree = build();
    // Finds the leaf of the last object added; a count of 100 there shows the whole cluster shares
    // one leaf.
    const ObjectTreeNode* leaf = leafHolding(tree.get(), objects.back().get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->objects.size(), 100u);

    // From 20 m away the view reaches about 8.3 m to each side of (3, 4). The cluster spans x 1 to
    // 4.6 and y 2 to 5.6, so all of it is in view.
    look({3, 4, 280}, {3, 4, 300});
    EXPECT_EQ(throughTree(*tree).size(), 100u);
}

TEST_F(CullingTree, ObjectsHoldingAWholeNodeDoNotKeepItSplitting)
{
    // Thirty terrain squares reaching across the whole scene and a few boxes:
    // splitting cannot tell the squares apart, so the root stays a leaf.
    for (int i = 0; i < 30; ++i)
        add({0, float(i) * 0.01f, 0}, 40.0f, ground.get(), TER_SQUARE);
    // The premise of the case: a sphere of this radius around the middle reaches past the scene's
    // bounds in x, so halving never separates the squares.
    ASSERT_TRUE(objects[0]->boundRadius > 1000.0f);
    for (int i = 0; i < 10; ++i)
        add({float(i) * 100 - 500, 5, 0});
    const auto tree = build();
    EXPECT_EQ(leafCount(tree.get()), 1);
    EXPECT_EQ(tree->objects.size(), 40u);
}

// ---------------------------------------------------------------------------
// Frustum pass

struct CameraCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::uint32_t seed;
    Vector3 eye, at;
};

class CullingTreeScenes : public CullingTree, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CullingTreeScenes, MarkTheSameObjectsAsTestingEachOnItsOwn)
{
    const CameraCase& c = GetParam();
    RandomGenerator random(c.seed);
    // Scales a draw to the range 0 to 1. Brace initialisation below evaluates its parts left to
    // right, so a seed gives the same x, y and z on each run.
    const auto unit = [&] { return float(random.next()) / float(RANDOM_MAX); };
    for (int i = 0; i < 3000; ++i) {
        // Some beyond the scene bounds, as the terrain's tiling copies are.
        const Vector3 p{unit() * 2600 - 1300, unit() * 60 - 5, unit() * 2600 - 1300};
        // The order of the tests settles i = 0 and i = 1850, which divide by both 50 and 37: they
        // become meshless. That makes 60 objects without a mesh, 80 ground squares and 2860 boxes.
        if (i % 50 == 0)
            addWithoutMesh(p);
        else if (i % 37 == 0)
            add(p, 0.2f + unit(), ground.get(), TER_SQUARE);
        else
            add(p, 0.3f + unit() * unit() * 40);
    }
    const auto tree = build();
    look(c.eye, c.at);
    const std::set<const WorldObject*> expected = eachOnItsOwn();
    const std::set<const WorldObject*> got = throughTree(*tree);
    // Equality would prove little if the camera saw nothing or everything, so both extremes are
    // ruled out first.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_LT(expected.size(), objects.size());
    EXPECT_EQ(got, expected);
    // Checked apart from the comparison above, which would also hold if both ways wrongly marked a
    // meshless object.
    for (const auto& o : objects) {
        if (!o->model) {
            EXPECT_FALSE(o->frustumVisible);
        }
    }
}

// The bounds end at 1000 in x and z. The eye at 1250 therefore starts outside them, and the view
// from x = 800 towards 1300 crosses the edge into the strip where only outlying objects are.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CullingTreeScenes,
    ::testing::Values(CameraCase{"lowAcrossTheField", 3, {0, 2, -900}, {0, 0, 0}},
                      CameraCase{"highLookingDown", 11, {100, 400, 100}, {0, 0, 0}},
                      CameraCase{"outsideTheBoundsLookingIn", 29, {1250, 10, 1250}, {0, 0, 0}},
                      CameraCase{"lookingOutOfTheBounds", 41, {800, 10, 0}, {1300, 10, 0}}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

TEST_F(CullingTree, ObjectsWithoutAMeshInALeafWhollyInViewAreNeverMarked)
{
    add({0, 5, 100});
    WorldObject* bare = addWithoutMesh({2, 5, 100});
    const auto tree = build();
    ASSERT_TRUE(tree->isLeaf());
    // Far enough back for the whole root to lie inside the frustum.
    renderer->setViewTransform(matrixLookAtLH({0, 500, -7000}, {0, 500, 0}, {0, 1, 0}));
    // look() would cut the view at 2000. The root's box has a half diagonal of 1500, so from 7000
    // away it reaches to about 8500, which 9000 still covers.
    renderer->updateFrustumWithFarPlane(9000.0f);
    // Makes sure the case reaches a node that is wholly inside, where testing the objects one by
    // one would be needless.
    ASSERT_TRUE(renderer->sphereInsideFrustum(&tree->centre.x, tree->radius));
    clearMarks();
    tree->cullTreeToFrustum(renderer.get());
    EXPECT_TRUE(objects[0]->frustumVisible);
    EXPECT_FALSE(bare->frustumVisible);
}

TEST_F(CullingTree, ObjectsBeyondTheSceneBoundsAreInTheTreeAndSeen)
{
    // A copy of the terrain one width beyond the bounds.
    for (int i = 0; i < 60; ++i)
        add({float(i) * 30 - 900, 5, 0});
    WorldObject* beyond = add({2000, 0, 0}, 1.0f, ground.get(), TER_SQUARE);
    const auto tree = build();
    // The square sits at x = 2000 and reaches 50 further, so the root's box has to grow past the
    // 1000 it was given.
    EXPECT_GE(tree->box[1], 2050.0f);
    EXPECT_NE(leafHolding(tree.get(), beyond), nullptr);
    look({2000, 30, -200}, {2000, 0, 0});
    EXPECT_TRUE(throughTree(*tree).count(beyond));
}

TEST_F(CullingTree, ObjectsComingAndGoingAfterTheBuildFollowTheTree)
{
    for (int i = 0; i < 60; ++i)
        add({float(i) * 30 - 900, 5, 0});
    const auto tree = build();
    WorldObject* late = add({0, 5, 300});
    // x = 5000 is far outside the box the root was built with, unlike the object before it, so the
    // two insertions cover both situations.
    WorldObject* farOut = add({5000, 5, 0});
    tree->insertObject(late);
    tree->insertObject(farOut);
    look({0, 10, 200}, {0, 5, 300});
    EXPECT_TRUE(throughTree(*tree).count(late));
    look({4900, 10, 0}, {5000, 5, 0});
    EXPECT_TRUE(throughTree(*tree).count(farOut));

    tree->removeObject(late);
    tree->removeObject(farOut);
    // leafHolding sees leaves only, so the outside list is checked separately on the next line.
    // Both objects still belong to the fixture after their removal.
    EXPECT_EQ(leafHolding(tree.get(), late), nullptr);
    EXPECT_TRUE(tree->outsideObjects.empty());
}

// ---------------------------------------------------------------------------
// Reflection pass

TEST_F(CullingTree, ReflectionPassNeverHidesWhatTheObjectsOwnTestShows)
{
    RandomGenerator random(5);
    const auto unit = [&] { return float(random.next()) / float(RANDOM_MAX); };
    SceneBase scene{SceneSetup{}};
    // Far larger than any distance in this scene, so a visibility limit does not decide the
    // outcome.
    scene.setup.objectVisibility = 1e30f;
    for (int i = 0; i < 2000; ++i) {
        // Heights run from -40 to 40, which puts objects on both sides of the mirror plane at y =
        // 0.
        WorldObject* o = add({unit() * 2000 - 1000, unit() * 80 - 40, unit() * 2000 - 1000}, 0.5f + unit() * 5);
        o->scene = &scene;
    }
    const auto tree = build();
    const Plane plane(0, 1, 0, 0);
    const Matrix mirror = matrixReflect(plane);
    look({0, 30, -700}, {0, 0, 0});

    clearMarks();
    for (const auto& o : objects)
        o->cullForReflection(renderer.get(), mirror, plane);
    const std::set<const WorldObject*> expected = reflected();
    clearMarks();
    tree->cullTreeForReflection(renderer.get(), mirror, plane);
    const std::set<const WorldObject*> got = reflected();

    EXPECT_GT(expected.size(), 20u);
    // A one-way check: the tree may mark more than the objects' own test does, but not fewer.
    // std::includes needs both ranges sorted alike, which two sets of the same type guarantee.
    EXPECT_TRUE(std::includes(got.begin(), got.end(), expected.begin(), expected.end()));
    EXPECT_LT(got.size(), objects.size()) << "regions out of the mirrored view are dropped";
}

} // namespace
} // namespace vx
