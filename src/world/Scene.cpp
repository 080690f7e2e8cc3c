/*
 * Runs a flight's fixed step over aircraft, other objects and rigid bodies. Forces and object
 * steps come first, then the grids and the ground model find contacts, which become joints for the
 * world step; only afterwards are matrices and collision shapes brought up to the new poses. The
 * contact arrays are shared by all pairs of a step, so each pair is finished before the next one
 * is gathered. Between beginStep and endStep, removed objects leave null slots in the lists, which
 * the loops have to skip.
 */
#include "world/Scene.h"

#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/PhysicsBody.h"
#include "world/PhysicsWorld.h"

namespace vx {

Scene::Scene(int capacity, const SceneSetup& setup_) : SceneBase(capacity, setup_)
{
    // Comes before any aircraft is created, since parts make their bodies in this world.
    createPhysicsWorld();
    for (PilotView& view : views) {
        view = PilotView();
        view.cameraMode = CAMERA_TAIL;
    }
}

Scene::~Scene()
{
    // The parts an aircraft handed over are in the list and the scene's; the
    // ones it kept (never added, or its load failed) it deletes itself.
    for (int i = 0; i < flyingModelCount; ++i) {
        SceneAircraft* aircraft = flyingModels[i];
        for (int p = 0; p < aircraft->partCount(); ++p) {
            PhysicsBody* part = aircraft->getPart(p);
            // Also skips a null part, for which holdsObject returns false.
            if (!holdsObject(part))
                continue;
            // Taken off the lists before the delete, or the base destructor would delete the part
            // a second time.
            removeObject(part->objectIndex);
            delete part;
        }
        delete aircraft;
        flyingModels[i] = nullptr;
    }
    flyingModelCount = 0;
    // The library stays open for the next flight; the program closes it at exit.
    destroyPhysicsWorld();
}

namespace {

bool enabled(PhysicsBody* body) { return body && body->bodyId && dBodyIsEnabled(body->bodyId); }

} // namespace

void Scene::stepScene(float dt)
{
    beginStep();
    // Gusts advance before any aircraft samples the wind, so all of them fly in the same state of
    // the air.
    windField.updateGusts(dt);

    for (int i = 0; i < flyingModelCount; ++i) {
        SceneAircraft* aircraft = flyingModels[i];
        const Vector3 p = aircraft->getModelPosition();
        const Vector3 wind = windField.windAt(p.x, p.y, p.z);
        const float density = windField.densityFactorAt(p.x, p.y, p.z) * 1.225f;
        aircraft->stepModel(dt, wind.x, wind.y, wind.z, density);
    }

    // Indexed, with the size read afresh each round: an object added by a stepObject call is
    // appended and still gets its turn.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        WorldObject* object = objects[i];
        if (!object)
            continue;
        // Reset on static objects too, before the first neighbour visit of the step.
        object->collisionDone = 0;
        object->collisionVisited = 0;
        if (object->isDynamic)
            object->stepObject(dt);
    }

    // Awake bodies are entered again at their new positions before any pair is looked for; a
    // sleeping one keeps the entry it has.
    if (dynamicGrid) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (!enabled(bodies[i]))
                continue;
            dynamicGrid->removeFromGrid(bodies[i]);
            dynamicGrid->addToGrid(bodies[i]);
        }
    }

    for (std::size_t i = 0; i < bodies.size(); ++i) {
        PhysicsBody* body = bodies[i];
        if (!enabled(body))
            continue;
        CellRange dynamicRange, staticRange;
        // A body taken out by a collision callback leaves an empty slot: stop
        // its pass there, it may already be deleted.
        if (dynamicGrid)
            dynamicGrid->visitNeighbours(*this, body, dynamicRange);
        bool present = bodies[i] == body;
        if (present && staticGrid) {
            staticGrid->visitNeighbours(*this, body, staticRange);
            present = bodies[i] == body;
        }
        if (present && body->collisionModel && groundModel) {
            int count = 0;
            groundModel->collectGroundContacts(contactPositions, contactNormals, contactDepths, count,
                                               body->collisionModel);
            // The ground has no object of its own: the joints get a null second body and partner
            // type 0, and the callback a null partner.
            if (count > 0) {
                createContactJoints(body, nullptr, contactPositions, contactNormals, contactDepths, count, 0);
                body->onCollision(contactPositions, contactNormals, contactDepths, count, nullptr);
            }
        }
        // Cleared whether or not the ground was touched: the next body must
        // meet the static objects this one met.
        if (staticGrid)
            staticGrid->clearVisitedInRange(staticRange);
        if (dynamicGrid)
            dynamicGrid->clearVisitedInRange(dynamicRange);
    }

    stepPhysicsWorld(dt);

    // Joints, matrices and shapes follow in this order after the world step, because the shapes
    // are placed by the matrices. The next step's contact search thus starts from the solved
    // poses.
    for (int i = 0; i < flyingModelCount; ++i) {
        flyingModels[i]->stepJoints(dt, true);
        flyingModels[i]->updateWorldMatrices();
        flyingModels[i]->updateCollisionShapes();
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        PhysicsBody* body = bodies[i];
        // Aircraft parts were updated by their aircraft just above; only loose, awake bodies are
        // left.
        if (!enabled(body) || body->owningAircraft())
            continue;
        body->updateWorldMatrix();
        body->updateCollisionShape();
    }
    endStep();
}

void Scene::stepPhysicsWorld(float dt)
{
    dWorldQuickStep(physicsWorld, dt);
    // The stresses are checked while this step's contact joints still exist. Emptying the group
    // then destroys them, so none acts in the next step.
    for (int i = 0; i < flyingModelCount; ++i)
        flyingModels[i]->checkPartStresses();
    dJointGroupEmpty(contactGroup);
}

void Scene::collideObjects(WorldObject* a, WorldObject* b)
{
    if (a == b || !a->canCollideWith(b))
        return;
    const int count = gatherContacts(a, b);
    if (count == 0)
        return;
    // Anything but a BODY or BULLET yields null and takes part in the joint as an immovable side.
    const auto physicsSide = [](WorldObject* o) -> PhysicsBody* {
        return o->objectType == BODY || o->objectType == BULLET ? dynamic_cast<PhysicsBody*>(o) : nullptr;
    };
    createContactJoints(physicsSide(a), physicsSide(b), contactPositions, contactNormals, contactDepths, count,
                        b->objectType);
    a->onCollision(contactPositions, contactNormals, contactDepths, count, b);
    // Joints and the first callback needed the normals as gathered; the second object gets them
    // from its own side, so (0, 1, 0) becomes (0, -1, 0). The shared array stays flipped until the
    // next gathering.
    for (int i = 0; i < count; ++i)
        contactNormals[i] = -contactNormals[i];
    b->onCollision(contactPositions, contactNormals, contactDepths, count, a);
}

int Scene::createContactJoints(PhysicsBody* a, PhysicsBody* b, const Vector3* positions, const Vector3* normals,
                               const float* depths, int count, int partnerType)
{
    // The qualifier is needed: a plain call would find only this member, which takes no contact
    // array.
    return vx::createContactJoints(contacts, a, b, positions, normals, depths, count, partnerType);
}

void Scene::updateAircraftSounds()
{
    for (int i = 0; i < flyingModelCount; ++i)
        flyingModels[i]->updateSounds();
}

void Scene::stopAllSounds()
{
    for (int i = 0; i < flyingModelCount; ++i) {
        SceneAircraft* aircraft = flyingModels[i];
        for (int p = 0; p < aircraft->partCount(); ++p) {
            if (PhysicsBody* part = aircraft->getPart(p))
                part->stopSound();
        }
    }
    stopSoundSources();
}

void Scene::applySoundVolumes()
{
    for (int i = 0; i < flyingModelCount; ++i) {
        SceneAircraft* aircraft = flyingModels[i];
        for (int p = 0; p < aircraft->partCount(); ++p) {
            if (PhysicsBody* part = aircraft->getPart(p))
                part->setSoundVolume(setup.engineFxVolume);
        }
    }
    applySoundSourceVolumes();
}

void Scene::cycleCamera(int pilot)
{
    if (pilot < 0 || pilot >= MAX_PILOTS)
        return;
    views[pilot].cameraMode = (views[pilot].cameraMode + 1) % CAMERA_MODE_COUNT;
}

} // namespace vx
