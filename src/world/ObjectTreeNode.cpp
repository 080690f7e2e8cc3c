/*
 * Builds a binary tree of boxes over a set of objects and walks it to mark which of them are
 * visible. The build filters the candidates at each node and hands the survivors down until a node
 * is too small or too sparsely filled to split. Both culling passes start at the root, drop a
 * subtree by its bounding sphere and settle the objects at the leaves. An object overlapping
 * several leaves is listed in each, so one pass may meet it more than once. The tree owns its
 * nodes but not the objects, and it does not follow an object that moves: that one has to be
 * removed and inserted again.
 */
#include "world/ObjectTreeNode.h"

#include <algorithm>
#include <cmath>

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/WorldObject.h"

namespace vx {

namespace {

// Far below what halving any finite scene reaches; guards boxes of infinite size.
constexpr int MAX_DEPTH = 48;

// Keeps lows and highs apart, whereas a node's box alternates them: axis a has its minimum at
// index 2a and its maximum at 2a + 1.
struct Box {
    float lo[3], hi[3];
};

Box objectBox(const WorldObject* o)
{
    if ((o->objectType == TER_SPLAT || o->objectType == TER_SQUARE) && o->model) {
        // The mesh box through the whole world matrix: a scaled or turned
        // terrain piece covers more than its mesh box moved.
        const Vector3& lo = o->model->boxMinimum();
        const Vector3& hi = o->model->boxMaximum();
        // Starts inside out, so the first corner replaces all six bounds.
        Box b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
        // The three low bits of the corner number choose the high or low side per axis: corner 5
        // takes high x, low y and high z.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
            const Vector3 w = vector3TransformCoord(p, o->worldMatrix);
            const float c[3] = {w.x, w.y, w.z};
            for (int axis = 0; axis < 3; ++axis) {
                b.lo[axis] = std::min(b.lo[axis], c[axis]);
                b.hi[axis] = std::max(b.hi[axis], c[axis]);
            }
        }
        return b;
    }
    const Vector3& c = o->boundCentre;
    const float r = o->boundRadius;
    return {{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
}

bool boxesOverlap(const Box& b, const float* node)
{
    // The comparisons are strict, so boxes that merely touch do not overlap, and NaN bounds never
    // do.
    for (int axis = 0; axis < 3; ++axis) {
        if (!(b.hi[axis] > node[2 * axis] && b.lo[axis] < node[2 * axis + 1]))
            return false;
    }
    return true;
}

// An object reaching across the node along the axis it would be split on
// goes into both halves: splitting cannot tell such objects apart.
bool spansAxis(const Box& b, const float* node, int axis)
{
    // On a node from 0 to 100, an object from -5 to 100 spans the axis; one from 10 to 90 does
    // not.
    return b.lo[axis] <= node[2 * axis] && b.hi[axis] >= node[2 * axis + 1];
}

// Ties go to x first, then y: sides of 40, 40 and 10 split on x.
int splitAxis(float sizeX, float sizeY, float sizeZ)
{
    return sizeX >= sizeY && sizeX >= sizeZ ? 0 : (sizeY >= sizeX && sizeY >= sizeZ ? 1 : 2);
}

// The object's sphere reaches into the box: then a box wholly inside the
// frustum proves the sphere is not wholly outside it.
bool sphereMeetsBox(const WorldObject* o, const float* box)
{
    const float c[3] = {o->boundCentre.x, o->boundCentre.y, o->boundCentre.z};
    float d2 = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Clamping the centre to the box gives the box point nearest to it. For a box from 0 to 10
        // on x and a centre at 13, level with the box on the other axes, the squared distance is
        // 9, so a radius of 4 reaches in.
        const float nearest = std::clamp(c[axis], box[2 * axis], box[2 * axis + 1]);
        d2 += (c[axis] - nearest) * (c[axis] - nearest);
    }
    return d2 <= o->boundRadius * o->boundRadius;
}

void setBox(ObjectTreeNode* node, float minX, float minY, float minZ, float sizeX, float sizeY, float sizeZ)
{
    node->box[0] = minX, node->box[1] = minX + sizeX;
    node->box[2] = minY, node->box[3] = minY + sizeY;
    node->box[4] = minZ, node->box[5] = minZ + sizeZ;
    node->centre = Vector3(minX + sizeX / 2, minY + sizeY / 2, minZ + sizeZ / 2);
    // Half the diagonal, so the sphere encloses the whole box and a sphere found outside the
    // frustum proves the box is outside too. Sides of 6, 8 and 0 give 5.
    node->radius = std::sqrt(sizeX * sizeX + sizeY * sizeY + sizeZ * sizeZ) / 2;
}

// Creates the node, keeps the candidates that overlap it in their given order, and either stays a
// leaf or passes them to two halves. The caller receives ownership of the returned node.
ObjectTreeNode* buildNode(ObjectTreeNode* parent, float minX, float minY, float minZ, float sizeX, float sizeY,
                          float sizeZ, const std::vector<WorldObject*>& candidates, int depth)
{
    auto* node = new ObjectTreeNode;
    node->parent = parent;
    setBox(node, minX, minY, minZ, sizeX, sizeY, sizeZ);

    const int axis = splitAxis(sizeX, sizeY, sizeZ);
    int separable = 0;
    for (WorldObject* o : candidates) {
        const Box b = objectBox(o);
        if (!boxesOverlap(b, node->box))
            continue;
        node->addNodeObject(o);
        if (!spansAxis(b, node->box, axis))
            ++separable;
    }
    // Splitting takes both conditions: 24 separable objects in a cube of side 30 still stay in one
    // leaf, since the size test is strict.
    const bool large = sizeX > ObjectTreeNode::SPLIT_SIZE || sizeY > ObjectTreeNode::SPLIT_SIZE ||
        sizeZ > ObjectTreeNode::SPLIT_SIZE;
    if (separable < ObjectTreeNode::SPLIT_COUNT || !large || depth >= MAX_DEPTH)
        return node;

    // Moves the list out of the node, which leaves the inner node empty and gives both children
    // the same narrowed candidates.
    std::vector<WorldObject*> held;
    held.swap(node->objects);
    float lower[3] = {minX, minY, minZ};
    float size[3] = {sizeX, sizeY, sizeZ};
    // Only the split axis is halved: x from 0 to 100 becomes 0 to 50 for the first child and 50 to
    // 100 for the second.
    size[axis] /= 2;
    node->children[0] = buildNode(node, lower[0], lower[1], lower[2], size[0], size[1], size[2], held, depth + 1);
    lower[axis] += size[axis];
    node->children[1] = buildNode(node, lower[0], lower[1], lower[2], size[0], size[1], size[2], held, depth + 1);
    return node;
}

// A node has either no children or both, which is why testing the first is enough before
// descending into the two.
template <class Visit> void forEachLeaf(ObjectTreeNode* node, const Visit& visit)
{
    if (node->isLeaf()) {
        visit(node);
        return;
    }
    forEachLeaf(node->children[0], visit);
    forEachLeaf(node->children[1], visit);
}

} // namespace

// Deleting the root takes the whole tree with it, as each child deletes its own children in turn.
// Deleting a null child does nothing.
ObjectTreeNode::~ObjectTreeNode()
{
    delete children[0];
    delete children[1];
}

void ObjectTreeNode::addNodeObject(WorldObject* object) { objects.push_back(object); }

bool ObjectTreeNode::overlaps(const WorldObject* object) const { return boxesOverlap(objectBox(object), box); }

// Without a parent the result is a root: its box is grown and it collects outside objects. With a
// parent the box is used as given, and an object beyond it is simply not listed. A negative count
// is taken as 0.
ObjectTreeNode* buildObjectTree(ObjectTreeNode* parent, float minX, float minY, float minZ, float sizeX, float sizeY,
                                float sizeZ, WorldObject* const* objects, int count)
{
    std::vector<WorldObject*> candidates(objects, objects + std::max(count, 0));
    if (!parent) {
        float lo[3] = {minX, minY, minZ};
        float hi[3] = {minX + sizeX, minY + sizeY, minZ + sizeZ};
        for (const WorldObject* o : candidates) {
            const Box b = objectBox(o);
            for (int axis = 0; axis < 3; ++axis) {
                // Comparisons false for NaN leave such an object out of the
                // growth; one that still overlaps no leaf (flat on the very
                // edge) is kept in the outside list.
                if (b.lo[axis] < lo[axis] && std::isfinite(b.lo[axis]))
                    lo[axis] = b.lo[axis];
                if (b.hi[axis] > hi[axis] && std::isfinite(b.hi[axis]))
                    hi[axis] = b.hi[axis];
            }
        }
        minX = lo[0], minY = lo[1], minZ = lo[2];
        sizeX = hi[0] - lo[0], sizeY = hi[1] - lo[1], sizeZ = hi[2] - lo[2];
    }
    ObjectTreeNode* root = buildNode(parent, minX, minY, minZ, sizeX, sizeY, sizeZ, candidates, 0);
    if (!parent) {
        for (WorldObject* o : candidates) {
            if (!root->overlaps(o))
                root->outsideObjects.push_back(o);
        }
    }
    return root;
}

// A rejected subtree is left without touching its objects, so this branch does not clear
// visibility flags set earlier.
void ObjectTreeNode::cullTreeToFrustum(Renderer* renderer)
{
    for (WorldObject* o : outsideObjects)
        o->cullToFrustum(renderer);
    if (renderer->sphereOutsideFrustum(&centre.x, radius))
        return;
    if (!isLeaf()) {
        children[0]->cullTreeToFrustum(renderer);
        children[1]->cullTreeToFrustum(renderer);
        return;
    }
    const bool inside = renderer->sphereInsideFrustum(&centre.x, radius);
    for (WorldObject* o : objects) {
        // Box overlap alone is not enough for the shortcut: a box corner can reach into the leaf
        // while the sphere misses it. Such objects, and those without a mesh, take their own test.
        if (inside && o->model && sphereMeetsBox(o, box)) {
            o->frustumVisible = 1;
            o->frustumDone = 1;
        } else {
            o->cullToFrustum(renderer);
        }
    }
}

void ObjectTreeNode::cullTreeForReflection(Renderer* renderer, const Matrix& mirror, const Plane& plane)
{
    for (WorldObject* o : outsideObjects)
        o->cullForReflection(renderer, mirror, plane);
    // Only the centre is mirrored. The radius is kept, which holds as long as the mirror matrix
    // preserves lengths.
    const Vector3 moved = vector3TransformCoord(centre, mirror);
    // Also drops a node whose mirrored sphere lies wholly on the plane's positive side. With a
    // unit normal and radius 5, a distance of 6 is dropped and 4 is kept.
    if (planeDotCoord(plane, moved) > radius || renderer->sphereOutsideFrustum(&moved.x, radius))
        return;
    if (!isLeaf()) {
        children[0]->cullTreeForReflection(renderer, mirror, plane);
        children[1]->cullTreeForReflection(renderer, mirror, plane);
        return;
    }
    const bool inside = renderer->sphereInsideFrustum(&moved.x, radius);
    for (WorldObject* o : objects) {
        if (inside && o->model && sphereMeetsBox(o, box)) {
            o->reflectionVisible = 1;
            o->reflectionDone = 1;
        } else {
            o->cullForReflection(renderer, mirror, plane);
        }
    }
}

// Neither splits a leaf nor grows a box, however many objects arrive. Call it on the root with the
// object's bounds and world matrix already set, since the box is computed here, once for all
// leaves.
void ObjectTreeNode::insertObject(WorldObject* object)
{
    if (!object)
        return;
    bool placed = false;
    const Box b = objectBox(object);
    const auto place = [&](ObjectTreeNode* leaf) {
        if (boxesOverlap(b, leaf->box)) {
            leaf->objects.push_back(object);
            placed = true;
        }
    };
    forEachLeaf(this, place);
    if (!placed)
        outsideObjects.push_back(object);
}

// Searches every leaf by pointer instead of by box, so it also finds an object that has moved
// since it was listed.
void ObjectTreeNode::removeObject(const WorldObject* object)
{
    const auto drop = [object](std::vector<WorldObject*>& list) {
        list.erase(std::remove(list.begin(), list.end(), object), list.end());
    };
    drop(outsideObjects);
    forEachLeaf(this, [&](ObjectTreeNode* leaf) { drop(leaf->objects); });
}

} // namespace vx
