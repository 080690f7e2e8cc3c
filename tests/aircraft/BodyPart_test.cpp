// Body part: orientation, mass rule, inputs, the part block and the BODY scene block.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/Joint.h"
#include "platform/Mesh.h"
#include "world/SceneBase.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

class BodyPartTest : public test::ModelFolderTest {
protected:
    // Uses EXPECT rather than ASSERT because a fatal GoogleTest assertion can only return from a
    // void function. A failed load is therefore reported, but the caller still receives the model
    // and carries on with it.
    std::unique_ptr<FlyingModel> loadModel(const std::string& name)
    {
        auto model = std::make_unique<FlyingModel>();
        EXPECT_EQ(model->loadModelFile(name, nullptr, nullptr), 0);
        return model;
    }
};

// Asks the physics body for its mass instead of reading the part's own mass field, so the tests
// can check the two separately. The inertia pointer is optional. ODE stores the tensor in rows of
// four, which puts the diagonal at elements 0, 5 and 10.
float bodyMass(const BodyPart& part, Vector3* inertia = nullptr)
{
    dMass m;
    dBodyGetMass(part.bodyId, &m);
    if (inertia)
        *inertia = {float(m.I[0]), float(m.I[5]), float(m.I[10])};
    return float(m.mass);
}

TEST_F(BodyPartTest, OrientationSigns)
{
    BodyPart wing;
    // A right wing's positive dihedral raises its tip (+x goes up).
    wing.setOrientation(0.1f, 0, 0);
    // The part's own +x unit vector is carried through the orientation. With 0.1 rad of dihedral
    // the tip should rise by sin(0.1), about 0.0998, so the 0.09 bound mainly proves the sign; the
    // sideAxis check below pins the value.
    const Vector3 tip = vector3TransformCoord(Vector3(1, 0, 0), wing.localOrientation);
    EXPECT_GT(tip.y, 0.09f);
    EXPECT_NEAR(wing.sideAxis.y, std::sin(0.1f), 1e-6f);

    // Negative incidence in level flow: the air meets the part 2 degrees from below.
    BodyPart tail;
    tail.setOrientation(0, -0.035f, 0);
    // The orientation is handed to the physics body explicitly, so that the velocity set next in
    // world axes is seen from the tilted part when updateVelocities derives localVelocity.
    tail.setBodyRotation(tail.localOrientation);
    dBodyEnable(tail.bodyId);
    tail.setBodyLinearVelocity({0, 0, 30});
    tail.updateVelocities();
    // The flow is the negated local velocity: the air moves against the part. The remaining
    // vectors are the part's up, forward and side axes in its own coordinates.
    tail.computeAngleOfAttack(-tail.localVelocity, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    // 0.035 rad is 2.005 degrees. The sign flips between input and result: incidence of -0.035
    // yields a positive angle of attack.
    EXPECT_NEAR(tail.angleOfAttack, 0.035f * 180.0f / 3.1415927f, 1e-3f);
    EXPECT_NEAR(tail.angleOfAttack, 2.0f, 0.01f);

    // Sweep turns first, incidence last; the inverse undoes the orientation.
    BodyPart swept;
    // Three different angles, so that swapping any two arguments shows up: 0.2 is dihedral about
    // Z, 0.3 incidence about X and 0.4 sweep about Y.
    swept.setOrientation(0.2f, 0.3f, 0.4f);
    // In this product the left factor acts first on a vector, hence Y, then Z, then X.
    const Matrix expected = matrixMultiply(matrixMultiply(matrixRotationY(0.4f), matrixRotationZ(0.2f)),
                                           matrixRotationX(0.3f));
    const Matrix product = matrixMultiply(swept.localOrientation, swept.inverseOrientation);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(swept.localOrientation.m[r][c], expected.m[r][c], 1e-6f);
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    // The physics body holds the same rotation, read back as ours.
    swept.setBodyRotation(swept.localOrientation);
    // A rotation built from these angles is not symmetric, so a conversion that transposed the
    // matrix in only one direction would fail here.
    Matrix back;
    swept.getBodyRotationMatrix(back);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back.m[r][c], expected.m[r][c], 1e-6f);
    }
}

TEST_F(BodyPartTest, MainPartKeepsTheFileMassLaterPartsWeighTheirMeshBox)
{
    ModelFileWriter w;
    PartSpec main;
    main.name = "fuselage";
    main.mass = 1.25f;
    main.inertia = {0.02f, 0.03f, 0.04f};
    PartSpec wing;
    wing.name = "wing";
    // Deliberately far from the mesh result, so that a later part taking its mass or inertia from
    // the file cannot pass. The panel is copied from the wing and inherits the same values.
    wing.mass = 99;
    wing.inertia = {9, 9, 9};
    wing.jointType = 4;
    PartSpec panel = wing;
    panel.name = "panel";
    w.parts = {main, wing, panel};
    writeModelText("m", w.text());
    // The meshes are named after the parts and must be in the model folder before the load,
    // because the box weights are taken from them.
    test::writeBoxMesh((root / "m" / "fuselage.x").string(), {-1, -1, -1}, {1, 1, 1});
    test::writeBoxMesh((root / "m" / "wing.x").string(), {-1, -0.05f, -0.25f}, {1, 0.05f, 0.25f});
    // A flat panel has no thickness at all.
    test::writeBoxMesh((root / "m" / "panel.x").string(), {0, 0, 0}, {1, 0, 2});
    auto model = loadModel("m");
    ASSERT_EQ(model->numParts, 3);

    Vector3 inertia;
    EXPECT_FLOAT_EQ(bodyMass(*model->getPart(0), &inertia), 1.25f);
    EXPECT_FLOAT_EQ(inertia.y, 0.03f);
    EXPECT_FLOAT_EQ(model->getPart(0)->mass, 1.25f);

    // 2 x 0.1 x 0.5 at density 5.
    EXPECT_NEAR(bodyMass(*model->getPart(1), &inertia), 0.5f, 1e-5f);
    // Solid box rule: the moment about x uses the extents in y and z, giving 0.5 / 12 * (0.01 +
    // 0.25) = 0.0108. The z moment below uses x and y in the same way, with 2 squared giving the
    // 4.
    EXPECT_NEAR(inertia.x, 0.5f / 12 * (0.1f * 0.1f + 0.5f * 0.5f), 1e-6f);
    EXPECT_NEAR(model->getPart(1)->mass, 0.5f, 1e-5f);
    EXPECT_NEAR(model->getPart(1)->inertia.z, 0.5f / 12 * (4 + 0.01f), 1e-6f);

    // The flat panel weighs a box of the minimum thickness.
    const float thin = BodyPart::MIN_BOX_EXTENT;
    // Without the minimum the volume 1 x 0 x 2 would give zero mass, and with it zero inertia,
    // which a physics body cannot use.
    EXPECT_NEAR(bodyMass(*model->getPart(2)), 5.0f * 1 * thin * 2, 1e-6f);
    EXPECT_GT(model->getPart(2)->inertia.x, 0.0f);
}

TEST_F(BodyPartTest, PartBlockWrittenReadsBackTheSame)
{
    BodyPart first;
    first.partName = "rudder";
    first.parentIndex = 0;
    first.category = 3;
    first.role = 2;
    first.setOrientation(0.1f, -0.2f, 0.3f);
    first.area = 0.25f;
    first.maxForce = 321.5f;
    first.maxTorque = 12.25f;
    first.liftCo = 1.5f;
    first.dragCo = 0.05f;
    first.material = 3;
    first.floatVal = 1.5f;
    first.reflectivity = 0.7f;
    first.alphaBlend = 1;
    first.hide = 1;
    first.distanceCull = 1;
    first.offset = {1, 2, 3};
    first.centreOfMass = {0.1f, 0.2f, 0.3f};
    first.mass = 2.5f;
    first.inertia = {0.1f, 0.2f, 0.3f};
    first.noAero = 1;
    first.inputCount = 2;
    first.inputChannel[0] = 3;
    first.inputMultiplier[0] = -1;
    first.inputChannel[1] = 5;
    first.inputMultiplier[1] = 2;
    first.mirrorIndex = 4;
    first.mirrorSpare = 7;
    std::ostringstream out;
    first.writePartBlock(out, false);

    std::istringstream in(out.str());
    std::string label;
    int type = 0;
    in >> label >> type;
    EXPECT_EQ(label, "myType");
    EXPECT_EQ(type, 1);
    BodyPart second;
    ASSERT_EQ(second.readPartBlock(in, nullptr, nullptr), 0);
    EXPECT_EQ(second.partName, "rudder");
    EXPECT_EQ(second.category, 3);
    EXPECT_EQ(second.role, 2);
    EXPECT_FLOAT_EQ(second.di, 0.1f);
    EXPECT_FLOAT_EQ(second.inc, -0.2f);
    EXPECT_FLOAT_EQ(second.sweep, 0.3f);
    EXPECT_FLOAT_EQ(second.area, 0.25f);
    EXPECT_FLOAT_EQ(second.maxForce, 321.5f);
    EXPECT_FLOAT_EQ(second.maxTorque, 12.25f);
    EXPECT_FLOAT_EQ(second.liftCo, 1.5f);
    EXPECT_FLOAT_EQ(second.dragCo, 0.05f);
    EXPECT_EQ(second.material, 3);
    EXPECT_FLOAT_EQ(second.floatVal, 1.5f);
    EXPECT_FLOAT_EQ(second.reflectivity, 0.7f);
    // "alpha" sets blending, testing and two sides at once.
    EXPECT_EQ(second.alphaBlend, 1);
    EXPECT_EQ(second.alphaTest, 1);
    EXPECT_EQ(second.twoSided, 1);
    EXPECT_EQ(second.hide, 1);
    EXPECT_EQ(second.distanceCull, 1);
    EXPECT_EQ(second.offset, first.offset);
    EXPECT_EQ(second.centreOfMass, first.centreOfMass);
    EXPECT_FLOAT_EQ(second.mass, 2.5f);
    // The mass has to reach the physics body as well as the field checked above.
    EXPECT_FLOAT_EQ(bodyMass(second), 2.5f);
    EXPECT_EQ(second.inertia, first.inertia);
    EXPECT_EQ(second.noAero, 1);
    EXPECT_EQ(second.inputCount, 2);
    EXPECT_EQ(second.inputChannel[1], 5);
    EXPECT_EQ(second.inputMultiplier[0], -1);
    EXPECT_EQ(second.mirrorIndex, 4);
    EXPECT_EQ(second.mirrorSpare, 7);
    // Orientation and body pose follow from the angles read.
    EXPECT_EQ(second.localOrientation, first.localOrientation);
    const Vector3 at = second.getBodyPosition();
    // The height 0.2 is centreOfMass.y, not offset.y, which is 2.
    EXPECT_FLOAT_EQ(at.y, 0.2f);
}

TEST_F(BodyPartTest, MirroredCopy)
{
    BodyPart right;
    right.partIndex = 3;
    right.parentIndex = 1;
    right.offset = {1, 2, 3};
    right.setOrientation(0.1f, 0.05f, 0.2f);
    right.inputCount = 2;
    right.inputChannel[0] = 4;
    right.inputMultiplier[0] = -1;
    right.maxForce = 50;
    // The clone comes back as a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<BodyPart> left(right.cloneMirrored());
    EXPECT_EQ(left->offset, Vector3(-1, 2, 3));
    // Mirroring across the x = 0 plane reverses turns about y and z, so dihedral and sweep change
    // sign, while incidence, a turn about x, stays.
    EXPECT_FLOAT_EQ(left->di, -0.1f);
    EXPECT_FLOAT_EQ(left->sweep, -0.2f);
    EXPECT_FLOAT_EQ(left->inc, 0.05f);
    EXPECT_EQ(left->parentIndex, 1);
    EXPECT_EQ(left->inputChannel[0], 4);
    EXPECT_EQ(left->inputMultiplier[0], 1); // channels are copied, multipliers not
    EXPECT_EQ(left->maxForce, 50);
    // The link runs both ways: the copy stores the source's index 3, and the source is itself
    // modified to hold the copy's index.
    EXPECT_EQ(left->mirrorIndex, 3);
    EXPECT_EQ(right.mirrorIndex, left->partIndex);
}

TEST_F(BodyPartTest, InputsReadTheServosUntilThePartBreaksOff)
{
    ModelFileWriter w;
    PartSpec main;
    PartSpec aileron;
    aileron.name = "aileron";
    aileron.jointType = 4;
    // Each pair is a channel and its multiplier. Channels 9 and -1 lie outside the mixer on
    // purpose.
    aileron.inputs = {{0, -2}, {9, 1}, {-1, 1}};
    w.parts = {main, aileron};
    writeModel("m", w);
    auto model = loadModel("m");
    BodyPart* part = model->getPart(1);
    model->servoMixer.setControlInput(0, 250);
    // The servos get 0.1 s in ten steps to reach the commanded position before it is read.
    for (int s = 0; s < 10; ++s)
        model->servoMixer.stepServos(0.01f);
    // An input of 250 arrives as a servo position of 0.25, and the multiplier -2 makes it -0.5.
    EXPECT_FLOAT_EQ(part->inputValue(0), -0.5f);
    // Channels outside the mixer read nothing; so do slots past the four.
    EXPECT_EQ(part->inputValue(1), 0.0f);
    EXPECT_EQ(part->inputValue(2), 0.0f);
    EXPECT_EQ(part->inputValue(4), 0.0f);
    EXPECT_EQ(part->inputValue(-1), 0.0f);

    // Disconnecting only marks the slot while the part is attached; the value drops to 0 after
    // detachPart.
    part->disconnectInputChannel(0);
    EXPECT_EQ(part->inputDisconnected[0], 1);
    EXPECT_FLOAT_EQ(part->inputValue(0), -0.5f); // still on the main assembly
    model->detachPart(1);
    EXPECT_EQ(part->inputValue(0), 0.0f);
}

TEST_F(BodyPartTest, ParentsAndRoots)
{
    ModelFileWriter w;
    PartSpec main;
    PartSpec strut;
    strut.name = "strut";
    strut.jointType = 4;
    PartSpec wheel = strut;
    wheel.name = "wheel";
    // Parent numbers are positions in w.parts: the wheel hangs on the strut (1), so its root is
    // found by way of 1 to part 0.
    wheel.parent = 1;
    PartSpec loose = strut;
    loose.name = "loose";
    loose.parent = 3; // its own index: no parent
    loose.jointType = 0;
    w.parts = {main, strut, wheel, loose};
    writeModel("m", w);
    auto model = loadModel("m");
    BodyPart* wheelPart = model->getPart(2);
    EXPECT_EQ(wheelPart->parent, model->getPart(1));
    EXPECT_EQ(wheelPart->rootPart(), model->getPart(0));
    EXPECT_EQ(wheelPart->rootBodyId(), model->mainBodyId());
    EXPECT_EQ(model->getPart(3)->parent, nullptr);
    EXPECT_EQ(model->getPart(3)->rootPart(), model->getPart(3));
    // The subtree includes the part it starts from.
    EXPECT_EQ(model->collectSubtree(1), (std::vector<int>{1, 2}));

    // Breaking the strut off takes the wheel along; the wheel's root is the strut.
    model->detachPart(1);
    EXPECT_TRUE(model->partsDetached);
    EXPECT_EQ(model->getPart(1)->detached, 1);
    EXPECT_EQ(wheelPart->detached, 1);
    EXPECT_EQ(model->getPart(1)->rootPart(), model->getPart(1));
    // A detached part answers with itself as root, so the wheel does not report the strut although
    // both came off together. Its own joint is broken too, as checked below.
    EXPECT_EQ(wheelPart->rootPart(), wheelPart);
    EXPECT_TRUE(model->getJoint(1)->broken);
    EXPECT_TRUE(model->getJoint(2)->broken);
    // The reset has to undo the whole break: the detached flags, the joints and the model's
    // partsDetached.
    model->resetModel();
    EXPECT_EQ(wheelPart->detached, 0);
    EXPECT_FALSE(model->getJoint(2)->broken);
    EXPECT_FALSE(model->partsDetached);
}

TEST_F(BodyPartTest, SceneBodyBlockAlwaysWeighsItsMeshBox)
{
    test::writeBoxMesh((root / "crate.x").string(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    SceneBase scene(0, SceneSetup{});
    std::istringstream in("ALPHA 0 0 crate.x POS 1 2 3 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 1 "
                          "MASS 77 MOI 1 2 3 MAT 1");
    BodyPart crate;
    ASSERT_TRUE(crate.readSceneBlock(in, &scene));
    // The block says MAT 1, yet the part holds 2, and 2 is also what gets written back below.
    EXPECT_EQ(crate.material, 2);
    EXPECT_FLOAT_EQ(crate.floatVal, 0.3f);
    EXPECT_EQ(crate.independent, 1);
    EXPECT_EQ(crate.savedInScene, 1);
    // The unit cube at density 5 weighs 5, whatever MASS says.
    EXPECT_FLOAT_EQ(bodyMass(crate), 5.0f);
    EXPECT_EQ(crate.getBodyPosition(), Vector3(1, 2, 3));
    ASSERT_NE(crate.model, nullptr);

    std::ostringstream out;
    crate.writeSceneBlock(out);
    // The file's 77 and 1 2 3 survive the round trip although the body does not use that mass, so
    // saving a scene keeps these entries. The tabs are part of the compared text.
    EXPECT_NE(out.str().find("MASS 77 \tMOI 1 2 3 \tMAT 2 \t"), std::string::npos) << out.str();
}

} // namespace
} // namespace vx
