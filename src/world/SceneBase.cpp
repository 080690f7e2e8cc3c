/*
 * Keeps a scene's objects and what is derived from them: the body list, the culling tree, grids,
 * mesh cache, ground model, wind and thermals. addObject enters an object in the lists and writes
 * its index into it; removal trusts these indices, so each move of a list entry must update them.
 * While a step runs, removal only empties slots and discarding only queues, and endStep closes the
 * gaps before it deletes. Contacts pass through one set of shared arrays, from gatherContacts to
 * the callbacks of both objects.
 */
#include "world/SceneBase.h"

#include <algorithm>
#include <cmath>

#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "shell/Globals.h"
#include "world/CollisionModel.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/ObjectTreeNode.h"
#include "world/ParticleEmitter.h"
#include "world/PhysicsBody.h"
#include "world/SceneAircraft.h"
#include "world/WaterObject.h"
#include "world/WorldObject.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // Folds only A to Z, whatever the locale: 'A' (65) becomes 97, while bytes above 127 must
    // match exactly. Sizes are compared first, so the second string is never read past its end.
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(x) == fold(y);
           });
}

void normalizeDirection(StartPosition& record)
{
    const Vector3 d = vector3Normalize(Vector3(record.directionX, record.directionY, record.directionZ));
    record.directionX = d.x;
    record.directionY = d.y;
    record.directionZ = d.z;
}

// How far a model's bounding sphere can be from where it ends the step at
// any pose of the swept test: the translation's change plus the change the
// turn gives the centre (an arc of at most half a turn stays within its chord).
float sweepReach(const CollisionModel& model)
{
    const Matrix& from = model.previousTransform();
    const Matrix& to = model.currentTransform();
    const Vector3 shift(to.m[3][0] - from.m[3][0], to.m[3][1] - from.m[3][1], to.m[3][2] - from.m[3][2]);
    // start plus shift is where the centre would be had the model not turned; the second length is
    // what the turn adds. A model turning half round in place with its centre 2 from the origin
    // has shift 0 and a chord of 4, so its reach is 4.
    const Vector3 start = vector3TransformCoord(model.localCentre(), from);
    return vector3Length(shift) + vector3Length(model.worldCentre() - start - shift);
}

// False when the two bounding spheres stay apart at every pose of the step,
// so the swept test could find nothing.
bool sweptSpheresMayMeet(const CollisionModel& a, const CollisionModel& b)
{
    const float reach = a.radius() + b.radius() + sweepReach(a) + sweepReach(b);
    // Slack against rounding, so that a barely touching pair is not dropped. Radii 1 and 2 with
    // sweeps of 0.5 each give a reach of 4 and a margin of 0.0041, so centres up to 4.0041 apart
    // still get the full test.
    const float margin = 1e-3f * reach + 1e-4f;
    return vector3LengthSq(a.worldCentre() - b.worldCentre()) <= (reach + margin) * (reach + margin);
}

// One vertex more than quads: the last vertex of a ring lies on top of the first and closes the
// tube.
constexpr int TUBE_RING = 50;
constexpr int TUBE_QUADS = 49;

} // namespace

SceneBase::SceneBase(int, const SceneSetup& setup_) : setup(setup_)
{
    // addObject refuses objects beyond this number, so growth of the object list never moves its
    // storage.
    objects.reserve(MAX_OBJECTS);
    bodies.reserve(MAX_OBJECTS);
    // The callback holds this scene's address and the wind field points into its thermal array, so
    // the scene must not be moved or copied while the field is in use.
    windField.waterLevelAt = [this](float x, float z) { return waterLevelAt(Vector3(x, 0, z)); };
    windField.thermals = thermals;
    windField.thermalCount = 0;
    createDeviceTargets(renderer);

    // Held outside the object list, so the scene's loops neither step nor animate it. The period
    // of 0 below leaves emission to calls of emitParticle, and the scene pointer has to be set by
    // hand.
    bulletSmoke = std::make_unique<ParticleEmitter>();
    bulletSmoke->setEmitDirection(Vector3(0, 1, 0), 0, 10);
    bulletSmoke->setSpeedRange(4, 5);
    bulletSmoke->setLifeRange(0.4f, 0.45f);
    bulletSmoke->fadeFraction = 0.2f;
    bulletSmoke->startSizeMin = 0.1f, bulletSmoke->startSizeMax = 0.12f;
    bulletSmoke->endSizeMin = 0.3f, bulletSmoke->endSizeMax = 0.35f;
    bulletSmoke->emissionPeriod = 0;
    bulletSmoke->damping = 0;
    bulletSmoke->spinMin = bulletSmoke->spinMax = 0;
    bulletSmoke->gravity = Vector3();
    bulletSmoke->wind = 1;
    bulletSmoke->createBillboard("bulletSmoke.tga", renderer);
    bulletSmoke->scene = this;
}

SceneBase::~SceneBase()
{
    // A queued object may still be in the object list, where the next loop deletes it; only those
    // already taken off the list are deleted here. Each object is thus deleted exactly once.
    for (WorldObject* object : discarded) {
        if (std::find(objects.begin(), objects.end(), object) == objects.end())
            delete object;
    }
    // Objects go before the mesh cache, since their models may be meshes borrowed from it. Empty
    // slots need no test, as deleting null does nothing.
    for (WorldObject* object : objects)
        delete object;
    objects.clear();
    bodies.clear();
    objectTree.reset();
    cachedModels.clear();
    cachedModelNames.clear();
    // The wind field holds a plain pointer to the ground model, so it is cleared before the model
    // is destroyed.
    windField.groundModel = nullptr;
    groundModel.reset();
    terrainShadowMap.reset();
    terrainRenderer = nullptr;
    splatRenderer.reset();
    staticGrid.reset();
    dynamicGrid.reset();
    bulletSmoke.reset();
    bulletMesh.reset();
}

// ---- object lists ----

bool SceneBase::addObject(WorldObject* object)
{
    // On false nothing was entered and the caller still owns the object; on true the scene will
    // delete it.
    if (!object || static_cast<int>(objects.size()) >= MAX_OBJECTS)
        return false;
    if (object->objectType == SUN)
        sun = object;
    if (object->objectType == WATER_REF && reflectiveWaterCount < MAX_REFLECTIVE_WATERS) {
        if (auto* water = dynamic_cast<WaterObject*>(object))
            reflectiveWaters[reflectiveWaterCount++] = water;
    }
    object->objectIndex = static_cast<int>(objects.size());
    objects.push_back(object);
    // Without a tree the object is not lost to culling: buildObjectTree collects the static
    // objects from the list.
    if (objectTree && !object->isDynamic)
        objectTree->insertObject(object);
    // Only dynamic, collidable objects that really are physics bodies enter the second list;
    // others keep no place in it.
    if (object->isDynamic && object->isCollidable) {
        if (auto* body = dynamic_cast<PhysicsBody*>(object)) {
            body->bodyIndex = static_cast<int>(bodies.size());
            bodies.push_back(body);
            // A loose body of the scene file starts awake; an aircraft wakes its own parts.
            if (body->objectType == BODY && body->bodyId && !body->owningAircraft())
                dBodyEnable(body->bodyId);
        }
    }
    return true;
}

bool SceneBase::holdsObject(const WorldObject* object) const
{
    // The index alone proves nothing, so the slot must also hold this very pointer. The object is
    // read for its index and therefore must still exist.
    const int index = object ? object->objectIndex : -1;
    return index >= 0 && index < static_cast<int>(objects.size()) && objects[index] == object;
}

void SceneBase::takeOut(WorldObject* object)
{
    if (sun == object)
        sun = nullptr;
    for (int i = 0; i < reflectiveWaterCount; ++i) {
        if (reflectiveWaters[i] != object)
            continue;
        // Shifts the later waters down and keeps their order, which matters because waterLevelAt
        // answers with the first match. Removing B from A, B, C leaves A, C and a null.
        std::copy(reflectiveWaters + i + 1, reflectiveWaters + reflectiveWaterCount, reflectiveWaters + i);
        reflectiveWaters[--reflectiveWaterCount] = nullptr;
        break;
    }
    if (staticGrid)
        staticGrid->removeFromGrid(object);
    if (dynamicGrid)
        dynamicGrid->removeFromGrid(object);
    if (objectTree && !object->isDynamic)
        objectTree->removeObject(object);
}

void SceneBase::removeObject(int index)
{
    // Takes the object out of the scene without deleting it: ownership goes to the caller. An
    // index out of range or an empty slot is ignored.
    if (index < 0 || index >= static_cast<int>(objects.size()) || !objects[index])
        return;
    WorldObject* object = objects[index];
    takeOut(object);

    // The object's own record decides: its flags may have changed since it was added.
    const int b = object->bodyIndex;
    const bool inBodies = b >= 0 && b < static_cast<int>(bodies.size()) && bodies[b] == object;
    // Loops over the lists are running, so entries must keep their places. The slot becomes null,
    // which the loops test for, and endStep closes it.
    if (stepping) {
        objects[index] = nullptr;
        if (inBodies)
            bodies[b] = nullptr;
        listsHaveGaps = true;
    } else {
        // Outside a step the last entry fills the hole: removing index 1 of 5 moves entry 4 to 1
        // and corrects its index. If the removed entry was the last itself, nothing moved and
        // there is no index to write.
        objects[index] = objects.back();
        objects.pop_back();
        if (index < static_cast<int>(objects.size()))
            objects[index]->objectIndex = index;
        if (inBodies) {
            bodies[b] = bodies.back();
            bodies.pop_back();
            if (b < static_cast<int>(bodies.size()))
                bodies[b]->bodyIndex = b;
        }
    }
    // With -1 holdsObject denies the object, and a second removal through its index does nothing.
    object->objectIndex = -1;
    object->bodyIndex = -1;
}

void SceneBase::discardObject(WorldObject* object)
{
    if (!object)
        return;
    // Callers further up may still use the object, so its deletion waits for endStep. Until then
    // it keeps its place in the lists, and queuing it twice has no effect, which prevents a double
    // delete.
    if (stepping) {
        if (std::find(discarded.begin(), discarded.end(), object) == discarded.end())
            discarded.push_back(object);
        return;
    }
    if (holdsObject(object))
        removeObject(object->objectIndex);
    delete object;
}

namespace {

// Fills each empty slot with the last entry, as a removal outside a step does.
template <class Entry, class SetIndex> void closeGaps(std::vector<Entry*>& list, SetIndex setIndex)
{
    // The index stays put after a refill, because the moved entry may be null as well. From A,
    // null, B, null the first pass at slot 1 fetches the trailing null, the second fetches B,
    // leaving A, B with B's index set to 1.
    for (std::size_t i = 0; i < list.size();) {
        if (list[i]) {
            ++i;
            continue;
        }
        list[i] = list.back();
        list.pop_back();
        if (i < list.size() && list[i])
            setIndex(list[i], static_cast<int>(i));
    }
}

} // namespace

void SceneBase::compactLists()
{
    closeGaps(objects, [](WorldObject* o, int i) { o->objectIndex = i; });
    closeGaps(bodies, [](PhysicsBody* b, int i) { b->bodyIndex = i; });
}

void SceneBase::endStep()
{
    // Cleared first, otherwise discardObject would queue the pending objects again instead of
    // deleting them.
    stepping = false;
    // Gaps close before the deletions: outside a step, removeObject moves the last entry and
    // writes its index, so that entry must not be null.
    if (listsHaveGaps) {
        compactLists();
        listsHaveGaps = false;
    }
    std::vector<WorldObject*> pending;
    pending.swap(discarded);
    for (WorldObject* object : pending)
        discardObject(object);
}

// ---- start positions and thermals ----

void SceneBase::addStartPosition(StartPosition& record, int list)
{
    // Works on the caller's record, which comes back normalized even when the list number is
    // invalid or the list is full and nothing is stored.
    normalizeDirection(record);
    if (list < 0 || list >= START_LIST_COUNT || startCounts[list] >= START_LIST_CAPACITY)
        return;
    startLists[list][startCounts[list]++] = record;
}

void SceneBase::normalizeStartDirections()
{
    for (int list = 0; list < START_LIST_COUNT; ++list) {
        for (int i = 0; i < startCounts[list]; ++i)
            normalizeDirection(startLists[list][i]);
    }
}

void SceneBase::addThermal(const ThermalRecord& record)
{
    if (thermalCount >= MAX_THERMALS)
        return;
    thermals[thermalCount++] = record;
    // The wind field reads the scene's own array, so raising its count puts the thermal into
    // effect. The tube below is only its visible shape; failing to make it leaves the thermal
    // working.
    windField.thermalCount = thermalCount;
    if (!makeThermalTube)
        return;

    MeshVertex vertices[2 * TUBE_RING];
    const float radius[2] = {record.bottomRadius, record.topRadius};
    const Vector3 centre[2] = {{record.bottomX, record.bottomY, record.bottomZ},
                               {record.topX, record.topY, record.topZ}};
    for (int ring = 0; ring < 2; ++ring) {
        for (int k = 1; k <= TUBE_RING; ++k) {
            // The step is 360/49, about 7.35 degrees, so vertex 50 at 367.35 degrees coincides
            // with vertex 1.
            const float angle = static_cast<float>(k) * (360.0f / TUBE_QUADS) * (PI / 180.0f);
            MeshVertex& v = vertices[ring * TUBE_RING + k - 1];
            v.x = centre[ring].x + radius[ring] * std::cos(angle);
            v.y = centre[ring].y;
            v.z = centre[ring].z + radius[ring] * std::sin(angle);
        }
    }
    std::uint16_t indices[TUBE_QUADS * 6];
    for (int i = 0; i < TUBE_QUADS; ++i) {
        // The last quad, i = 48, joins vertices 48 and 49, so the remainder never wraps; the seam
        // is closed by the coinciding vertices.
        const int j = (i + 1) % TUBE_RING;
        const std::uint16_t quad[6] = {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + TUBE_RING),
                                       static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(j),
                                       static_cast<std::uint16_t>(i + TUBE_RING),
                                       static_cast<std::uint16_t>(j + TUBE_RING)};
        std::copy(quad, quad + 6, indices + i * 6);
    }
    MeshMaterial material;
    material.material.diffuse = {0.85f, 0, 0.1f, 0.25f};
    material.material.ambient = material.material.diffuse;
    material.material.power = 50;

    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, renderer, vertices, indices, 2 * TUBE_RING, TUBE_QUADS * 6, &material, 1) != 0)
        return;
    mesh->meshPointer()->computeNormals();
    // Fetched before the move, which leaves the unique_ptr empty; setModel needs the address
    // afterwards.
    Mesh* tubeMesh = mesh.get();
    std::unique_ptr<WorldObject> tube = makeThermalTube(std::move(mesh));
    if (!tube)
        return;
    tube->setModel(tubeMesh);
    tube->updateTransform();
    tube->scene = this;
    tube->savedInScene = 0;
    // Ownership passes to the scene only once the object is accepted; when the list is full the
    // tube is deleted here.
    if (addObject(tube.get()))
        tube.release();
}

// ---- model cache ----

Mesh* SceneBase::getModel(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // A full cache still serves the meshes it holds.
    for (std::size_t i = 0; i < cachedModelNames.size(); ++i) {
        if (sameNameIgnoringCase(cachedModelNames[i], fileName))
            return cachedModels[i].get();
    }
    if (static_cast<int>(cachedModels.size()) >= MAX_MODELS)
        return nullptr;
    std::unique_ptr<Mesh> mesh;
    if (loadMeshFile(mesh, renderer, fileName) != 0 || !mesh)
        return nullptr;
    // Names and meshes are parallel lists and must grow together. Each mesh has its own
    // allocation, so pointers handed out earlier stay valid. A failed load is not recorded, and
    // the next request tries the file again.
    cachedModelNames.push_back(fileName);
    cachedModels.push_back(std::move(mesh));
    return cachedModels.back().get();
}

// ---- ground model ----

void SceneBase::buildGroundModel()
{
    const auto isTerrain = [](const WorldObject* o) {
        return o && o->model && (o->objectType == TER_SPLAT || o->objectType == TER_SQUARE);
    };
    // The ground model's constructor needs the extent and triangle count, so a first pass over the
    // terrain measures and a second one fills. The start values are reversed so that the first
    // mesh replaces them.
    float minX = 1000000, maxX = -1000000, minZ = 1000000, maxZ = -1000000;
    int triangles = 0;
    for (const WorldObject* object : objects) {
        if (!isTerrain(object))
            continue;
        const Vector3& lo = object->model->boxMinimum();
        const Vector3& hi = object->model->boxMaximum();
        minX = std::min(minX, lo.x);
        maxX = std::max(maxX, hi.x);
        minZ = std::min(minZ, lo.z);
        maxZ = std::max(maxZ, hi.z);
        triangles += object->model->faceCount();
    }
    // With no triangles the extent could still be reversed, 1000000 to -1000000, so it is set to
    // zero.
    if (triangles == 0)
        minX = maxX = minZ = maxZ = 0;

    // The assignment below destroys the old model, so the wind field lets go of it first and gets
    // the new one only when it is filled.
    windField.groundModel = nullptr;
    groundModel = std::make_unique<GroundModel>(triangles, minX, maxX, minZ, maxZ);
    for (WorldObject* object : objects) {
        if (isTerrain(object))
            groundModel->buildFromMesh(object->model);
    }
    windField.groundModel = groundModel.get();

    const float width = maxX - minX, depth = maxZ - minZ;
    if (!photoSky) {
        // Half the diagonal of the terrain: 3000 by 4000 gives 2500, and a squared range of
        // 6250000 * 1.25 = 7812500. With a photo sky the range is left as it was.
        viewRange = std::sqrt(width * width / 4 + depth * depth / 4);
        viewRangeSq = viewRange * viewRange * 1.25f;
    }
    if (setup.terrainExtent && width != 0 && depth != 0)
        groundModel->wrap = true;
}

// ---- culling tree ----

void SceneBase::buildObjectTree()
{
    std::vector<WorldObject*> statics;
    for (WorldObject* object : objects) {
        if (object && !object->isDynamic)
            statics.push_back(object);
    }
    // Frees the old tree before the new one is built; the second reset alone would do so only
    // afterwards.
    objectTree.reset();
    objectTree.reset(vx::buildObjectTree(nullptr, sceneMin.x, sceneMin.y, sceneMin.z, sceneSize.x, sceneSize.y,
                                         sceneSize.z, statics.data(), static_cast<int>(statics.size())));
}

// ---- per-frame and per-step ----

void SceneBase::animateObjects(float dt)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i])
            objects[i]->animateObject(dt);
    }
}

void SceneBase::stepScene(float dt)
{
    // The step without a rigid-body solver: objects move, bodies change grid cells, and ground
    // contacts are only reported through onCollision. No object pairs are searched for here.
    beginStep();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] && objects[i]->isDynamic)
            objects[i]->stepObject(dt);
    }
    if (dynamicGrid) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (!bodies[i])
                continue;
            dynamicGrid->removeFromGrid(bodies[i]);
            dynamicGrid->addToGrid(bodies[i]);
        }
    }
    if (groundModel) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            PhysicsBody* body = bodies[i];
            if (!body || !body->collisionModel)
                continue;
            int count = 0;
            groundModel->collectGroundContacts(contactPositions, contactNormals, contactDepths, count,
                                               body->collisionModel);
            if (count > 0)
                body->onCollision(contactPositions, contactNormals, contactDepths, count, nullptr);
        }
    }
    endStep();
}

int SceneBase::gatherContacts(WorldObject* a, WorldObject* b)
{
    Vector3* positions = contactPositions;
    Vector3* normals = contactNormals;
    float* depths = contactDepths;
    int count = 0;
    // Water is recognised only as the second object. The first one must have a collision model, or
    // there are no contacts.
    if (b->objectType == WATER || b->objectType == WATER_REF) {
        auto* water = dynamic_cast<WaterObject*>(b);
        if (!a->collisionModel || !water)
            return 0;
        if (b->objectType == WATER)
            water->collectSurfaceFloatContacts(positions, normals, depths, count, a->collisionModel);
        else
            water->collectFloatContacts(positions, normals, depths, count, a->collisionModel);
    } else if (a->collisionModel && b->collisionModel
               && sweptSpheresMayMeet(*a->collisionModel, *b->collisionModel)) {
        // The cheap sphere test comes first, and the swept test runs only for pairs it cannot rule
        // out.
        a->collisionModel->sweptContacts(positions, normals, depths, count, *b->collisionModel);
    }
    // Capped at the capacity of the shared arrays, so that no caller's loop runs past their end.
    return std::min(count, CONTACT_LIST_CAPACITY);
}

void SceneBase::collideObjects(WorldObject* a, WorldObject* b)
{
    // Only the first object is asked whether the pair may collide.
    if (a == b || !a->canCollideWith(b))
        return;
    const int count = gatherContacts(a, b);
    if (count == 0)
        return;
    a->onCollision(contactPositions, contactNormals, contactDepths, count, b);
    for (int i = 0; i < count; ++i)
        contactNormals[i] = -contactNormals[i];
    b->onCollision(contactPositions, contactNormals, contactDepths, count, a);
}

// ---- height queries ----

float SceneBase::groundHeightAt(float x, float z) const { return groundModel ? groundModel->heightAt(x, z) : 0.0f; }

float SceneBase::waterLevelAt(const Vector3& point) const
{
    for (int i = 0; i < reflectiveWaterCount; ++i) {
        // The first water containing the point wins, and its height is ignored. Outside all of
        // them the level is 0.
        if (reflectiveWaters[i]->containsStrictly(point.x, point.z))
            return reflectiveWaters[i]->level();
    }
    return 0.0f;
}

float SceneBase::surfaceHeightAt(float x, float z) const
{
    // Outside the reflective waters the result is never below 0, because the water level there is
    // 0: ground at -5 gives 0. Inside a water of level -8 the same ground gives -5.
    return std::max(groundHeightAt(x, z), waterLevelAt(Vector3(x, 0, z)));
}

void SceneBase::keepAboveGround(Vector3& point) const
{
    // Only ever raises the point: over a surface at 10, a height of 9 becomes 11.7 and 20 stays.
    point.y = std::max(point.y, surfaceHeightAt(point.x, point.z) + 1.7f);
}

float SceneBase::standardObjectTopAt(const Vector3& point) const
{
    if (!staticGrid)
        return 0.0f;
    const int cell = staticGrid->cellIndexAt(point.x, point.z);
    if (cell < 0)
        return 0.0f;
    float top = 0.0f;
    // The cell number counts along x first: with nx = 10, number 37 is column 7, row 3.
    for (GridCellNode* node = staticGrid->cell(cell % staticGrid->nx, cell / staticGrid->nx).first; node; node = node->next) {
        WorldObject* object = node->object;
        CollisionModel* model = object->collisionModel;
        if (!object->isCollidable || !model || object->objectType != STANDARD || !model->containsPoint(point))
            continue;
        // Bisects for the model's upper boundary above the point, which lies inside it. The search
        // covers two radii upwards, going up while inside and down while outside. With radius 8
        // the steps are 4, 2, 1 and so on, ending after ten halvings at about 0.008. It relies on
        // a single boundary above the point.
        float y = point.y + model->radius();
        float step = model->radius();
        while (step > 0.01f) {
            step /= 2;
            y += model->containsPoint(Vector3(point.x, y, point.z)) ? step : -step;
        }
        top = y;
    }
    return top;
}

} // namespace vx
