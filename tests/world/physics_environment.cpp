// The physics library is opened once for the whole test program, as the
// simulator opens it once at start-up, and closed once at its end.

#include <gtest/gtest.h>

#include "world/PhysicsWorld.h"

namespace {

class PhysicsLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(vx::initPhysicsLibrary()); }
    void TearDown() override { vx::closePhysicsLibrary(); }
};

const ::testing::Environment* const physicsLibrary =
    ::testing::AddGlobalTestEnvironment(new PhysicsLibraryEnvironment);

} // namespace
