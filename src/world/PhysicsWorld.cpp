/*
 * Opens and closes the physics library and builds the one world, collision space and contact group
 * that a flight shares through globals. A flag records whether the library is open, and the
 * handles are null while no world exists, so a repeated close or destroy finds nothing to do.
 * Closing the library takes the world down first.
 */
#include "world/PhysicsWorld.h"

#include <cstdlib>

namespace vx {

dWorldID physicsWorld = nullptr;
dSpaceID collisionSpace = nullptr;
dJointGroupID contactGroup = nullptr;

namespace {

bool libraryOpen = false;

} // namespace

bool initPhysicsLibrary()
{
    // Stays set once the exit handler is registered, so reopening the library after a close adds
    // no second one.
    static bool closeAtExit = false;
    if (!libraryOpen)
        libraryOpen = dInitODE2(0) != 0;
    // The library is closed at exit even when the shut-down path is not taken.
    if (libraryOpen && !closeAtExit)
        closeAtExit = std::atexit(closePhysicsLibrary) == 0;
    return libraryOpen;
}

void closePhysicsLibrary()
{
    if (!libraryOpen)
        return;
    destroyPhysicsWorld();
    dCloseODE();
    libraryOpen = false;
}

bool physicsLibraryOpen() { return libraryOpen; }

void createPhysicsWorld()
{
    destroyPhysicsWorld();
    initPhysicsLibrary();
    physicsWorld = dWorldCreate();
    collisionSpace = dSimpleSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);

    dWorldSetGravity(physicsWorld, 0, -9.81, 0);
    dWorldSetERP(physicsWorld, 0.5);
    dWorldSetCFM(physicsWorld, 0.009);
    dWorldSetAutoDisableFlag(physicsWorld, 1);
    dWorldSetAutoDisableLinearThreshold(physicsWorld, 0.2);
    dWorldSetAutoDisableAngularThreshold(physicsWorld, 0.5);
    dWorldSetAutoDisableSteps(physicsWorld, 20);
    dWorldSetContactMaxCorrectingVel(physicsWorld, 4.2);
    dWorldSetContactSurfaceLayer(physicsWorld, 0.002);
    // The quick stepper shuffles its constraints with this generator; a fixed seed starts each
    // world from the same sequence.
    dRandSetSeed(1);
}

void destroyPhysicsWorld()
{
    if (contactGroup)
        dJointGroupDestroy(contactGroup);
    if (collisionSpace)
        dSpaceDestroy(collisionSpace);
    if (physicsWorld)
        dWorldDestroy(physicsWorld);
    contactGroup = nullptr;
    collisionSpace = nullptr;
    physicsWorld = nullptr;
}

} // namespace vx
