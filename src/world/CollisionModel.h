#pragma once
// The collision geometry of one world object: convex shapes in the object's
// local coordinates, their world copies under its current transform, and its
// previous transform, so two moving objects can be tested along their motion.

#include "host/math/Matrix.h"
#include "world/CollisionShape.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <string>

namespace vx {

class CollisionModel {
public:
    static constexpr int MAX_SHAPES = 128;

    // One box around the mesh.
    explicit CollisionModel(const Mesh& mesh);
    // An empty model for the shape file reader; the capacity is always MAX_SHAPES.
    CollisionModel(const Mesh& mesh, int capacity);
    // The same two from a mesh's bounds alone, for models without a mesh.
    explicit CollisionModel(const ShapeBounds& bounds);
    CollisionModel(const ShapeBounds& bounds, int capacity);
    virtual ~CollisionModel();

    CollisionModel(const CollisionModel&) = delete;
    CollisionModel& operator=(const CollisionModel&) = delete;

    // Takes ownership; false (shape deleted) when the model is full.
    bool addShape(std::unique_ptr<CollisionShape> local);

    void setModelTransform(const Matrix& matrix);
    void scaleModel(const Vector3& scale);

    bool overlaps(CollisionModel& other);
    // Appends to the lists from count on; normals point from other towards this.
    bool findContacts(Vector3* positions, Vector3* normals, float* depths, int& count, CollisionModel& other);
    // Contacts along both models' motion over the last step; both keep their transforms.
    bool sweptContacts(Vector3* positions, Vector3* normals, float* depths, int& count, CollisionModel& other);
    bool containsPoint(const Vector3& point);

    const Mesh* mesh() const { return meshUsed; }
    float radius() const { return boundRadius; }
    int shapeCount() const { return numShapes; }
    CollisionShape& localShape(int i) { return *localShapes[i]; }
    // The world copy of shape i, brought up to date first.
    CollisionShape& worldShape(int i);
    const Matrix& currentTransform() const { return current; }
    const Matrix& previousTransform() const { return previous; }
    const Vector3& localCentre() const { return centreLocal; }
    const Vector3& worldCentre() const { return centreWorld; }
    const Vector3& displacement() const { return moved; }

private:
    friend std::unique_ptr<CollisionModel> readCollisionModel(std::istream& in, const ShapeBounds& bounds,
                                                              const Mesh* mesh);

    void initBounds(const ShapeBounds& bounds);

    const Mesh* meshUsed = nullptr;
    float boundRadius = 0;
    std::array<std::unique_ptr<CollisionShape>, MAX_SHAPES> localShapes;
    std::array<std::unique_ptr<CollisionShape>, MAX_SHAPES> worldShapes;
    int numShapes = 0;
    Matrix current = Matrix::identity();
    Matrix previous = Matrix::identity();
    Vector3 centreLocal;
    Vector3 centreWorld;
    Vector3 moved;
};

// Rotation slerped between the two transforms' rotations, translation lerped.
void interpolateTransform(Matrix& out, const Matrix& from, const Matrix& to, float t);

// The shape file `fileName` (a plain name, looked up in the current directory
// without regard to case). Null when it is missing, has no shapes or its first
// shape is unreadable; the caller then builds the box model.
std::unique_ptr<CollisionModel> loadCollisionModel(const std::string& fileName, const Mesh& mesh);
// The same from an open stream.
std::unique_ptr<CollisionModel> readCollisionModel(std::istream& in, const ShapeBounds& bounds,
                                                   const Mesh* mesh = nullptr);

} // namespace vx
