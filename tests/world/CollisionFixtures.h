/*
 * Builds the inputs and comparisons that collision tests share. `boxBounds` turns two corners into
 * bounds that feed both the box shape and the box model. The shape builders hand out sole
 * ownership, which `makeModel` takes over when it moves the shapes in. Models are returned with an
 * identity transform already set, and the comparison helpers report a mismatch without ending the
 * calling test.
 */
#pragma once
// Shapes, models and contact lists the collision tests build on.

#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/GenericShape.h"
#include "world/SphereShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vx::test {

struct ContactList {
    Vector3 positions[CONTACT_LIST_CAPACITY];
    Vector3 normals[CONTACT_LIST_CAPACITY];
    float depths[CONTACT_LIST_CAPACITY] = {};
    int count = 0;
};

inline ShapeBounds boxBounds(const Vector3& min, const Vector3& max)
{
    const Vector3 centre = (min + max) * 0.5f;
    // The radius is half the diagonal, so the sphere reaches the corners: (-1, -1, -1) to (1, 1,
    // 1) gives about 1.732.
    return {min, max, centre, vector3Length(max - centre)};
}

inline std::unique_ptr<GenericShape> makeBox(const Vector3& min, const Vector3& max)
{
    auto box = std::make_unique<GenericShape>();
    box->initFromBounds(boxBounds(min, max));
    return box;
}

inline std::unique_ptr<SphereShape> makeSphere(const Vector3& centre, float radius)
{
    auto sphere = std::make_unique<SphereShape>();
    sphere->centre = centre;
    sphere->radius = radius;
    return sphere;
}

// A model of the given shapes whose bounding sphere covers them all.
inline std::unique_ptr<CollisionModel> makeModel(std::unique_ptr<CollisionShape> first,
                                                 std::unique_ptr<CollisionShape> second = nullptr)
{
    ShapeBounds bounds;
    bounds.centre = first->centre;
    bounds.radius = first->radius;
    // The sphere stays centred on the first shape and grows to the far side of the second: two
    // radii of 1 with centres 3 apart give 3 + 1 = 4. Both shapes must be read before they are
    // moved into the model below.
    if (second)
        bounds.radius =
            std::max(bounds.radius, vector3Length(second->centre - first->centre) + second->radius);
    auto model = std::make_unique<CollisionModel>(bounds, CollisionModel::MAX_SHAPES);
    model->addShape(std::move(first));
    if (second)
        model->addShape(std::move(second));
    model->setModelTransform(Matrix::identity());
    model->setModelTransform(Matrix::identity());
    return model;
}

inline std::unique_ptr<CollisionModel> makeBoxModel(const Vector3& min, const Vector3& max)
{
    auto model = std::make_unique<CollisionModel>(boxBounds(min, max));
    model->setModelTransform(Matrix::identity());
    model->setModelTransform(Matrix::identity());
    return model;
}

// A mesh without renderer of the given vertex positions, one triangle per three.
inline std::unique_ptr<Mesh> makeMesh(std::initializer_list<Vector3> positions)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (const Vector3& p : positions) {
        MeshVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        // Taken before the push, so a vertex gets its own position as index and no corner is
        // shared. 16 bits limit a mesh to 65536 vertices.
        indices.push_back(static_cast<uint16_t>(vertices.size()));
        vertices.push_back(v);
    }
    const MeshMaterial material;
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(createMeshFromArrays(mesh, nullptr, vertices.data(), indices.data(), static_cast<int>(vertices.size()),
                                   static_cast<int>(indices.size()), &material, 1),
              0);
    return mesh;
}

inline void expectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectMatrixEq(const Matrix& actual, const Matrix& expected)
{
    // Exact comparison without tolerance: 0 equals -0, and a NaN element fails even against NaN.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(actual.m[r][c], expected.m[r][c]) << "element " << r << "," << c;
}

} // namespace vx::test
