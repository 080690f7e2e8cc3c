#pragma once
// The process-wide rigid-body world of a flight. The library is opened once
// for the whole program and closed once at its end; a scene creates and
// destroys the world, its (always empty) collision space and the group that
// holds one step's contact joints, so only one scene exists at a time.

#include <ode/ode.h>

namespace vx {

extern dWorldID physicsWorld;
extern dSpaceID collisionSpace;
extern dJointGroupID contactGroup;

// Program start and exit. Both may run more than once; only the first start
// and the first stop after it reach the library. A library left open is
// closed when the program exits.
bool initPhysicsLibrary();
void closePhysicsLibrary();
bool physicsLibraryOpen();

// World, space and contact group with the flight's parameters; a world that
// still exists is destroyed first. Opens the library if start-up has not.
void createPhysicsWorld();
// Bodies and joints go with the world. Safe when none exists.
void destroyPhysicsWorld();

} // namespace vx
