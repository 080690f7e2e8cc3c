// Floating contacts of both water kinds: corners and sphere bottoms strictly
// under the level and strictly inside the rectangle; the reflective water
// stops visiting shapes once more than 8 contacts exist, the plain water
// visits them all but never writes beyond the 128-entry list.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../world/CollisionFixtures.h"
#include "scenery/ReflectiveWater.h"
#include "scenery/WaterSurface.h"

namespace vx::test {
namespace {

struct Shape {
    Vector3 min, max;
    bool sphere = false;
};

std::unique_ptr<CollisionModel> modelOf(const std::vector<Shape>& shapes)
{
    ShapeBounds bounds;
    bounds.radius = 1000;
    auto model = std::make_unique<CollisionModel>(bounds, CollisionModel::MAX_SHAPES);
    for (const Shape& s : shapes) {
        if (s.sphere)
            model->addShape(makeSphere((s.min + s.max) * 0.5f, (s.max.x - s.min.x) / 2));
        else
            model->addShape(makeBox(s.min, s.max));
    }
    model->setModelTransform(Matrix::identity());
    model->setModelTransform(Matrix::identity());
    return model;
}

// Both waters over x and z from -10 to 10 at level 0.
template <class Water> void placeWater(Water& water)
{
    water.waterRect[0] = -10, water.waterRect[1] = 10, water.waterRect[2] = -10, water.waterRect[3] = 10;
    water.waterPlane = Plane{0, 1, 0, 0};
}

struct ContactCase {
    const char* name;
    std::vector<Shape> shapes;
    int reflective, plain;
};

class WaterContacts : public ::testing::TestWithParam<ContactCase> {};

TEST_P(WaterContacts, CountsOfBothWaters)
{
    const std::unique_ptr<CollisionModel> model = modelOf(GetParam().shapes);
    ReflectiveWater reflective;
    WaterSurface plain;
    placeWater(reflective);
    placeWater(plain);
    ContactList a, b;
    EXPECT_EQ(reflective.collectFloatContacts(a.positions, a.normals, a.depths, a.count, model.get()),
              GetParam().reflective > 0);
    EXPECT_EQ(plain.collectSurfaceFloatContacts(b.positions, b.normals, b.depths, b.count, model.get()),
              GetParam().plain > 0);
    EXPECT_EQ(a.count, GetParam().reflective);
    EXPECT_EQ(b.count, GetParam().plain);
    for (int i = 0; i < b.count; ++i) {
        EXPECT_EQ(b.normals[i], Vector3(0, 1, 0));
        EXPECT_FLOAT_EQ(b.depths[i], -b.positions[i].y);
        EXPECT_GT(b.depths[i], 0);
    }
}

std::vector<Shape> manyUnderwaterBoxes(int n)
{
    std::vector<Shape> shapes;
    for (int i = 0; i < n; ++i)
        shapes.push_back({{-1, -3, float(i) * 0.1f - 5}, {1, -1, float(i) * 0.1f - 4}});
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WaterContacts,
    ::testing::Values(ContactCase{"allEightCorners", {{{-1, -2, -1}, {1, -1, 1}}}, 8, 8},
                      ContactCase{"bottomHalf", {{{-1, -1, -1}, {1, 1, 1}}}, 4, 4},
                      ContactCase{"cornersAtTheLevelStayDry", {{{-1, 0, -1}, {1, 2, 1}}}, 0, 0},
                      ContactCase{"cornersOnTheEdgeAreOutside", {{{9, -2, -1}, {10, -1, 1}}}, 4, 4},
                      ContactCase{"cornersOnTheFarEdgesAreOutside", {{{-10, -2, -10}, {10, -1, 10}}}, 0, 0},
                      ContactCase{"sphereBottom", {{{-1, -1.5f, -1}, {1, 0.5f, 1}, true}}, 1, 1},
                      ContactCase{"sphereCentreOutside", {{{9.5f, -3, -1}, {11.5f, -1, 1}, true}}, 0, 0},
                      // The second box is still visited at 8; the third is not after 16.
                      ContactCase{"threeBoxes", manyUnderwaterBoxes(3), 16, 24},
                      ContactCase{"listLimit", manyUnderwaterBoxes(20), 16, CONTACT_LIST_CAPACITY}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vx::test
