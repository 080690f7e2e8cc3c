/*
 * Checks terrain lookup and ground contacts against independent answers. Jittered heightfields go
 * into a `GroundModel`, and its heights, normals and planes are compared with a plain search over
 * the triangles, for both windings. Smaller hand-built grounds pin the edge cases: cell limits,
 * degenerate triangles, wrapping, smoothing and bump maps. The contact tests share a flat ground
 * at y = 2 and pass a count that the model reads as well as advances, so it has to be reset
 * between independent collections.
 */
#include "world/GroundModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/GenericShape.h"
#include "world/GroundTestMesh.h"
#include "world/SphereShape.h"

namespace vx {
namespace {

struct Oracle {
    float height;
    Vector3 normal;
};

// Search over every triangle with barycentric coordinates, independent of
// the edge planes and the cells.
std::optional<Oracle> bruteForce(const std::vector<Vector3>& points, float x, float z)
{
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        const Vector3 &a = points[i], &b = points[i + 1], &c = points[i + 2];
        const double det = double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
        // Seen from above the triangle has no area, so it cannot give a height, and dividing by
        // det would fail.
        if (det == 0)
            continue;
        const double u = ((x - a.x) * double(c.z - a.z) - (c.x - a.x) * double(z - a.z)) / det;
        const double v = ((b.x - a.x) * double(z - a.z) - (x - a.x) * double(b.z - a.z)) / det;
        // The small slack keeps a point on a shared edge from being rejected by both neighbours
        // through rounding.
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9)
            continue;
        Vector3 n = vector3Normalize(vector3Cross(b - a, c - a));
        // Turned upwards so that both windings expect the same normal.
        if (n.y < 0)
            n = -n;
        return Oracle{static_cast<float>(a.y + u * (b.y - a.y) + v * (c.y - a.y)), n};
    }
    return std::nullopt;
}

// The parameter is the winding: true builds the terrain clockwise as seen from above.
class GroundOracle : public ::testing::TestWithParam<bool> {};

TEST_P(GroundOracle, HeightAtEqualsASearchOverAllTriangles)
{
    const bool clockwise = GetParam();
    const std::vector<Vector3> points = randomHeightfield(23, 173.0f, 131.0f, clockwise, 7);
    const auto groundOwner = makeGround(points);
    GroundModel& ground = *groundOwner;

    TestRandom random(99);
    int checked = 0;
    for (int i = 0; i < 10000; ++i) {
        const float x = random.uniform(ground.minX, ground.maxX);
        const float z = random.uniform(ground.minZ, ground.maxZ);
        const std::optional<Oracle> expected = bruteForce(points, x, z);
        // Outer vertices are not jittered, so the triangles fill the whole rectangle and a point
        // without a hit means the search or the test data is broken.
        ASSERT_TRUE(expected) << x << "," << z;
        Vector3 normal;
        const float h = ground.heightAndNormalAt(normal, x, z);
        ASSERT_NEAR(h, expected->height, 2e-3f) << "at " << x << "," << z;
        // A tolerance of zero demands the same value from both lookups, unlike the comparison with
        // the double precision search above.
        ASSERT_NEAR(ground.heightAt(x, z), h, 0.0f);
        EXPECT_NEAR(normal.x, expected->normal.x, 1e-4f);
        EXPECT_NEAR(normal.y, expected->normal.y, 1e-4f);
        EXPECT_NEAR(normal.z, expected->normal.z, 1e-4f);
        ++checked;
    }
    EXPECT_EQ(checked, 10000);
}

TEST_P(GroundOracle, TheRectangleBoundaryAndOutsideGiveTheFlatPlane)
{
    const std::vector<Vector3> points = randomHeightfield(9, 40.0f, 30.0f, GetParam(), 3);
    const auto groundOwner = makeGround(points);
    GroundModel& ground = *groundOwner;
    Vector3 n;
    // The rectangle runs from -13 to 27 in x and from 7 to 37 in z, so 10 is inside both ways.
    // Points exactly on its border already count as outside for heights, although the cell index
    // functions accept the far edge.
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{
             {ground.minX, 10}, {ground.maxX, 10}, {10, ground.minZ}, {10, ground.maxZ}, {-15, 10}, {30, 10}, {10, 1e30f}}) {
        EXPECT_EQ(ground.heightAndNormalAt(n, x, z), 0.0f) << x << "," << z;
        EXPECT_EQ(n, Vector3(0, 1, 0));
    }
    // Just inside, the terrain holds (it lies 5 to 7 m up).
    EXPECT_GT(ground.heightAt(ground.minX + 0.01f, 10), 4.0f);
}

// On a dense terrain the lookup goes through sub-cells; it must still give
// the first triangle of the cell's list that contains the point.
TEST_P(GroundOracle, DenseTerrainLookupEqualsTheCellListSearch)
{
    // 329 x 329 squares of two triangles make 216482 triangles on 50 x 40 m, enough to put several
    // into one cell.
    const std::vector<Vector3> points = randomHeightfield(330, 50.0f, 40.0f, GetParam(), 21);
    const auto groundOwner = makeGround(points);
    const GroundModel& ground = *groundOwner;
    // Without sub-cells the comparison below would not exercise the path this test is about.
    ASSERT_GT(ground.lookupSubdivisions(), 1);

    TestRandom random(5);
    for (int i = 0; i < 10000; ++i) {
        const float x = random.uniform(ground.minX, ground.maxX);
        const float z = random.uniform(ground.minZ, ground.maxZ);
        const GroundTriangle* first = nullptr;
        for (const std::int32_t index : ground.cellTriangles(ground.cellIndexX(x), ground.cellIndexZ(z))) {
            const GroundTriangle& t = ground.triangle(index);
            bool inside = true;
            for (const Plane& e : t.edges)
                inside = inside && e.a * x + e.c * z + e.d <= 0;
            if (inside) {
                first = &t;
                break;
            }
        }
        ASSERT_TRUE(first) << x << "," << z;
        // Compares the plane itself rather than a height, so a neighbour that happens to agree at
        // this point does not pass.
        ASSERT_EQ(ground.planeAt(x, z), first->surface) << x << "," << z;
    }
}

INSTANTIATE_TEST_SUITE_P(BothWindings, GroundOracle, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Clockwise" : "CounterClockwise"; });

TEST(GroundModel, BuildFromMeshAddsEveryFaceInOrder)
{
    const std::vector<Vector3> points = randomHeightfield(12, 60.0f, 50.0f, false, 4);
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    for (const Vector3& p : points) {
        indices.push_back(static_cast<std::uint16_t>(vertices.size()));
        vertices.push_back(MeshVertex{p.x, p.y, p.z, 0, 1, 0, 0, 0});
    }
    MeshMaterial material;
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(createMeshFromArrays(mesh, nullptr, vertices.data(), indices.data(), static_cast<int>(vertices.size()),
                                   static_cast<int>(indices.size()), &material, 1),
              0);
    const Vector3 lo = mesh->boxMinimum(), hi = mesh->boxMaximum();
    // The capacity is exactly the face count, so the first build fills the model and the repeated
    // one further down finds no room.
    GroundModel fromMesh(mesh->faceCount(), lo.x, hi.x, lo.z, hi.z);
    fromMesh.buildFromMesh(mesh.get());
    const auto reference = makeGround(points);
    ASSERT_EQ(fromMesh.triangleCount(), reference->triangleCount());
    // Equal planes at equal indices show that the order of faces is kept, which decides the winner
    // where triangles share an edge.
    for (int i = 0; i < fromMesh.triangleCount(); ++i)
        ASSERT_EQ(fromMesh.triangle(i).surface, reference->triangle(i).surface);
    TestRandom random(8);
    for (int i = 0; i < 500; ++i) {
        const float x = random.uniform(lo.x, hi.x), z = random.uniform(lo.z, hi.z);
        ASSERT_EQ(fromMesh.heightAt(x, z), reference->heightAt(x, z));
    }
    // The capacity bounds what a second mesh can add.
    fromMesh.buildFromMesh(mesh.get());
    EXPECT_EQ(fromMesh.triangleCount(), reference->triangleCount());
    // A null mesh only has to be tolerated; nothing is compared afterwards.
    fromMesh.buildFromMesh(nullptr);
}

TEST(GroundModel, CellIndicesHoldTheFarEdgeInsideTheGrid)
{
    // 100 m over 200 cells gives cells of 0.5 m: 0.49 falls into cell 0 and 0.51 into cell 1. The
    // far edge would compute to 200 and is held to 199, while values outside and NaN give -1.
    GroundModel ground(1, 0, 100, -50, 50);
    EXPECT_EQ(ground.cellIndexX(0), 0);
    EXPECT_EQ(ground.cellIndexX(0.49f), 0);
    EXPECT_EQ(ground.cellIndexX(0.51f), 1);
    EXPECT_EQ(ground.cellIndexX(100), 199);
    EXPECT_EQ(ground.cellIndexX(100.01f), -1);
    EXPECT_EQ(ground.cellIndexX(-0.01f), -1);
    EXPECT_EQ(ground.cellIndexZ(50), 199);
    EXPECT_EQ(ground.cellIndexZ(-50), 0);
    EXPECT_EQ(ground.cellIndexX(std::numeric_limits<float>::quiet_NaN()), -1);

    // A landscape without terrain has zero extents: nothing divides by them.
    GroundModel empty(0, 0, 0, 0, 0);
    EXPECT_EQ(empty.cellIndexX(0), 0);
    EXPECT_EQ(empty.heightAt(0, 0), 0.0f);
    // With a capacity of zero even a well-formed triangle is refused.
    EXPECT_FALSE(empty.addTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
}

TEST(GroundModel, TrianglesBeyondTheRectangleAreRegisteredUpToTheLastCell)
{
    GroundModel ground(1, 0, 100, 0, 100);
    // Reaches 50 m past the maximum x, clockwise seen from above.
    ASSERT_TRUE(ground.addTriangle({90, 1, 40}, {90, 1, 60}, {150, 1, 50}));
    const auto holds = [&ground](int column, int row) {
        const auto& list = ground.cellTriangles(column, row);
        return !list.empty() && list[0] == 0;
    };
    // Column 199 covers x from 99.5 to 100 and row 100 covers z from 50 to 50.5. The triangle
    // starts at x = 90, which is column 180; column 178 ends at 89.5 and stays free.
    EXPECT_TRUE(holds(199, 100));
    EXPECT_TRUE(holds(180, 100));
    EXPECT_FALSE(holds(178, 100));
    // At x = 99.5 the triangle spans z from about 41.6 to 58.4, while row 79 ends at z = 40.
    EXPECT_FALSE(holds(199, 79)); // the triangle narrows towards its tip
    EXPECT_FLOAT_EQ(ground.heightAt(99.9f, 50), 1.0f);
}

TEST(GroundModel, DegenerateTrianglesAreSkippedAndVerticalOnesGiveHeightZero)
{
    GroundModel ground(4, 0, 10, 0, 10);
    // Two corners share x and z: the edge between them has no direction.
    ASSERT_TRUE(ground.addTriangle({2, 0, 2}, {2, 9, 2}, {8, 3, 5}));
    ASSERT_TRUE(ground.addTriangle({0, 3, 0}, {3, 3, 3}, {9, 3, 9}));
    ASSERT_TRUE(ground.addTriangle({1, 4, 1}, {1, 4, 9}, {9, 4, 1}));
    // Edge 0 runs between the two corners that coincide from above. Normalising its zero length
    // must not leave NaN in the plane.
    const Plane& edges = ground.triangle(0).edges[0];
    EXPECT_FALSE(std::isnan(edges.a) || std::isnan(edges.c) || std::isnan(edges.d));
    // The second has its corners on one line and no normal. Inside the first
    // triangle's shadow only the third one holds.
    EXPECT_FLOAT_EQ(ground.heightAt(4, 3), 4.0f);
    // A vertical triangle holds the points of its line; its plane has b = 0.
    GroundModel vertical(1, 0, 10, 0, 10);
    ASSERT_TRUE(vertical.addTriangle({0, 0, 0}, {10, 0, 10}, {5, 5, 5}));
    Vector3 n;
    // With b = 0 the plane cannot be solved for y, so the height falls back to 0, yet the normal
    // is still the triangle's own horizontal unit vector.
    EXPECT_EQ(vertical.heightAndNormalAt(n, 5, 5), 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_NEAR(std::hypot(n.x, n.z), 1.0f, 1e-6f);
}

TEST(GroundModel, WrapRepeatsTheGroundOnePeriodEachWay)
{
    const std::vector<Vector3> points = randomHeightfield(8, 64.0f, 48.0f, true, 11);
    const auto groundOwner = makeGround(points);
    GroundModel& ground = *groundOwner;
    const float inside = ground.heightAt(10.25f, 20.5f);
    // The terrain spans x from -13 to 51, so 74.25 is outside and reads as flat until wrapping is
    // switched on. One width back it is 10.25 again.
    EXPECT_EQ(ground.heightAt(10.25f + ground.width, 20.5f), 0.0f);
    ground.wrap = true;
    // The tolerance leaves room for the rounding that comes with shifting a coordinate by a whole
    // period.
    EXPECT_NEAR(ground.heightAt(10.25f + ground.width, 20.5f), inside, 1e-3f);
    EXPECT_NEAR(ground.heightAt(10.25f, 20.5f - ground.depth), inside, 1e-3f);
    EXPECT_NEAR(ground.heightAt(10.25f - ground.width, 20.5f + ground.depth), inside, 1e-3f);
}

TEST(GroundModel, SmoothedNormalAveragesTwentyFiveSamples)
{
    // A uniform slope rising 1 in 2 along +x.
    GroundModel ground(2, -50, 50, -50, 50);
    ASSERT_TRUE(ground.addTriangle({-50, -25, -50}, {-50, -25, 50}, {50, 25, -50}));
    ASSERT_TRUE(ground.addTriangle({50, 25, -50}, {-50, -25, 50}, {50, 25, 50}));
    Vector3 n;
    ground.normalAt(n, 3, 4);
    // The height is x / 2, so the slope's normal is (-1, 2, 0) normalised, about (-0.447, 0.894,
    // 0).
    const Vector3 expected = vector3Normalize(Vector3(-1, 2, 0));
    EXPECT_NEAR(n.x, expected.x, 1e-5f);
    EXPECT_NEAR(n.y, expected.y, 1e-5f);
    EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    // Near the edge ten of the samples lie outside and see flat ground.
    ground.normalAt(n, 49, 0);
    // This is the plain mean, about 0.937, and it is not brought back to unit length; normalising
    // it would give about 0.961 and fail here.
    EXPECT_NEAR(n.y, (15 * expected.y + 10 * 1.0f) * 0.04f, 1e-5f);
}

TEST(GroundModel, BumpMapTilesEveryMetre)
{
    GroundModel ground(1, 0, 10, 0, 10);
    // Without a loaded map the bump height is zero.
    EXPECT_EQ(ground.bumpHeightAt(3, 3), 0.0f);

    std::vector<std::uint8_t> red(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            red[y * 256 + x] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
    ground.loadBumpMap(red.data(), 256, 256, 0.02f);
    EXPECT_EQ(ground.bumpMapSize(), 256);
    EXPECT_EQ(ground.bumpHeightAt(3.0f, 0.5f), ground.bumpHeightAt(4.0f, 0.5f));
    // Column trunc(255 * 0.25 + 0.5) = 64, row trunc(255 * 0.5 + 0.5) = 128.
    const float expected = (static_cast<float>((64 * 7 + 128 * 3) & 0xFF) / 255.0f - 0.5f) * 0.02f;
    EXPECT_FLOAT_EQ(ground.bumpHeightAt(7.25f, -2.5f), expected);

    // A wide image keeps its top-left square instead of reading past its rows.
    std::vector<std::uint8_t> wide(8 * 4, 255);
    // The row stride stays 8 although only 4 columns are kept. The texel at column 3, row 3 is the
    // single dark one, and 0.99 reaches it because trunc(3 * 0.99 + 0.5) = 3.
    wide[3 * 8 + 3] = 0;
    ground.loadBumpMap(wide.data(), 8, 4, 2.0f);
    EXPECT_EQ(ground.bumpMapSize(), 4);
    EXPECT_FLOAT_EQ(ground.bumpHeightAt(0.99f, 0.99f), -1.0f);
    EXPECT_FLOAT_EQ(ground.bumpHeightAt(0.0f, 0.0f), 1.0f);
    // NaN must still lead to a texel within the map; the kept ones other than the dark one give 1.
    EXPECT_EQ(ground.bumpHeightAt(std::numeric_limits<float>::quiet_NaN(), 0), 1.0f);

    // A null image leaves the loaded map in place, so the size remains 4.
    ground.loadBumpMap(nullptr, 16, 16, 1.0f);
    EXPECT_EQ(ground.bumpMapSize(), 4);
}

// Flat ground at y = 2 over 100 x 100 m.
struct ContactFixture : ::testing::Test {
    GroundModel ground{2, -50, 50, -50, 50};
    Vector3 positions[CONTACT_LIST_CAPACITY];
    Vector3 normals[CONTACT_LIST_CAPACITY];
    float depths[CONTACT_LIST_CAPACITY];
    // Both input and output: new contacts are appended after this many entries, so a test sets it
    // back to 0 for a fresh list.
    int count = 0;

    void SetUp() override
    {
        ground.addTriangle({-50, 2, -50}, {-50, 2, 50}, {50, 2, -50});
        ground.addTriangle({50, 2, -50}, {-50, 2, 50}, {50, 2, 50});
    }

    static ShapeBounds cube(float half)
    {
        return ShapeBounds{{-half, -half, -half}, {half, half, half}, {}, half * std::sqrt(3.0f)};
    }
};

TEST_F(ContactFixture, HalfSunkBoxGivesItsFourLowerCorners)
{
    // No shape is added, so the corners come from the model's bounds. With the centre at y = 2 the
    // lower ones are at 1, one metre under the ground, and the upper ones at 3 are clear of it.
    CollisionModel box(cube(1));
    box.setModelTransform(matrixTranslation(3, 2, -4));
    ASSERT_TRUE(ground.collectGroundContacts(positions, normals, depths, count, &box));
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(positions[i].y, 1.0f);
        EXPECT_FLOAT_EQ(depths[i], 1.0f);
        EXPECT_EQ(normals[i], Vector3(0, 1, 0));
        EXPECT_NEAR(std::fabs(positions[i].x - 3), 1.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(positions[i].z + 4), 1.0f, 1e-6f);
    }

    // A bump map raises the ground under the corners by its sample.
    std::vector<std::uint8_t> high(4 * 4, 255);
    // 255 gives (1 - 0.5) * 0.2 = 0.1, so the depth grows from 1 to 1.1.
    ground.loadBumpMap(high.data(), 4, 4, 0.2f);
    count = 0;
    ASSERT_TRUE(ground.collectGroundContacts(positions, normals, depths, count, &box));
    ASSERT_EQ(count, 4);
    EXPECT_FLOAT_EQ(depths[0], 1.1f);

    // Lifted clear of the ground: nothing.
    box.setModelTransform(matrixTranslation(3, 3.5f, -4));
    count = 0;
    EXPECT_FALSE(ground.collectGroundContacts(positions, normals, depths, count, &box));
    EXPECT_EQ(count, 0);
}

TEST_F(ContactFixture, SphereMeetsThePlaneBelowItsCentre)
{
    CollisionModel ball(cube(1), CollisionModel::MAX_SHAPES);
    auto sphere = std::make_unique<SphereShape>();
    sphere->centre = Vector3(0, 0, 0);
    sphere->radius = 1;
    // The model takes ownership of the sphere, so the local pointer is empty after this call.
    ASSERT_TRUE(ball.addShape(std::move(sphere)));
    ball.setModelTransform(matrixTranslation(5, 2.5f, 5));
    ASSERT_TRUE(ground.collectGroundContacts(positions, normals, depths, count, &ball));
    ASSERT_EQ(count, 1);
    // The contact is the lowest point of the sphere, 2.5 - 1 = 1.5, rather than a point on the
    // ground; the depth is the 0.5 m from there up to y = 2.
    EXPECT_EQ(positions[0], Vector3(5, 1.5f, 5));
    EXPECT_EQ(normals[0], Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(depths[0], 0.5f);
}

TEST_F(ContactFixture, StopsBeforeAShapeOnceTheCountIsAboveEight)
{
    CollisionModel boxes(cube(1), CollisionModel::MAX_SHAPES);
    for (int i = 0; i < 3; ++i) {
        auto shape = std::make_unique<GenericShape>();
        shape->initFromBounds(cube(1));
        ASSERT_TRUE(boxes.addShape(std::move(shape)));
    }
    boxes.setModelTransform(matrixTranslation(0, 1.5f, 0));
    // The limit is tested before a shape is handled, so nothing is added and the result is false
    // although the boxes are sunk in.
    count = 9;
    EXPECT_FALSE(ground.collectGroundContacts(positions, normals, depths, count, &boxes));
    EXPECT_EQ(count, 9);
    // From 5: the first box takes the count to 9 and the other two are not asked.
    count = 5;
    EXPECT_TRUE(ground.collectGroundContacts(positions, normals, depths, count, &boxes));
    EXPECT_EQ(count, 9);
    // From 0 all three boxes fit under the stop: 12.
    count = 0;
    // The count goes 0, 4, 8, 12: at 8 it is not yet above the limit, so the third box is still
    // taken. The arrays therefore need room for at least 12 entries, beyond the stopping count.
    EXPECT_TRUE(ground.collectGroundContacts(positions, normals, depths, count, &boxes));
    EXPECT_EQ(count, 12);
}

} // namespace
} // namespace vx
