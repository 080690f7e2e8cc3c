/*
 * Turns the linked engine's shaft speed into rotor speed, and that into lift, drag and shaft load
 * on forty blade elements, ten on each of four blades. stepPart leads: it sets rotorSpeed, picks
 * the blade or disc mesh, applies the forces by model kind, advances the drawn angle and then
 * damps the root body's tilting. The force code shares angleOfAttack, which is rewritten for each
 * element and must be used before the next. Reading a file block fills the settings and lays out
 * the blade vectors the forces rely on. checkJointStress can break the rotor off and crash the
 * model.
 */
#include "aircraft/RotorPart.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "host/gfx/GfxDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "platform/VectorHelpers.h"

namespace vx {

namespace {

constexpr float PI_F = 3.1415927f;
// Paired by index with ROTOR_ANGLES, in degrees: lift peaks at 1.7 at 16 degrees, then falls to 0
// at 90. The negative half mirrors it, so the blade lifts equally well either way up.
constexpr float ROTOR_LIFT[AerofoilPart::TABLE_POINTS] = {0, -1.5f, -1.6f, -1.7f, 0, 1.7f, 1.6f, 1.5f, 0};
constexpr float ROTOR_ANGLES[AerofoilPart::TABLE_POINTS] = {-90, -45, -20, -16, 0, 16, 20, 45, 90};
constexpr float VARIANT_DRAG[AerofoilPart::TABLE_POINTS] = {2.0f, 1.2f, 0.25f, 0.15f, 0.08f,
                                                            0.15f, 0.25f, 1.2f, 2.0f};
constexpr float ROTOR_DRAG[AerofoilPart::TABLE_POINTS] = {2.0f, 0.8f, 0.2f, 0.1f, 0.04f, 0.1f, 0.2f, 0.8f, 2.0f};

// Rotates only; the body's position plays no part. Use it for forces, velocities and directions,
// not for points.
Vector3 toWorld(dBodyID body, const Vector3& v)
{
    dVector3 r;
    dBodyVectorToWorld(body, v.x, v.y, v.z, r);
    Vector3 out;
    vec3FromDouble(out, r);
    return out;
}

Vector3 fromWorld(dBodyID body, const Vector3& v)
{
    Vector3 out;
    vec3BodyFromWorld(out, body, v);
    return out;
}

Vector3 normalised(Vector3 v)
{
    vec3NormalizeSnap(v);
    return v;
}

float length(const Vector3& v) { return std::sqrt(vector3LengthSq(v)); }

// 2u / (1 + |u|): full travel still gives the full cyclic, with a steeper centre.
float softCurve(float u) { return 2.0f * u / (1.0f + std::fabs(u)); }

} // namespace

RotorPart::RotorPart()
{
    partType = PART_ROTOR;
    category = 5;
    role = 5;
    inputCount = 0;
    // The parent stands in as the engine until a file block names another index.
    engineIndex = parentIndex;
    layoutBlades(di, inc, sweep);
}

// This body runs before discMesh is freed and before the base destructor. If model still pointed
// at the disc, the disc would be deleted twice and the blade mesh would leak.
RotorPart::~RotorPart()
{
    // The base deletes the blade mesh it owns; the disc mesh is ours.
    model = bladeMesh;
    collisionModel = bladeCollision;
}

// Looked up afresh on each call, so no pointer outlives a change of parts. A non-null result also
// proves that owner is set, which the step and stress code rely on.
EnginePart* RotorPart::linkedEngine()
{
    if (!owner)
        return nullptr;
    BodyPart* part = owner->getPart(engineIndex);
    if (!part || part->partType != PART_ENGINE)
        return nullptr;
    // The partType test above is what makes this unchecked cast valid.
    return static_cast<EnginePart*>(part);
}

// --- Geometry

void RotorPart::setPropGeometry(float diameterInches, float pitchInches)
{
    propDiameter = diameterInches;
    propPitch = pitchInches;
    // Half an inch is 0.0127 m, so this turns a diameter in inches into a blade length in metres:
    // 10 inches gives 0.127.
    span = diameterInches * 0.0127f;
    rootChord = span * 0.16420361f;
    tipChord = span * 0.14285715f;
    area = (rootChord + tipChord) * 0.5f * span;
    for (int i = 0; i < STATIONS; ++i) {
        // The path of station i in one turn, in inches. For a 10 by 6 propeller the tip travels
        // 31.4, giving atan(6 / 31.4) = 10.8 degrees, while the innermost station travels 3.14 and
        // gets 62.4 degrees.
        const float circumference = static_cast<float>(i + 1) * diameterInches * 0.1f * PI_F;
        stationPitch[i] = std::atan(pitchInches / circumference) * 180.0f / PI_F;
    }
    // The twist now lives in stationPitch, so updateBladePitch must add no further angle for a
    // fixed-pitch rotor.
    pitchMax = 0;
}

void RotorPart::computeRotorMass()
{
    mass = tipChord * rootChord * 0.5f * bladeDensity * span;
    // The y axis is the shaft, so the inertia about it is the largest and the two cross axes get a
    // fifth of it.
    const float m = mass * span * span;
    inertia = Vector3(0.2f * m, m, 0.2f * m);
}

// Bakes the current span and spinDirection into the blade vectors. Each chord points the way its
// blade moves. The direction enters the mid point twice and cancels, so blade 0 lies at +x, half a
// span out, whichever way the rotor turns.
void RotorPart::layoutBlades(float dihedral, float incidence, float sweepAngle)
{
    setOrientation(dihedral, incidence, sweepAngle);
    const float s = spinDirection;
    bladeChords[0] = Vector3(0, 0, -s);
    bladeChords[1] = Vector3(s, 0, 0);
    bladeChords[2] = Vector3(0, 0, s);
    bladeChords[3] = Vector3(-s, 0, 0);
    for (int b = 0; b < BLADES; ++b) {
        bladeNormals[b] = Vector3(0, 1, 0);
        bladeRadials[b] = vector3Cross(Vector3(0, 1, 0), bladeChords[b]);
        bladeMidPoints[b] = bladeRadials[b] * (-0.5f * span * s);
    }
}

void RotorPart::discRotation(Matrix& out) { out = matrixRotationY(discAngle); }

// --- Coefficients

void RotorPart::aeroCoefficients(float& lift, float& drag, float& moment)
{
    float unusedLift = 0, unusedDrag = 0;
    BodyPart::aeroCoefficients(unusedLift, drag, moment);
    coefficientsAt(lift, unusedDrag, moment, 0, 0, 0);
}

// Adds the blade's commanded pitch to angleOfAttack instead of replacing it, so call it exactly
// once after computeAngleOfAttack has set the element's flow angle. tailPitch must already hold
// this step's gyro result.
void RotorPart::updateBladePitch(int blade)
{
    bladePitch = 0;
    float collective = 0;
    float cyclic = 0;
    switch (rotorKind) {
    case ROTOR_FIXED_PITCH:
        bladePitch = pitchMax;
        break;
    case ROTOR_VARIABLE_PITCH:
        bladePitch = inputValue(0) * variablePitchGain * pitchMax;
        break;
    case ROTOR_COLLECTIVE_CYCLIC: {
        // Maps an input of -1..1 onto pitchMin..pitchMax: with -3 and 7, an input of -1 gives -3
        // degrees, 0 gives 2 and 1 gives 7.
        collective = (inputValue(0) + 1.0f) * 0.5f * (pitchMax - pitchMin) + pitchMin;
        const float roll = softCurve(inputValue(1)) * cyclicGain[0];
        const float pitch = softCurve(inputValue(2)) * cyclicGain[1];
        // Opposite blades get opposite pitch, which tilts the thrust without changing the average.
        // With a gain of 7, half roll input gives 2 * 0.5 / 1.5 * 7 = 4.7 degrees on blade 0 and
        // -4.7 on blade 2.
        const float cyclics[BLADES] = {roll, pitch, -roll, -pitch};
        cyclic = cyclics[blade & 3];
        break;
    }
    default:
        break;
    }
    bladePitch = cyclic + tailPitch + collective + bladePitch;
    angleOfAttack += bladePitch;
}

// --- Forces

void RotorPart::applyBladeForces(EnginePart* engine, float dt)
{
    float loadInertia = area * area * 0.1f;
    if (ductedFan)
        loadInertia *= 3.0f;
    // leverVelocity is left out here because the loop adds the model's own turning for each
    // element, through mainPartOffset + p.
    const Vector3 vr = localVelocity - leverVelocity;
    const Vector3 spin(0, spinDirection * rotorSpeed, 0);

    for (int i = 1; i <= STATIONS; ++i) {
        const float pitch = stationPitch[i - 1];
        // stationPitch is zero until setPropGeometry has run, and then there is neither twist nor
        // wash. For the 10 by 6 tip with windAdj 3 the factor is 0.191 * 0.0001 * 3 * 10 =
        // 0.00057.
        const float washFactor = std::tan(pitch * PI_F / 180.0f) * 0.0001f * windAdj * propDiameter;
        for (int b = 0; b < BLADES; ++b) {
            // Works out to span * i / 10 along the blade: station 1 lies at a tenth of the span
            // and station 10 at the tip.
            const Vector3 p = normalised(bladeMidPoints[b]) * (2.0f * span) * (static_cast<float>(i) * 0.05f);
            const Vector3 v = vr + vector3Cross(localAngularVelocity, mainPartOffset + p) + vector3Cross(spin, p);
            const float s = length(v);
            const Vector3 d = normalised(-v);
            // The double cross product leaves the part of the blade normal that is perpendicular
            // to the flow, so lift never acts along the flow.
            const Vector3 liftDir = vector3Cross(vector3Cross(d, bladeNormals[b]), d);

            computeAngleOfAttack(d, bladeNormals[b], bladeChords[b], bladeRadials[b]);
            angleOfAttack += pitch;

            // Wash builds up along the shaft in world axes, with a share from each element in
            // proportion to its air speed.
            engine->propWashAccumulator -= toWorld(bodyId, Vector3(0, washFactor * s, 0));

            float lift = 0, drag = 0, moment = 0;
            AerofoilPart::aeroCoefficients(lift, drag, moment);
            float q = dynamicPressure(airDensity, s) * 0.05f;
            if (ductedFan)
                q *= 3.0f;
            const Vector3 f = (liftDir * lift + d * drag) * q;
            // The load uses the blade's mid point as its arm at each station, while the force on
            // the body below acts at the element's own position.
            const Vector3& m = bladeMidPoints[b];
            engine->addShaftLoad(f.z * m.x - f.x * m.z, dt, loadInertia);
            // Only 0.3 of the in-plane force reaches the body; the shaft load above has already
            // taken all of it.
            addLocalForceAtLocalPos(Vector3(0.3f * f.x, f.y, 0.3f * f.z), p);
        }
    }

    const Vector3 h(vr.x, 0, vr.z);
    // The sideways speed is capped at 2.5, so this drag stops growing with faster flight. It also
    // scales with rotorSpeed and vanishes when the rotor stands still.
    const float sh = std::min(length(h), 2.5f);
    const Vector3 side = -normalised(h) * (dynamicPressure(airDensity, sh) * sideDragEffect * rotorSpeed * 4.0f);
    addLocalForceAtLocalPos(side, Vector3());
}

void RotorPart::applyBladeForcesCyclic(EnginePart* engine, float dt)
{
    const Vector3 vr = localVelocity - leverVelocity;
    const Vector3 spin(0, spinDirection * rotorSpeed, 0);

    // Hub drag, at the root's centre of mass.
    const Vector3 h(localVelocity.x, 0, localVelocity.z);
    const float qh = dynamicPressure(airDensity, length(h));
    const Vector3 hUnit = normalised(h);
    // dBodyAddForce expects world axes, hence the conversion from the rotor's frame.
    const Vector3 hubForce = toWorld(bodyId, -hUnit * (qh * 0.05f));
    dBodyAddForce(rootBodyId(), hubForce.x, hubForce.y, hubForce.z);

    // The disc tips about the axis across the horizontal flow.
    computeAngleOfAttack(-localVelocity, bladeNormals[0], hUnit, vector3Cross(hUnit, bladeNormals[0]));
    // Copy the angle now: applyTailGyro and the blade loop both overwrite angleOfAttack.
    const float a = std::min(angleOfAttack, 65.0f);
    const float k = a * qh * rotorSpeed * 0.00002f;
    // Equal and opposite forces one span either side of the hub make a pure turning moment of 2 *
    // k * span, with no net lift.
    addLocalForceAtLocalPos(bladeNormals[0] * k, hUnit * -span);
    addLocalForceAtLocalPos(bladeNormals[0] * -k, hUnit * span);

    // Must come before the blade loop, because updateBladePitch adds the tailPitch set here.
    applyTailGyro(engine, vr, vector3Cross(spin, bladeMidPoints[0]));

    for (int j = 0; j < STATIONS; ++j) {
        const float f = 0.2f * static_cast<float>(j + 1);
        for (int b = 0; b < BLADES; ++b) {
            const Vector3 p = bladeMidPoints[b] * f;
            const Vector3 vs = vector3Cross(spin, p);
            const Vector3 vw = vector3Cross(localAngularVelocity * 2.0f, mainPartOffset + p);
            // The in-plane flight speed is left out, so advancing and retreating blades see the
            // same flow. Forward flight acts instead through the hub drag and the tipping moment
            // above. Only the vertical part of the model's turning counts, at double strength.
            const Vector3 v(vs.x, vr.y + vs.y + vw.y, vs.z);
            const float s = length(v);
            const float q = dynamicPressure(airDensity, s) * 0.05f;
            const Vector3 d = normalised(-v);
            const Vector3 liftDir = vector3Cross(vector3Cross(d, bladeNormals[b]), d);
            computeAngleOfAttack(d, bladeNormals[b], bladeChords[b], bladeRadials[b]);
            updateBladePitch(b);
            float lift = 0, drag = 0, moment = 0;
            aeroCoefficients(lift, drag, moment);
            const Vector3 force = (liftDir * lift + d * drag) * q;
            applyBladeTorque(force, dt, b, engine);
            addLocalForceAtLocalPos(Vector3(0.5f * force.x, force.y, 0.5f * force.z), p);
        }
    }
}

void RotorPart::applyBladeTorque(const Vector3& force, float dt, int blade, EnginePart* engine)
{
    const Vector3& m = bladeMidPoints[blade];
    // Drag gives a negative torque in either spin direction. With direction -1, blade 0 at +x
    // moves toward +z, so its drag has a negative z and brakes the shaft. Dividing by the gear
    // ratio carries the load over to the faster shaft: at a ratio of 10, a rotor torque of 2 loads
    // it with 0.2.
    const float torque = -(force.z * m.x - force.x * m.z) * spinDirection / gearRatio;
    const float inertiaShare = area * area / gearRatio * 0.15f;
    engine->addShaftLoad(torque, dt, inertiaShare);
}

// Sets the tailPitch that updateBladePitch adds later in the same step. The correction is the sum
// of flow, rate and heading terms, limited, followed by torque feedback.
void RotorPart::applyTailGyro(EnginePart* engine, const Vector3& vr, const Vector3& spinVelocity)
{
    if (role != ROLE_TAIL_ROTOR)
        return;
    tailPitch = 0;
    // Gyro strength fades as the pilot steers: 1 with the stick centred, 0.125 at half and 0 at
    // full travel.
    const float k = std::pow(1.0f - std::fabs(inputValue(0)), 3.0f);
    float g = engine->shaftSpeedPercent() * 0.01f;
    // Above 55 percent shaft speed the gyro has full authority. Below that it falls with the
    // square, so half speed gives a quarter.
    if (g > 0.55f)
        g = 1.0f;
    const float g2 = g * g;

    const Vector3 v(spinVelocity.x, spinVelocity.y + vr.y, spinVelocity.z);
    computeAngleOfAttack(normalised(-v), bladeNormals[0], bladeChords[0], bladeRadials[0]);
    const float flowAngle = angleOfAttack;
    // The first term takes back half of the flow angle at blade 0; the second resists
    // leverVelocity.y.
    tailPitch = -(g2 * flowAngle * 0.5f) - leverVelocity.y * gyroGain * g2 * k * gyroSensitivity;

    BodyPart* root = rootPart();
    const dBodyID rootBody = root->bodyId;
    if (headingHold) {
        // The largest heading error accepted, in degrees: 5 at unit gain with the stick centred,
        // 0.625 at half stick and 0 at full.
        const float limit = k * gyroGain * 5.0f;
        const Vector3 old = holdDirection;
        Vector3 hd = fromWorld(rootBody, holdDirection);
        // Dropping y keeps only the heading within the root's own x-z plane.
        hd.y = 0;
        hd = normalised(hd);
        // The root part's own angle of attack belongs to its step; only the
        // heading error is wanted here.
        const float rootAngle = root->angleOfAttack;
        root->computeAngleOfAttack(-hd, Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
        float error = root->angleOfAttack;
        root->angleOfAttack = rootAngle;
        if (error > limit) {
            // Past the limit the nose replaces the target in the sum below, which then points
            // halfway between the nose and the old target. A target 12 degrees off with a limit of
            // 5 yields an error of 5 and moves to about 6 degrees off. At full stick the target
            // thus keeps closing in on the nose.
            hd = Vector3(0, 0, 1);
            error = limit;
        } else if (error < -limit) {
            hd = Vector3(0, 0, 1);
            error = -limit;
        }
        holdDirection = normalised(toWorld(rootBody, hd) + old);
        tailPitch += static_cast<float>(inputMultiplier[0]) * gyroGain * g2 * k * gyroSensitivity * error;
    }

    // With pitchMax 7 and unit gain the limit is 7 degrees at full authority and 1.75 at half
    // shaft speed.
    const float bound = std::fabs(pitchMax * gyroGain * g2);
    tailPitch = std::clamp(tailPitch, -bound, bound);

    // ODE returns the torque gathered so far in this step, so the result depends on what has
    // already acted on the root. This feedback is added after the clamp and may take tailPitch
    // past the bound.
    const dReal* torque = dBodyGetTorque(rootBody);
    const Vector3 t = fromWorld(rootBody, Vector3(static_cast<float>(torque[0]), static_cast<float>(torque[1]),
                                                  static_cast<float>(torque[2])));
    tailPitch -= t.y * torqueFeedback * g2;
}

// Shrinks the root's tilt rate by a and turns it about the shaft by b, leaving the rate about the
// shaft alone. It writes the velocity directly and takes no dt, so its strength per second follows
// the step rate. With damping 0.001 at full shaft speed, a is 0.999.
void RotorPart::applyPrecession(EnginePart* engine)
{
    if (headingHold)
        return;
    const float g = engine->shaftSpeedPercent() * 0.01f;
    const float g2 = g * g;
    const float a = 1.0f - g2 * precessionDamping;
    float b = g2 * precessionCoupling * 0.6f;
    // Between about 22 and 55 percent shaft speed the coupling follows the damping instead of
    // precessionCoupling.
    if (owner->modelKind != MODEL_KIND_VARIANT && g2 > 0.05f && g2 < 0.3f)
        b = 2.0f * a * (1.0f - a);
    const dBodyID rootBody = rootBodyId();
    const dReal* wr = dBodyGetAngularVel(rootBody);
    // The root's rate is expressed in the rotor's frame, where y is the shaft; the x and z mixing
    // below depends on that.
    const Vector3 w = fromWorld(bodyId, Vector3(static_cast<float>(wr[0]), static_cast<float>(wr[1]),
                                                static_cast<float>(wr[2])));
    const Vector3 turned(w.x * a - w.z * b, w.y, w.x * b + w.z * a);
    const Vector3 world = toWorld(bodyId, turned);
    dBodySetAngularVel(rootBody, world.x, world.y, world.z);
}

// --- Step

void RotorPart::useDiscMesh()
{
    if (rotorSpeed <= DISC_SPEED)
        return;
    Mesh* disc = discMesh.get();
    const bool changed = model != disc;
    model = disc;
    collisionModel = discCollision;
    alphaBlend = 1;
    if (changed)
        updateCollisionShape();
}

void RotorPart::stepPart(float dt)
{
    // The choice of mesh starts over from the blades each step, so a rotor that has slowed down or
    // come off shows its blades again.
    model = bladeMesh;
    collisionModel = bladeCollision;
    alphaBlend = 0;
    BodyPart::stepPart(dt);
    if (noAero || detached)
        return;
    EnginePart* engine = linkedEngine();
    if (!engine)
        return;
    // Must precede useDiscMesh and the force calls, which all read rotorSpeed. A shaft at 1000
    // rad/s with a ratio of 10 gives 100.
    rotorSpeed = gearRatio != 0 ? engine->shaftOmega / gearRatio : 0.0f;
    useDiscMesh();
    if (owner->modelKind == MODEL_HELICOPTER)
        applyBladeForcesCyclic(engine, dt);
    else
        applyBladeForces(engine, dt);
    // Only the drawn disc turns by it: kept within one turn so that the
    // angle does not lose its precision over a long flight.
    discAngle = std::fmod(discAngle + rotorSpeed * spinDirection * dt * 180.0f / PI_F, 360.0f);
    applyPrecession(engine);
}

void RotorPart::updateWorldMatrix()
{
    BodyPart::updateWorldMatrix();
    if (detached)
        return;
    // The spin is the left operand, so the mesh turns about its own y axis before the part's
    // placement is applied. discAngle is in degrees and is converted here.
    worldMatrix = matrixMultiply(matrixRotationY(discAngle * PI_F / 180.0f), worldMatrix);
    drawMatrix = worldMatrix;
}

// --- Drawing

void RotorPart::drawModel(Renderer* renderer)
{
    // A rotor without a disc mesh is invisible while it spins.
    if (!model || model->materialCount() <= 0)
        return;
    // The mesh fades with speed: 50 rad/s gives 0.5, and from 80 upward it stays at 0.2. The value
    // is rewritten at each draw, so a stopped rotor is opaque again.
    const float alpha = std::clamp(1.0f - 0.01f * rotorSpeed, 0.2f, 1.0f);
    MeshMaterial& first = model->meshMaterials()[0];
    first.material.diffuse.a = alpha;
    first.material.ambient.a = alpha;
    GfxDevice* device = renderer ? renderer->device() : nullptr;
    // With depth writes off, the translucent disc does not hide things drawn after it. The state
    // stays with the device, so it is switched back after the draw.
    const bool noDepthWrites = rotorSpeed > DISC_SPEED && device;
    if (noDepthWrites)
        device->setRenderState(RS_ZWRITEENABLE, 0);
    BodyPart::drawModel(renderer);
    if (noDepthWrites)
        device->setRenderState(RS_ZWRITEENABLE, 1);
}

void RotorPart::selectLod()
{
    // Uses the same threshold as useDiscMesh, so the blade detail levels are dropped just when the
    // disc takes over.
    if (rotorSpeed > DISC_SPEED) {
        lodLevel = -1;
        return;
    }
    BodyPart::selectLod();
}

void RotorPart::cullByDistance(const Vector3& eye)
{
    BodyPart::cullByDistance(eye);
    // Takes the square of twice the bounding radius off the key: a boundRadiusSq of 0.25 lowers it
    // by 1. This starts at 10 rad/s, when the blades are already fading, well before the disc
    // appears.
    if (rotorSpeed > 10.0f)
        sortKey -= 4.0f * boundRadiusSq;
}

// --- Strike and reset

void RotorPart::checkJointStress()
{
    forceSum = Vector3();
    torqueSum = Vector3();
    EnginePart* engine = linkedEngine();
    if (detached || !engine)
        return;
    if (!strikeProof) {
        // A waterDepth of -1 is the value left by the last check. Depths between 0 and 0.05 skip
        // both the strike and the base stress test, so shallow water cannot break the rotor off.
        if (feedbackCount > 1 && rotorSpeed > 5.0f && (waterDepth == -1.0f || waterDepth > 0.05f)) {
            const dJointFeedback& record = feedbackRecords[0];
            const Vector3 s(static_cast<float>(record.f1[0] + record.f2[0]),
                            static_cast<float>(record.f1[1] + record.f2[1]),
                            static_cast<float>(record.f1[2] + record.f2[2]));
            // The contact gives only the direction; the size comes from the root's mass and the
            // rotor's speed. A root of 2 kg, a span of 0.5 and 100 rad/s give 300.
            const float size = rootPart()->mass * span * rotorSpeed * 3.0f;
            addLocalForceAtLocalPos(normalised(s) * size, Vector3());
            owner->detachPart(partIndex);
            rotorSpeed = 0;
        } else if (!(waterDepth > -1.0f && waterDepth < 0.05f)) {
            BodyPart::checkJointStress();
        }
    }
    feedbackCount = 0;
    // detached was false on entry, so true here means that this call broke the rotor off, by
    // strike or by stress. The warning therefore comes once, and its level also marks the model as
    // crashed.
    if (detached) {
        engine->checkEngineStop();
        owner->raiseWarning(WARN_DESTROYED);
    }
    waterDepth = -1.0f;
}

void RotorPart::resetMotion()
{
    BodyPart::resetMotion();
    rotorSpeed = 0;
    discAngle = 0;
    // Forward again, so the gyro does not steer a restarted model back to its old heading.
    holdDirection = Vector3(0, 0, 1);
}

// --- File

int RotorPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    // A failure here is held back until the end, so the rotor's own lines are still consumed from
    // the stream.
    const int aerofoilResult = readAerofoilBlock(in, renderer, owningModel);

    std::unique_ptr<Mesh> disc;
    // A separate disc mesh with the suffix 2 is preferred; failing that, the blade file is loaded
    // a second time as the disc.
    if (loadMeshFile(disc, renderer, partName + "2.x") != 0)
        loadMeshFile(disc, renderer, partName + ".x");
    discMesh = std::move(disc);
    if (discMesh)
        discCollision = collisionModel;
    bladeCollision = collisionModel;
    // Remembers what the aerofoil block loaded, since stepPart later switches model between the
    // two meshes.
    bladeMesh = model;

    std::string label;
    in >> label >> pitchMin >> defaultPitchMin >> pitchMax >> defaultPitchMax >> rotorKind >> gearRatio;
    in >> label >> precessionDamping >> defaultPrecessionDamping >> precessionCoupling >> defaultPrecessionCoupling;
    in >> reservedPrecession[0][1] >> reservedPrecession[0][0] >> engineIndex >> reservedPrecession[1][0] >>
        reservedPrecession[1][1];
    in >> cyclicGain[0] >> cyclicGain[1] >> defaultCyclicGain[0] >> defaultCyclicGain[1];
    // The flags are byte-sized fields, which >> would read as characters, making even '0'
    // non-zero. They go through an int here and are cast to int when written.
    int flag = 0;
    in >> label >> gyroGain >> defaultGyroGain >> flag;
    headingHold = flag != 0;
    in >> label >> gyroSensitivity >> defaultGyroSensitivity;
    in >> label >> reservedOffsetPitch[0] >> reservedOffsetPitch[1] >> torqueFeedback >> defaultTorqueFeedback;
    in >> label >> reservedTorqueEffect[0] >> reservedTorqueEffect[1];
    in >> label >> reservedBladeStiffness[0] >> reservedBladeStiffness[1];
    in >> label >> reservedResponse[0] >> reservedResponse[1];
    in >> label >> spinDirection >> defaultSpinDirection;
    in >> label >> propDiameter >> defaultPropDiameter >> propPitch >> defaultPropPitch >> flag;
    strikeProof = flag != 0;
    spinDirection = -1.0f;
    in >> label >> sideDragEffect >> defaultSideDragEffect;
    in >> label >> flag;
    ductedFan = flag != 0;
    in >> label >> windAdj >> defaultWindAdj;

    // Outside this range the damped rotation grows or reverses every step.
    precessionDamping = std::clamp(precessionDamping, 0.0f, MAX_PRECESSION_DAMPING);

    // Copied after the aerofoil block so that these fixed tables replace whatever it set.
    std::copy(std::begin(ROTOR_LIFT), std::end(ROTOR_LIFT), liftTable);
    std::copy(std::begin(ROTOR_ANGLES), std::end(ROTOR_ANGLES), angleTable);
    // The owner's modelKind has to be known before its rotors are read, or the wrong drag table is
    // chosen.
    if (owner && owner->modelKind == MODEL_KIND_VARIANT) {
        std::copy(std::begin(VARIANT_DRAG), std::end(VARIANT_DRAG), dragTable);
        dragCo = 0.02f;
        maxDragCo = 2.0f;
    } else {
        std::copy(std::begin(ROTOR_DRAG), std::end(ROTOR_DRAG), dragTable);
        dragCo = 0.04f;
        maxDragCo = 1.4f;
    }
    deriveWingGeometry();
    // Comes before setPropGeometry replaces span and chords, so swapping the two would change a
    // propeller's mass. layoutBlades must stay last because it uses the final span.
    computeRotorMass();
    if (rotorKind == ROTOR_FIXED_PITCH)
        setPropGeometry(propDiameter, propPitch);
    layoutBlades(di, inc, sweep);

    if (aerofoilResult != 0)
        return aerofoilResult;
    // The shaft's speed and load are divided by the gear ratio.
    if (in.fail() || !(gearRatio > 0))
        return MODEL_FILE_ERROR;
    return 0;
}

// Mirrors the reading order value for value. The reader skips each label as one word without
// comparing it, so position matters, not spelling, and a label must contain no space.
int RotorPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeAerofoilBlock(out, withMesh);
    out << "rotor " << pitchMin << ' ' << defaultPitchMin << ' ' << pitchMax << ' ' << defaultPitchMax << ' '
        << rotorKind << ' ' << gearRatio << '\n';
    out << "procession " << precessionDamping << ' ' << defaultPrecessionDamping << ' ' << precessionCoupling << ' '
        << defaultPrecessionCoupling << ' ' << reservedPrecession[0][1] << ' ' << reservedPrecession[0][0] << ' '
        << engineIndex << ' ' << reservedPrecession[1][0] << ' ' << reservedPrecession[1][1] << ' '
        << cyclicGain[0] << ' ' << cyclicGain[1] << ' ' << defaultCyclicGain[0] << ' ' << defaultCyclicGain[1]
        << '\n';
    out << "Gyro " << gyroGain << ' ' << defaultGyroGain << ' ' << static_cast<int>(headingHold) << '\n';
    out << "GyroSensitivity " << gyroSensitivity << ' ' << defaultGyroSensitivity << '\n';
    out << "offsetPitch " << reservedOffsetPitch[0] << ' ' << reservedOffsetPitch[1] << ' ' << torqueFeedback << ' '
        << defaultTorqueFeedback << '\n';
    out << "torqueEffect " << reservedTorqueEffect[0] << ' ' << reservedTorqueEffect[1] << '\n';
    out << "bladeStiffness " << reservedBladeStiffness[0] << ' ' << reservedBladeStiffness[1] << '\n';
    out << "Response " << reservedResponse[0] << ' ' << reservedResponse[1] << '\n';
    out << "spinDirection " << spinDirection << ' ' << defaultSpinDirection << '\n';
    out << "props " << propDiameter << ' ' << defaultPropDiameter << ' ' << propPitch << ' ' << defaultPropPitch
        << ' ' << static_cast<int>(strikeProof) << '\n';
    out << "sideDragEffect " << sideDragEffect << ' ' << defaultSideDragEffect << '\n';
    out << "ductedFan " << static_cast<int>(ductedFan) << '\n';
    out << "windAdj " << windAdj << ' ' << defaultWindAdj << '\n';
    return 0;
}

// --- Mirroring and defaults

void RotorPart::copyMirroredTo(BodyPart* other)
{
    AerofoilPart::copyMirroredTo(other);
    // A target of another type keeps just what the aerofoil copy gave it.
    auto* rotor = dynamic_cast<RotorPart*>(other);
    if (!rotor)
        return;
    rotor->cyclicGain[0] = cyclicGain[0];
    rotor->cyclicGain[1] = cyclicGain[1];
    rotor->torqueFeedback = torqueFeedback;
    rotor->pitchMax = pitchMax;
    rotor->pitchMin = pitchMin;
    rotor->propDiameter = propDiameter;
    rotor->propPitch = propPitch;
    rotor->precessionDamping = precessionDamping;
    rotor->precessionCoupling = precessionCoupling;
}

BodyPart* RotorPart::cloneMirrored()
{
    // Nothing here keeps the new part, so the caller takes ownership.
    auto* rotor = new RotorPart();
    copyMirroredTo(rotor);
    rotor->parentIndex = parentIndex;
    return rotor;
}

// The counterpart of restoreDefaults: a setting with a default needs a line in both, or a restore
// brings back an outdated value.
void RotorPart::storeDefaults()
{
    AerofoilPart::storeDefaults();
    defaultPitchMax = pitchMax;
    defaultPitchMin = pitchMin;
    defaultPrecessionDamping = precessionDamping;
    defaultPrecessionCoupling = precessionCoupling;
    defaultCyclicGain[0] = cyclicGain[0];
    defaultCyclicGain[1] = cyclicGain[1];
    defaultGyroSensitivity = gyroSensitivity;
    defaultTorqueFeedback = torqueFeedback;
    defaultSpinDirection = spinDirection;
    defaultPropDiameter = propDiameter;
    defaultPropPitch = propPitch;
    defaultGyroGain = gyroGain;
    defaultSideDragEffect = sideDragEffect;
    defaultWindAdj = windAdj;
}

void RotorPart::restoreDefaults()
{
    AerofoilPart::restoreDefaults();
    pitchMax = defaultPitchMax;
    pitchMin = defaultPitchMin;
    precessionDamping = defaultPrecessionDamping;
    precessionCoupling = defaultPrecessionCoupling;
    cyclicGain[0] = defaultCyclicGain[0];
    cyclicGain[1] = defaultCyclicGain[1];
    gyroSensitivity = defaultGyroSensitivity;
    torqueFeedback = defaultTorqueFeedback;
    spinDirection = defaultSpinDirection;
    propDiameter = defaultPropDiameter;
    propPitch = defaultPropPitch;
    gyroGain = defaultGyroGain;
    sideDragEffect = defaultSideDragEffect;
    windAdj = defaultWindAdj;
}

} // namespace vx
