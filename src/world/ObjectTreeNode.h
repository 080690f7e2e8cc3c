#pragma once
// The culling tree over a scene's static objects: axis-aligned boxes, two
// children per inner node split along the longest axis, leaves listing the
// objects that overlap them. The frustum and reflection passes accept or
// discard whole regions at once and test singly only the objects of leaves
// that straddle the frustum.
//
// An object's box is its mesh box in the world for terrain (TER_SPLAT,
// TER_SQUARE) and the box around its bounding sphere for every other object; it overlaps a node when it lies strictly inside the node's
// bounds on every axis.

#include <vector>

#include "host/math/Matrix.h"
#include "host/math/Plane.h"
#include "host/math/Vector.h"

namespace vx {

class Renderer;
class WorldObject;

class ObjectTreeNode {
public:
    // A node splits once it holds this many objects and one side is longer than SPLIT_SIZE.
    static constexpr int SPLIT_COUNT = 24;
    static constexpr float SPLIT_SIZE = 30.0f;

    ObjectTreeNode() = default;
    virtual ~ObjectTreeNode();
    ObjectTreeNode(const ObjectTreeNode&) = delete;
    ObjectTreeNode& operator=(const ObjectTreeNode&) = delete;

    // Appends the object to this node's list.
    void addNodeObject(WorldObject* object);
    bool isLeaf() const { return !children[0]; }
    bool overlaps(const WorldObject* object) const;

    // Marks the objects of the frustum pass (frustumVisible) and of the
    // reflection pass (reflectionVisible). An object without a mesh is never
    // marked by the tree itself: its own test decides.
    void cullTreeToFrustum(Renderer* renderer);
    void cullTreeForReflection(Renderer* renderer, const Matrix& mirror, const Plane& plane);

    // Objects that come or go after the build: a static object joins every
    // leaf it overlaps, or the root's outside list when it overlaps none.
    void insertObject(WorldObject* object);
    void removeObject(const WorldObject* object);

    // minimum x, maximum x, minimum y, maximum y, minimum z, maximum z.
    float box[6] = {0, 0, 0, 0, 0, 0};
    ObjectTreeNode* children[2] = {nullptr, nullptr};
    ObjectTreeNode* parent = nullptr;
    Vector3 centre;
    float radius = 0;
    // Only leaves keep objects; a leaf that cannot split further keeps them all.
    std::vector<WorldObject*> objects;
    // Root only: objects outside the tree's box, tested singly by each pass.
    std::vector<WorldObject*> outsideObjects;
};

// The tree over the objects, in array order. The box given is grown to hold
// every object, so nothing (the copies that repeat the terrain beyond the
// scene bounds, for one) falls outside it. Each node looks only at the
// objects of its parent, so the build costs objects x depth.
ObjectTreeNode* buildObjectTree(ObjectTreeNode* parent, float minX, float minY, float minZ, float sizeX, float sizeY,
                                float sizeZ, WorldObject* const* objects, int count);

} // namespace vx
