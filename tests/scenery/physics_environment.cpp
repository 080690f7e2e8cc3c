// Scenes make their physics world inside the physics library, which a
// program opens once; the test program does the same.

#include <gtest/gtest.h>

#include "world/PhysicsWorld.h"

namespace {

class PhysicsLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(vx::initPhysicsLibrary()); }
    void TearDown() override { vx::closePhysicsLibrary(); }
};

const ::testing::Environment* const physicsLibrary = ::testing::AddGlobalTestEnvironment(new PhysicsLibrary);

} // namespace
