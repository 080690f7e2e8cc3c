/*
 * Builds a model from its text file as rigid bodies tied by joints, and runs it step by step in
 * the scene. Loading reads the parts with their joints, then the servo block, puts the bodies in
 * place and measures the bounds; addToScene then hands the parts to the scene. A step moves the
 * servos, gives the parts wash, wind and air density, and draws random failures. Part 0 is the
 * main part: its body stands for the model's position and velocity, and the other parts are placed
 * by their offset from it. The entry joints[i] is the joint whose child is part i.
 */
#include "aircraft/FlyingModel.h"
#include "aircraft/OdeVectors.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>

#include "aircraft/AerofoilPart.h"
#include "aircraft/EnginePart.h"
#include "aircraft/FuelTankPart.h"
#include "aircraft/Joint.h"
#include "aircraft/RotorPart.h"
#include "host/files/Files.h"
#include "host/random/Random.h"
#include "platform/Mesh.h"
#include "shell/Globals.h"
#include "world/Scene.h"
#include "world/ShadowTextureSet.h"

namespace vx {

namespace {

// Start value for the searches for a lowest or highest coordinate: it lies far outside a model, so
// the first real point replaces it.
constexpr float NO_POINT = 1000000.0f;

Vector3 translationOf(const Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Null for an unknown type, on which parseModelFile stops reading.
std::unique_ptr<BodyPart> makePart(int type)
{
    switch (type) {
    case PART_BODY:
        return std::make_unique<BodyPart>();
    case PART_AEROFOIL:
        return std::make_unique<AerofoilPart>();
    case PART_ENGINE:
        return std::make_unique<EnginePart>();
    case PART_ROTOR:
        return std::make_unique<RotorPart>();
    case PART_FUEL_TANK:
        return std::make_unique<FuelTankPart>();
    default:
        return nullptr;
    }
}

// Moves v toward zero by band, to zero inside it.
float towardZero(float v, float band)
{
    // With a band of 0.5, 2 becomes 1.5, -2 becomes -1.5 and 0.3 becomes 0.
    if (v > band)
        return v - band;
    if (v < -band)
        return v + band;
    return 0.0f;
}

// A failure setting s (percent) fires its draw when r is a multiple of 2000 / s.
bool failureFires(int r, std::int32_t setting)
{
    // The clamp keeps the divisor 2000 / s between 20 and 2000: a setting of 100 fires on
    // multiples of 20, one of 50 on multiples of 40. Zero is ruled out before the division.
    const std::int32_t s = std::clamp<std::int32_t>(setting, 0, 100);
    return s > 0 && r % (2000 / s) == 0;
}

} // namespace

FlyingModel::FlyingModel() = default;

FlyingModel::~FlyingModel()
{
    // The joints belong to the model even after the scene has taken the parts, so they are deleted
    // in both cases.
    for (Joint*& joint : joints) {
        delete joint;
        joint = nullptr;
    }
    // After addToScene the parts are the scene's, and deleting them here as well would free them
    // twice.
    if (!partsOwnedByScene)
        deleteParts();
}

void FlyingModel::deleteParts()
{
    for (int i = 0; i < numParts; ++i) {
        delete parts[i];
        parts[i] = nullptr;
    }
    numParts = 0;
    // The engine table and the child lists only borrow pointers to the parts and joints deleted
    // here, so they are emptied and not deleted through.
    engines.fill(nullptr);
    engineCount = 0;
    for (Joint*& joint : joints) {
        delete joint;
        joint = nullptr;
    }
    for (auto& list : childJoints)
        list.clear();
}

// ---------------------------------------------------------------------------
// Loading

int FlyingModel::loadModelFile(const std::string& name, Renderer* renderer, SoundDevice* device)
{
    soundDevice = device;
    // The working directory holds for the whole process, so it is noted before the first change
    // and restored after parsing, whether or not the file was good. Without a directory to go back
    // to, nothing is changed at all.
    const std::string previous = currentDirectory();
    if (previous.empty())
        return MODEL_FILE_ERROR;
    // The name is a folder of the models list, matched as the content lists match names.
    const std::optional<std::string> folder = findPlainName(name);
    if (!folder || !changeDirectory(*folder))
        return -1;
    // Stays an error when the file is missing, cannot be opened or does not begin with the
    // expected word.
    int result = MODEL_FILE_ERROR;
    if (const std::optional<std::string> path = findPlainName(name + ".zqm")) {
        std::ifstream in(*path);
        std::string magic;
        if (in && in >> magic && magic == MODEL_FILE_MAGIC) {
            parseModelFile(in, renderer);
            // The parser's return value is not what decides here. A part of unknown type, or one
            // beyond the limits of addPart, ends the reading without setting malformed, and the
            // model then loads with the parts before it.
            result = malformed ? MODEL_FILE_ERROR : 0;
        }
    }
    changeDirectory(previous);
    // parts[0] is still null when the very first part was refused, and a model cannot do without
    // it.
    if (result != 0 || !parts[0]) {
        // A refused file leaves no part behind for the scene to weigh or place.
        deleteParts();
        return MODEL_FILE_ERROR;
    }
    computeModelBounds();
    return 0;
}

int FlyingModel::parseModelFile(std::istream& in, Renderer* renderer)
{
    malformed = false;
    // Labels are read into this one string and dropped: a value is known by its place in the file,
    // not by its label.
    std::string label;
    int water = 0, count = 0;
    in >> modelKind >> reservedHeaderInt >> startCategory >> label >> water;
    in >> yawDamping >> reservedHeaderFloat >> label;
    for (float& value : reservedPairs)
        in >> value;
    in >> count;
    // A model is at least its main part.
    if (!in || count <= 0) {
        malformed = true;
        return MODEL_FILE_ERROR;
    }
    waterStart = water != 0;

    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
        int type = 0;
        in >> label >> type;
        if (!in) {
            malformed = true;
            result = MODEL_FILE_ERROR;
            break;
        }
        std::unique_ptr<BodyPart> part = makePart(type);
        if (!part) {
            // malformed stays false, so the parts already read are kept.
            result = MODEL_FILE_ERROR;
            break;
        }
        if ((result = part->readPartBlock(in, renderer, this)) != 0) {
            malformed = true;
            break;
        }
        // A parent is a part read earlier, or the part itself for none.
        const int index = numParts;
        // Part 0 can thus only name itself, and because a parent comes earlier than its child, the
        // parent links cannot form a loop.
        if (part->parentIndex != index && (part->parentIndex < 0 || part->parentIndex >= index)) {
            malformed = true;
            result = MODEL_FILE_ERROR;
            break;
        }
        // The part goes in before its joint is read, so parts[0] exists when the first joint asks
        // for its centre of mass.
        if ((result = addPart(std::move(part))) != 0)
            break;
        int jointType = 0;
        in >> label >> jointType;
        if (!in) {
            malformed = true;
            result = MODEL_FILE_ERROR;
            break;
        }
        if (jointType != JOINT_NONE) {
            auto joint = std::make_unique<Joint>();
            joint->jointType = jointType;
            if ((result = joint->readJoint(in, this, parts[0]->centreOfMass)) != 0) {
                malformed = true;
                break;
            }
            addJoint(std::move(joint));
        }
    }
    // Checked only after the last part, because a rotor may name an engine, or an engine a tank,
    // that comes later in the file.
    if (!partIndicesValid()) {
        malformed = true;
        result = MODEL_FILE_ERROR;
    }
    if (malformed)
        return result;
    // Also after a refused part: the parts kept must sit where the file puts them.
    for (int i = 0; i < numParts; ++i) {
        // The offset is computed first, then the body is moved to it, and only then is the joint
        // made: ODE keeps a joint's anchor relative to where its bodies stand when the anchor is
        // set.
        parts[i]->computeMainPartOffset();
        parts[i]->setBodyPosition(parts[i]->mainPartOffset);
        if (Joint* joint = joints[i]) {
            joint->computeAnchorOffset(parts[0]->centreOfMass);
            joint->createOdeJoint();
        }
    }
    // After a refused part the stream does not stand at the servo block, so none is read.
    if (result != 0)
        return result;
    if (servoMixer.readServoBlock(in) != 0) {
        malformed = true;
        return MODEL_FILE_ERROR;
    }
    return 0;
}

bool FlyingModel::partIndicesValid()
{
    const auto inRange = [this](int index) { return index >= 0 && index < numParts; };
    for (int i = 0; i < numParts; ++i) {
        BodyPart* part = parts[i];
        if (part->partType == PART_ROTOR && !inRange(static_cast<RotorPart*>(part)->engineIndex))
            return false;
        // Only the range is tested, against the number of parts. Whether the index really leads to
        // a tank is left to the user of it, as refillTanks does.
        if (part->partType == PART_ENGINE && !inRange(static_cast<EnginePart*>(part)->tankIndex))
            return false;
    }
    return true;
}

// Ownership passes to the model only after both limits are checked; a refused part is freed with
// the argument, and no table has changed.
int FlyingModel::addPart(std::unique_ptr<BodyPart> part)
{
    if (!part || numParts >= MAX_PARTS)
        return MODEL_FILE_ERROR;
    if (part->partType == PART_ENGINE) {
        if (engineCount >= MAX_ENGINES)
            return MODEL_FILE_ERROR;
        engines[engineCount++] = static_cast<EnginePart*>(part.get());
    }
    BodyPart* added = part.release();
    parts[numParts] = added;
    added->owner = this;
    added->partIndex = numParts;
    added->linkParent();
    ++numParts;
    return 0;
}

int FlyingModel::addJoint(std::unique_ptr<Joint> joint)
{
    const int child = joint->childIndex;
    delete joints[child];
    joint->owner = this;
    joints[child] = joint.release();
    registerChildJoint(child);
    return 0;
}

void FlyingModel::registerChildJoint(int index)
{
    // childJoints is the reverse of joints: it leads from a parent to the joints below it, which
    // is the way collectSubtree walks.
    Joint* joint = joints[index];
    if (joint && joint->parentIndex >= 0 && joint->parentIndex < MAX_PARTS)
        childJoints[joint->parentIndex].push_back(joint);
}

// Gives the part itself first, then what hangs on it, depth first: with 1 jointed to 0, and 2 and
// 3 jointed to 1, index 1 gives 1, 2, 3. It follows joints and not parentIndex, so a part without
// a joint is not found under its parent.
std::vector<int> FlyingModel::collectSubtree(int index)
{
    std::vector<int> subtree;
    if (index < 0 || index >= numParts)
        return subtree;
    subtree.push_back(index);
    for (Joint* joint : childJoints[index]) {
        const std::vector<int> below = collectSubtree(joint->childIndex);
        subtree.insert(subtree.end(), below.begin(), below.end());
    }
    return subtree;
}

void FlyingModel::setSubtreeHidden(int index, bool hidden)
{
    for (int i : collectSubtree(index))
        parts[i]->hide = hidden ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Parts and bodies

dBodyID FlyingModel::mainBodyId() { return parts[0] ? parts[0]->bodyId : nullptr; }

BodyPart* FlyingModel::getPart(int index) { return index >= 0 && index < numParts ? parts[index] : nullptr; }

Joint* FlyingModel::getJoint(int index) { return index >= 0 && index < numParts ? joints[index] : nullptr; }

void FlyingModel::detachPart(int index)
{
    BodyPart* part = getPart(index);
    // A part that is already off is left alone, so the break sound is not played again for it.
    if (!part || part->detached)
        return;
    if (part->scene && part->bodyId)
        part->scene->playSoundAt(part->scene->breakSoundIndex, part->getBodyPosition());
    // Each part of the subtree loses its own joint too, so the branch comes apart into single
    // parts and does not fall as one piece.
    for (int i : collectSubtree(index)) {
        parts[i]->detached = 1;
        if (joints[i])
            joints[i]->destroyJoint();
    }
    partsDetached = true;
}

// Detached parts are passed over, so ODE can let the wreckage come to rest while the rest of the
// model is kept awake.
void FlyingModel::enableBodies()
{
    for (int i = 0; i < numParts; ++i) {
        if (!parts[i]->detached)
            dBodyEnable(parts[i]->bodyId);
    }
}

void FlyingModel::disableBodies()
{
    for (int i = 0; i < numParts; ++i)
        dBodyDisable(parts[i]->bodyId);
}

void FlyingModel::addToScene(Scene* scene)
{
    // The shadow belongs to the main part alone, and a set made earlier is kept.
    if (numParts > 0 && parts[0] && !parts[0]->shadowSet)
        parts[0]->shadowSet = createShadowTextureSet(graphicsDevice, scene->setup.shadowDetail);
    for (int i = 0; i < numParts; ++i) {
        parts[i]->scene = scene;
        scene->addObject(parts[i]);
    }
    partsOwnedByScene = true;
    scene->pilotCount += 1;
}

// ---------------------------------------------------------------------------
// Per-step update

void FlyingModel::stepModel(float dt, float windX, float windY, float windZ, float airDensity)
{
    if (!parts[0])
        return;
    servoMixer.stepServos(dt);
    Vector3 wash;
    // The wash of all engines is summed and cleared before a part is stepped, so each part gets
    // the same wash whatever its place in the order. Wash added while the parts step counts for
    // the next step.
    for (int e = 0; e < engineCount; ++e) {
        wash += engines[e]->propWashAccumulator;
        engines[e]->propWashAccumulator = Vector3();
    }
    const Vector3 wind{windX, windY, windZ};
    for (int i = 0; i < numParts; ++i) {
        BodyPart* part = parts[i];
        part->propWash = wash;
        part->airDensity = airDensity;
        part->windVector = wind;
        part->stepPart(dt);
    }
    // Woken as one, so the engine's automatic disabling never stops the parts one by one.
    if (dBodyIsEnabled(parts[0]->bodyId))
        enableBodies();
    // Runs after the parts, so that torque they have put on the main body in this step is damped
    // as well.
    if (modelKind == MODEL_HELICOPTER)
        dampHelicopterYaw();
    injectRandomFailures();
    // Worked out afresh in each step. A gear that has failed does not count as moving, even if its
    // joint still says so.
    gearMoving = false;
    for (int i = 1; i < numParts; ++i) {
        if (const Joint* joint = joints[i]; joint && joint->gear && !joint->gearFailed && joint->gearMoving)
            gearMoving = true;
    }
}

void FlyingModel::checkPartStresses()
{
    for (int i = 0; i < numParts; ++i) {
        BodyPart* part = parts[i];
        if (indestructible) {
            // The loads of an indestructible flight are dropped, not kept for
            // the moment the setting is switched off.
            part->feedbackCount = 0;
            part->forceSum = Vector3();
            part->torqueSum = Vector3();
        } else {
            part->checkJointStress();
        }
    }
}

void FlyingModel::stepJoints(float dt, bool live)
{
    if (!parts[0])
        return;
    parts[0]->updateWorldMatrix();
    for (int i = 1; i < numParts; ++i) {
        if (joints[i])
            joints[i]->stepJoint(dt, live);
    }
}

void FlyingModel::updateWorldMatrices()
{
    for (int i = 0; i < numParts; ++i)
        parts[i]->updateWorldMatrix();
}

void FlyingModel::updateCollisionShapes()
{
    for (int i = 0; i < numParts; ++i)
        parts[i]->updateCollisionShape();
}

void FlyingModel::updateSounds()
{
    for (int i = 0; i < numParts; ++i)
        parts[i]->updateSound3D();
}

void FlyingModel::dampHelicopterYaw()
{
    if (state == MODEL_CRASHED || !parts[0])
        return;
    const dBodyID body = parts[0]->bodyId;
    const Vector3 w = odeVector(dBodyGetAngularVel(body));
    dVector3 local, world;
    // ODE gives the angular velocity in world axes, but yaw is the turn about the body's own y
    // axis, so the vector is taken into body axes, changed there and taken back.
    dBodyVectorFromWorld(body, w.x, w.y, w.z, local);
    // With a yawDamping of 0.02 the band is 0.2 rad/s: a yaw of 0.5 drops to 0.3 and one of 0.1
    // stops at once. Pitch and roll rates pass unchanged.
    local[1] = towardZero(static_cast<float>(local[1]), 10.0f * yawDamping);
    dBodyVectorToWorld(body, local[0], local[1], local[2], world);
    dBodySetAngularVel(body, world[0], world[1], world[2]);

    const Vector3 t = odeVector(dBodyGetTorque(body));
    dBodyVectorFromWorld(body, t.x, t.y, t.z, local);
    // The torque gathered so far gets the same treatment, with a band that grows with the mass: a
    // mass of 2 and a yawDamping of 0.02 take off up to 0.04. It is set and not added below, as
    // adding would count it twice.
    local[1] = towardZero(static_cast<float>(local[1]), parts[0]->mass * yawDamping);
    dBodyVectorToWorld(body, local[0], local[1], local[2], world);
    dBodySetTorque(body, world[0], world[1], world[2]);
}

void FlyingModel::setFailureSettings(std::int32_t servo, std::int32_t airframe, std::int32_t engine, std::int32_t gear)
{
    servoFailure = std::clamp<std::int32_t>(servo, 0, 100);
    airframeFailure = std::clamp<std::int32_t>(airframe, 0, 100);
    engineFailure = std::clamp<std::int32_t>(engine, 0, 100);
    gearFailure = std::clamp<std::int32_t>(gear, 0, 100);
}

void FlyingModel::injectRandomFailures()
{
    // Failures are drawn once in FAILURE_INTERVAL calls, not in each step. A draw uses up a random
    // value even at a setting of 0, because the argument is evaluated before failureFires looks at
    // the setting.
    if (++failureCounter < FAILURE_INTERVAL)
        return;
    failureCounter = 0;

    // The value that fired is a multiple of 2000 / s, so its remainders are
    // far from uniform (at full setting always 0 modulo 4): the engine, part
    // or channel that fails is chosen by a value of its own.
    if (engineCount > 0 && failureFires(randomValue(), engineFailure)) {
        EnginePart* engine = engines[randomValue() % engineCount];
        if (!engine->detached)
            raiseWarning(WARN_ENGINE_FAILURE);
        engine->checkEngineStop();
        // The engine stands still at once and does not run down.
        engine->engineOmega = 0;
    }
    if (numParts >= 2 && failureFires(randomValue(), airframeFailure)) {
        // The main part is left out: with 5 parts this gives 1 to 4. If the part is already off,
        // the draw is spent without a warning.
        const int index = 1 + randomValue() % (numParts - 1);
        if (!parts[index]->detached)
            raiseWarning(WARN_AIRFRAME_FAILURE);
        detachPart(index);
    }
    if (failureFires(randomValue(), servoFailure)) {
        // Only the first four channels can fail this way, and drawing one that is already locked
        // has no effect.
        const int channel = randomValue() % 4;
        if (!servoMixer.isLocked(channel)) {
            raiseWarning(WARN_SERVO_FAILURE);
            servoMixer.lockChannel(channel);
        }
    }
    if (failureFires(randomValue(), gearFailure)) {
        // The search starts from either end with about equal chance and fails the first gear that
        // still works. With gears at parts 3, 5 and 7, the first to go is 3 or 7, and 5 can follow
        // only after one of them.
        const bool upward = randomValue() < (RANDOM_MAX + 1) / 2;
        for (int n = 0; n < numParts; ++n) {
            Joint* joint = joints[upward ? n : numParts - 1 - n];
            if (joint && joint->gear && !joint->gearFailed) {
                joint->gearFailed = true;
                raiseWarning(WARN_GEAR_FAILURE);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Placement

Vector3 FlyingModel::getModelPosition() { return parts[0] ? parts[0]->getBodyPosition() : Vector3(); }

Vector3 FlyingModel::getModelVelocity() { return parts[0] ? parts[0]->getBodyLinearVelocity() : Vector3(); }

void FlyingModel::setModelVelocity(const Vector3& velocity)
{
    if (parts[0])
        parts[0]->setBodyLinearVelocity(velocity);
}

void FlyingModel::setModelAngularVelocity(const Vector3& velocity)
{
    if (parts[0])
        parts[0]->setBodyAngularVelocity(velocity);
}

void FlyingModel::placeAt(const Vector3& position)
{
    servoMixer.resetServos();
    // The offset is the one used at load time, so each part returns to its place beside the main
    // part, wherever it had got to.
    for (int i = 0; i < numParts; ++i)
        parts[i]->setBodyPosition(position + parts[i]->mainPartOffset);
    // Done before the matrices are refreshed, so that a move made by the joints is part of the
    // pose taken up below.
    stepJoints(0.01f, false);
    // Twice, so the collision shapes' previous and current transforms both hold the new pose.
    for (int pass = 0; pass < 2; ++pass) {
        updateWorldMatrices();
        updateCollisionShapes();
    }
}

void FlyingModel::setModelOrientation(const Matrix& orientation)
{
    // The part's own orientation is applied first and the model's after it, so a part mounted at
    // an angle keeps that angle. Unlike placeAt, this leaves the servos as they are.
    for (int i = 0; i < numParts; ++i)
        parts[i]->setBodyRotation(matrixMultiply(parts[i]->localOrientation, orientation));
    stepJoints(0.01f, false);
    for (int pass = 0; pass < 2; ++pass) {
        updateWorldMatrices();
        updateCollisionShapes();
    }
}

void FlyingModel::resetModel()
{
    state = MODEL_INTACT;
    partsDetached = false;
    refillTanks();
    servoMixer.resetServos();
    // Two loops, because a joint ties two bodies: all parts are reset before the first joint is.
    // The bodies are enabled too, since ODE does not move a body it has put to sleep.
    for (int i = 0; i < numParts; ++i) {
        parts[i]->resetMotion();
        dBodyEnable(parts[i]->bodyId);
    }
    for (int i = 0; i < numParts; ++i) {
        if (joints[i])
            joints[i]->resetJoint();
    }
}

void FlyingModel::startEngines()
{
    for (int e = 0; e < engineCount; ++e)
        engines[e]->startEngine();
}

void FlyingModel::startOrStopEngines()
{
    // Each engine is switched by its own state, so with one running and one stopped the two change
    // places.
    for (int e = 0; e < engineCount; ++e) {
        if (engines[e]->running)
            engines[e]->checkEngineStop();
        else
            engines[e]->startEngine();
    }
}

void FlyingModel::flipKillSwitches()
{
    if (modelKind != MODEL_HELICOPTER)
        return;
    for (int e = 0; e < engineCount; ++e)
        engines[e]->flipKillSwitch();
}

float FlyingModel::engineRpmPercent(int index)
{
    return index >= 0 && index < engineCount ? engines[index]->engineSpeedPercent() : 0.0f;
}

float FlyingModel::rotorRpmPercent(int index)
{
    // The index counts engines, not parts, and the figure is that engine's shaft speed, not one
    // read from a rotor part.
    return index >= 0 && index < engineCount ? engines[index]->shaftSpeedPercent() : 0.0f;
}

void FlyingModel::refillTanks()
{
    // Only tanks that an engine names are refilled. The type is checked before the cast, because
    // loading has tested no more than the range of tankIndex.
    for (int e = 0; e < engineCount; ++e) {
        BodyPart* tank = getPart(engines[e]->tankIndex);
        if (tank && tank->partType == PART_FUEL_TANK)
            static_cast<FuelTankPart*>(tank)->refill();
    }
}

// ---------------------------------------------------------------------------
// Bounds

void FlyingModel::computeModelBounds()
{
    // The corners start inside out, so the first vertex sets both. With no vertex at all they
    // cancel out, and the centre and the radius are both 0.
    Vector3 low{NO_POINT, NO_POINT, NO_POINT};
    Vector3 high{-NO_POINT, -NO_POINT, -NO_POINT};
    // Visits the vertices of all meshes, carried by each part's drawMatrix into one common space.
    // It is run twice, since the centre must be known before distances from it can be taken. A
    // part without a mesh, or whose buffer cannot be locked, is skipped.
    const auto eachVertex = [this](auto&& visit) {
        for (int i = 0; i < numParts; ++i) {
            BodyPart* part = parts[i];
            if (!part->model || !part->model->meshPointer())
                continue;
            XMesh* mesh = part->model->meshPointer();
            MeshVertex* vertices = nullptr;
            if (mesh->lockVertexBuffer(0, vertices) != 0)
                continue;
            for (int v = 0; v < part->model->vertexCount(); ++v)
                visit(vector3TransformCoord(Vector3(vertices[v].x, vertices[v].y, vertices[v].z), part->drawMatrix));
            mesh->unlockVertexBuffer();
        }
    };
    eachVertex([&](const Vector3& p) {
        low = vector3Minimize(low, p);
        high = vector3Maximize(high, p);
    });
    const Vector3 centre = (low + high) * 0.5f;
    // Measured to the farthest vertex and not taken from the box: a flat disc of radius 1 gives 1,
    // where half the box's diagonal would give 1.41.
    float radius = 0;
    eachVertex([&](const Vector3& p) { radius = std::max(radius, vector3Length(p - centre)); });
    if (BodyPart* main = parts[0]) {
        main->shadowSize = radius;
        main->shadowCentre = centre;
        main->shadowOffset = centre - translationOf(main->drawMatrix);
    }
}

float FlyingModel::lowestPoint()
{
    // A caller must expect this huge value, and not 0, from a model without parts.
    if (numParts == 0)
        return NO_POINT;
    float lowest = NO_POINT;
    for (int i = 0; i < numParts; ++i) {
        BodyPart* part = parts[i];
        // A part without a mesh counts with its origin, so a model of such
        // parts is not placed a million metres below its start.
        const Vector3 point{0, part->model ? part->model->boxMinimum().y : 0.0f, 0};
        // One point stands for each part, the lowest y of its box at x and z of 0; the corners of
        // the box are not visited.
        lowest = std::min(lowest, vector3TransformCoord(point, part->drawMatrix).y);
    }
    return lowest;
}

} // namespace vx
