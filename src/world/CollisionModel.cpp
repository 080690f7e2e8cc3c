/*
 * Tests world objects against one another by their shapes, at the present pose or along the last
 * step. Shapes come from a file through readCollisionModel or as one box from the bounds, and
 * addShape pairs each local shape with a world copy. setModelTransform moves a model: it shifts
 * current into previous and refreshes the world copies, which worldShape updates again for the
 * queries. overlaps and findContacts compare bounding spheres before shape pairs; sweptContacts
 * repeats them at poses between previous and current, then puts both transforms back.
 */
#include "world/CollisionModel.h"

#include "host/files/Files.h"
#include "host/math/Quaternion.h"
#include "world/GenericShape.h"
#include "world/SphereShape.h"

#include <algorithm>
#include <istream>
#include <sstream>

namespace vx {

namespace {

// Coarse sweep samples and the bisection's stop: the relative travel it
// resolves, in metres.
constexpr float SWEEP_INTERVAL = 0.25f;
constexpr float SWEEP_RESOLUTION = 0.01f;

std::unique_ptr<CollisionShape> createShape(int type)
{
    switch (type) {
    case static_cast<int>(ShapeType::SPHERE):
        return std::make_unique<SphereShape>();
    case static_cast<int>(ShapeType::GENERIC):
        return std::make_unique<GenericShape>();
    default:
        return nullptr;
    }
}

Vector3 translationOf(const Matrix& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CollisionModel::CollisionModel(const Mesh& mesh) : CollisionModel(meshShapeBounds(mesh))
{
    // Not owned, so the mesh has to live as long as mesh() is used.
    meshUsed = &mesh;
}

CollisionModel::CollisionModel(const Mesh& mesh, int capacity) : CollisionModel(meshShapeBounds(mesh), capacity)
{
    meshUsed = &mesh;
}

CollisionModel::CollisionModel(const ShapeBounds& bounds)
{
    initBounds(bounds);
    auto box = std::make_unique<GenericShape>();
    box->initFromBounds(bounds);
    addShape(std::move(box));
    // Each call moves current into previous, so two calls leave both equal and the displacement
    // zero.
    setModelTransform(Matrix::identity());
    setModelTransform(Matrix::identity());
}

CollisionModel::CollisionModel(const ShapeBounds& bounds, int)
{
    initBounds(bounds);
    setModelTransform(Matrix::identity());
    setModelTransform(Matrix::identity());
}

CollisionModel::~CollisionModel() = default;

void CollisionModel::initBounds(const ShapeBounds& bounds)
{
    centreLocal = bounds.centre;
    boundRadius = bounds.radius;
}

bool CollisionModel::addShape(std::unique_ptr<CollisionShape> local)
{
    if (!local || numShapes >= MAX_SHAPES)
        return false;
    std::unique_ptr<CollisionShape> world = createShape(static_cast<int>(local->shapeType));
    if (!world)
        return false;
    local->copyTo(*world);
    // The copy has not been transformed yet, so it must not count as up to date.
    world->worldValid = false;
    local->toWorld(*world, current);
    localShapes[numShapes] = std::move(local);
    worldShapes[numShapes] = std::move(world);
    ++numShapes;
    return true;
}

// ---------------------------------------------------------------------------
// Transforms

void CollisionModel::setModelTransform(const Matrix& matrix)
{
    previous = current;
    current = matrix;
    centreWorld = vector3TransformCoord(centreLocal, current);
    moved = translationOf(current) - translationOf(previous);
    for (int i = 0; i < numShapes; ++i) {
        // Has to be cleared at each change of current, since worldShape calls toWorld without
        // clearing it.
        worldShapes[i]->worldValid = false;
        localShapes[i]->toWorld(*worldShapes[i], current);
    }
}

void CollisionModel::scaleModel(const Vector3& scale)
{
    // The largest factor keeps the sphere around the shapes under uneven scaling: radius 3 scaled
    // by (1, 2, 1) becomes 6. centreWorld and the world shapes are renewed by the next
    // setModelTransform.
    boundRadius *= std::max({scale.x, scale.y, scale.z});
    centreLocal = {centreLocal.x * scale.x, centreLocal.y * scale.y, centreLocal.z * scale.z};
    for (int i = 0; i < numShapes; ++i)
        localShapes[i]->scale(scale);
}

CollisionShape& CollisionModel::worldShape(int i)
{
    localShapes[i]->toWorld(*worldShapes[i], current);
    return *worldShapes[i];
}

// The matrix out must not be the same object as from or to, because its rotation is written before
// their translations are read. The result carries no scale.
void interpolateTransform(Matrix& out, const Matrix& from, const Matrix& to, float t)
{
    const Quaternion q =
        quaternionSlerp(quaternionRotationMatrix(from), quaternionRotationMatrix(to), t);
    out = matrixRotationQuaternion(q);
    const Vector3 p = vector3Lerp(translationOf(from), translationOf(to), t);
    out.m[3][0] = p.x;
    out.m[3][1] = p.y;
    out.m[3][2] = p.z;
}

// ---------------------------------------------------------------------------
// Queries

bool CollisionModel::overlaps(CollisionModel& other)
{
    if (!spheresOverlap(centreWorld, boundRadius, other.centreWorld, other.boundRadius))
        return false;
    for (int i = 0; i < numShapes; ++i)
        for (int j = 0; j < other.numShapes; ++j)
            if (worldShape(i).overlaps(other.worldShape(j)))
                return true;
    return false;
}

bool CollisionModel::findContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                  CollisionModel& other)
{
    if (!spheresOverlap(centreWorld, boundRadius, other.centreWorld, other.boundRadius))
        return false;
    bool found = false;
    for (int i = 0; i < numShapes; ++i)
        for (int j = 0; j < other.numShapes; ++j) {
            // Tested before each pair, so one pair can still carry count past the limit and the
            // arrays need room for that. Contacts already in the lists count too.
            if (count > CONTACT_STOP_COUNT)
                return found;
            if (worldShape(i).contacts(other.worldShape(j), positions, normals, depths, count))
                found = true;
        }
    return found;
}

bool CollisionModel::containsPoint(const Vector3& point)
{
    for (int i = 0; i < numShapes; ++i)
        if (worldShape(i).containsPoint(point))
            return true;
    return false;
}

bool CollisionModel::sweptContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                   CollisionModel& other)
{
    CollisionModel& a = *this;
    CollisionModel& b = other;
    // Measured before any posing, because setModelTransform recomputes moved.
    const float dA = vector3Length(a.moved);
    const float dB = vector3Length(b.moved);
    const float dRel = vector3Length(a.moved - b.moved);
    // Copies, since posing overwrites current and previous.
    const Matrix aPrevious = a.previous, aCurrent = a.current;
    const Matrix bPrevious = b.previous, bCurrent = b.current;
    const int entryCount = count;

    // A model that did not move keeps its pose, even if it turned.
    auto poseAt = [&](float t) {
        Matrix m;
        if (dA > 0.0f) {
            interpolateTransform(m, aPrevious, aCurrent, t);
            a.setModelTransform(m);
        }
        if (dB > 0.0f) {
            interpolateTransform(m, bPrevious, bCurrent, t);
            b.setModelTransform(m);
        }
    };
    // The previous transform goes in first, so that the second call shifts it back into place and
    // rebuilds moved and the world centre from the pair.
    auto restore = [&] {
        a.setModelTransform(aPrevious);
        a.setModelTransform(aCurrent);
        b.setModelTransform(bPrevious);
        b.setModelTransform(bCurrent);
    };

    float t = 0.0f;
    bool hit = false;
    // Tries t = 0, 0.25, 0.5, 0.75 and 1 in order and stops at the first overlap.
    for (int k = 0; k <= 4 && !hit; ++k) {
        t = static_cast<float>(k) * SWEEP_INTERVAL;
        poseAt(t);
        hit = a.overlaps(b);
    }
    if (!hit) {
        // The models may still hold the sweep's last pose here.
        restore();
        return false;
    }

    // The coarse hit is the pose to fall back on: the refinement below may
    // miss a thin obstacle, and the end pose may already be past it.
    Matrix chosenA = a.current, chosenB = b.current;
    float chosenT = t;
    // A hit at 0 means the models already touched at the start of the step, so there is nothing
    // earlier to look for.
    if (t > 0.0f) {
        float step = SWEEP_INTERVAL;
        const float reach = dRel * SWEEP_INTERVAL;
        t -= SWEEP_INTERVAL * 0.5f;
        // Larger relative travel gets more halvings. With dRel = 1 the product runs 0.0625,
        // 0.03125, 0.0156 and 0.0078, so three poses are tried; with dRel = 0.1 it starts at
        // 0.00625 and the coarse hit stands.
        while (reach * step > SWEEP_RESOLUTION) {
            step *= 0.5f;
            poseAt(t);
            if (a.overlaps(b)) {
                chosenA = a.current;
                chosenB = b.current;
                chosenT = t;
                t -= step;
            } else {
                t += step;
            }
        }
    }
    // The loop may have ended on a pose without overlap, so the chosen one is set again.
    if (dA > 0.0f)
        a.setModelTransform(chosenA);
    if (dB > 0.0f)
        b.setModelTransform(chosenB);
    a.findContacts(positions, normals, depths, count, b);

    // Carry the new contacts to the end of the step along a's motion; a
    // contact that this carries out of touch is dropped.
    const Vector3 carry = a.moved;
    const Vector3 direction = vector3Normalize(carry);
    const float remaining = 1.0f - chosenT;
    // Packing starts at entryCount, which keeps the caller's earlier contacts ahead of the new
    // ones.
    int kept = entryCount;
    for (int i = entryCount; i < count; ++i) {
        const float depth = depths[i] - vector3Dot(direction, normals[i]) * remaining * dA;
        appendContact(positions, normals, depths, kept, positions[i] + carry * remaining, normals[i], depth);
    }
    count = kept;
    restore();
    // False when the shapes overlapped but no new contact remained.
    return count > entryCount;
}

// ---------------------------------------------------------------------------
// Shape file

std::unique_ptr<CollisionModel> readCollisionModel(std::istream& in, const ShapeBounds& bounds, const Mesh* mesh)
{
    std::string label;
    int shapes = 0;
    in >> label >> shapes;
    // A header that cannot be read leaves shapes at 0 and ends here too.
    if (shapes <= 0)
        return nullptr;
    // Starts without the bounds box, so the shapes from the file replace it rather than join it.
    auto model = std::make_unique<CollisionModel>(bounds, CollisionModel::MAX_SHAPES);
    const int toRead = std::min(shapes, CollisionModel::MAX_SHAPES);
    for (int n = 0; n < toRead; ++n) {
        int type = -1;
        // A failed extraction can store 0, which could pass for a shape type.
        if (!(in >> label >> type))
            type = -1;
        std::unique_ptr<CollisionShape> shape = createShape(type);
        // An unknown type or a block cut short or without volume ends the file.
        if (!shape || !shape->read(in))
            break;
        model->addShape(std::move(shape));
    }
    // Shapes read before a bad block are kept; only a model with none is given up.
    if (model->shapeCount() == 0)
        return nullptr;
    // The bounds constructor leaves meshUsed null.
    model->meshUsed = mesh;
    return model;
}

std::unique_ptr<CollisionModel> loadCollisionModel(const std::string& fileName, const Mesh& mesh)
{
    const std::optional<std::vector<uint8_t>> bytes = readPlainFile(fileName);
    if (!bytes)
        return nullptr;
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    return readCollisionModel(in, meshShapeBounds(mesh), &mesh);
}

} // namespace vx
