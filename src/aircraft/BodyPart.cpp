/*
 * Ties a part of a flying model, or a loose object in a scene, to a rigid body in the physics
 * engine. Parts form a tree through parentIndex, and the walk to the root decides whether a part
 * still belongs to the model's main part and so whether disconnected inputs still work. Reading a
 * model block fills the fields first, then places and turns the body, then gives it a mass, and
 * the writer must put out the same fields in the same order. Many settings have a stored default
 * beside them, which storeDefaults and restoreDefaults copy back and forth.
 */
#include "aircraft/BodyPart.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "aircraft/EngineSound.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/OdeVectors.h"
#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/PhysicsWorld.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Names in content files are words of at most 255 characters; a part keeps 63.
std::string partWord(const std::string& word) { return word.substr(0, BodyPart::NAME_LENGTH); }

void readVector(std::istream& in, Vector3& v) { in >> v.x >> v.y >> v.z; }

// Ends with a space so that another value can follow on the same line.
void writeVector(std::ostream& out, const Vector3& v) { out << v.x << ' ' << v.y << ' ' << v.z << ' '; }

// The label is skipped without being checked. A failed read gives false, so the caller has to test
// the stream afterwards.
bool readFlag(std::istream& in)
{
    std::string label;
    int value = 0;
    in >> label >> value;
    return value != 0;
}

} // namespace

// The physics world must exist before a part is made. The body points back to its part and starts
// disabled, so the engine does not move it until something enables it.
BodyPart::BodyPart()
{
    objectType = BODY;
    isDynamic = 1;
    isCollidable = 1;
    twoSided = 0;
    specular = 1;
    savedInScene = 0;
    bodyId = dBodyCreate(physicsWorld);
    dBodySetData(bodyId, this);
    dBodyDisable(bodyId);
}

BodyPart::~BodyPart()
{
    if (ownsMesh())
        delete model;
    model = nullptr;
    stopSound();
    deleteSound();
}

// ---------------------------------------------------------------------------
// World object behaviour

void BodyPart::stepObject(float dt)
{
    // A part with an owner is left alone here, so that it is not stepped by both the scene and its
    // aircraft.
    if (!owner)
        stepPart(dt);
}

void BodyPart::animateObject(float) { shadowCentre = vector3TransformCoord(shadowOffset, worldMatrix); }

// Clearing loadedOwnMesh marks the new mesh as not loaded by this part. The old mesh is deleted
// only if the part owns it and it is not the one being set again. The collision model is always
// rebuilt, and a null mesh leaves the part with none.
void BodyPart::setModel(Mesh* mesh)
{
    if (ownsMesh() && model != mesh)
        delete model;
    model = nullptr;
    loadedOwnMesh = false;
    delete collisionModel;
    collisionModel = nullptr;
    WorldObject::setModel(mesh);
    if (mesh)
        collisionModel = new CollisionModel(*mesh);
}

// ---------------------------------------------------------------------------
// Hierarchy

SceneAircraft* BodyPart::owningAircraft() { return owner; }

void BodyPart::linkParent()
{
    // A part that names itself as parent gets none, which makes it a root instead of a loop.
    if (parentIndex != partIndex && owner)
        parent = owner->getPart(parentIndex);
}

// Climbs until it meets a part that is independent, has no parent or is detached. If part 5 hangs
// on 3, 3 hangs on 0 and 3 is detached, the root of 5 is 3. Callers compare the result with part 0
// to see whether a part is still on the model.
BodyPart* BodyPart::rootPart()
{
    BodyPart* part = this;
    if (part->detached)
        return part;
    // Parents are always read before their children, so the walk ends; the
    // bound only guards against a chain built by hand.
    for (int steps = 0; steps < FlyingModel::MAX_PARTS; ++steps) {
        if (part->independent || !part->parent)
            return part;
        if (part->parent->detached)
            return part->parent;
        part = part->parent;
    }
    return part;
}

dBodyID BodyPart::rootBodyId() { return rootPart()->bodyId; }

void BodyPart::computeMainPartOffset()
{
    if (!owner)
        return;
    // Measured from the main part's centre of mass, so it must be computed again when that centre
    // or this part's offset changes.
    if (BodyPart* main = owner->getPart(0))
        mainPartOffset = offset - main->centreOfMass;
}

// ---------------------------------------------------------------------------
// Body access

Vector3 BodyPart::getBodyLinearVelocity() const { return odeVector(dBodyGetLinearVel(bodyId)); }

Vector3 BodyPart::getBodyAngularVelocity() const { return odeVector(dBodyGetAngularVel(bodyId)); }

Vector3 BodyPart::getBodyPosition() { return odeVector(dBodyGetPosition(bodyId)); }

void BodyPart::setBodyLinearVelocity(const Vector3& v) { dBodySetLinearVel(bodyId, v.x, v.y, v.z); }

void BodyPart::setBodyAngularVelocity(const Vector3& w) { dBodySetAngularVel(bodyId, w.x, w.y, w.z); }

// Takes the part's origin and puts the body at its centre of mass, which is where the engine
// expects a body's position to be. getBodyPosition returns that shifted point, so passing its
// result back in here moves the body by centreOfMass.
void BodyPart::setBodyPosition(const Vector3& p)
{
    const Vector3 at = p + centreOfMass;
    dBodySetPosition(bodyId, at.x, at.y, at.z);
    worldMatrix.m[3][0] = at.x;
    worldMatrix.m[3][1] = at.y;
    worldMatrix.m[3][2] = at.z;
    drawMatrix = worldMatrix;
}

void BodyPart::setBodyRotation(const Matrix& m)
{
    // The engine's rotation is row-major for column vectors: the transpose of ours.
    dMatrix3 r = {};
    // The engine's rows are four numbers wide with the last unused, hence the factor 4. Our
    // m[0][1] lands in r[4].
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            r[row * 4 + column] = m.m[column][row];
    }
    dBodySetRotation(bodyId, r);
}

void BodyPart::getBodyRotationMatrix(Matrix& m) const
{
    const dReal* r = dBodyGetRotation(bodyId);
    m = Matrix::identity();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = static_cast<float>(r[column * 4 + row]);
    }
}

// The fields take the new values even when the call returns false, so they can differ from what
// the body has until readBackMass is called. The checks are written as negated comparisons so that
// a NaN is refused as well.
bool BodyPart::setMassAndInertia(float newMass, const Vector3& newInertia)
{
    mass = newMass;
    inertia = newInertia;
    // The physics engine aborts the process on a mass it cannot use.
    if (!(newMass > 0) || !std::isfinite(newMass) || !finite(newInertia) || !(newInertia.x > 0)
        || !(newInertia.y > 0) || !(newInertia.z > 0))
        return false;
    dMass m;
    dMassSetZero(&m);
    // The centre of mass is given as zero because the engine requires it at the body's origin;
    // setBodyPosition supplies the real shift.
    dMassSetParameters(&m, newMass, 0, 0, 0, newInertia.x, newInertia.y, newInertia.z, 0, 0, 0);
    if (!dMassCheck(&m))
        return false;
    dBodySetMass(bodyId, &m);
    return true;
}

void BodyPart::readBackMass()
{
    dMass m;
    dBodyGetMass(bodyId, &m);
    mass = static_cast<float>(m.mass);
    // The inertia matrix also has rows of four, which puts its diagonal at 0, 5 and 10.
    inertia = {static_cast<float>(m.I[0]), static_cast<float>(m.I[5]), static_cast<float>(m.I[10])};
}

// Weighs the part as a solid box around its mesh. Each side has a minimum, so a flat mesh still
// gets a volume. On false the body keeps the mass it had, and on true the mass and inertia fields
// stay as they were until readBackMass.
bool BodyPart::setBoxMassFromMesh()
{
    if (!model)
        return false;
    const Vector3 extent = model->boxMaximum() - model->boxMinimum();
    const auto side = [](float e) { return static_cast<dReal>(std::max(e, MIN_BOX_EXTENT)); };
    if (!finite(extent))
        return false;
    dMass m;
    dMassSetZero(&m);
    dMassSetBox(&m, BOX_DENSITY, side(extent.x), side(extent.y), side(extent.z));
    // Kept within what the float fields that read it back can hold.
    if (!(m.mass < 3.0e38) || !dMassCheck(&m))
        return false;
    dBodySetMass(bodyId, &m);
    return true;
}

// ---------------------------------------------------------------------------
// Orientation and inputs

void BodyPart::setOrientation(float dihedral, float incidence, float sweepAngle)
{
    di = dihedral;
    inc = incidence;
    sweep = sweepAngle;
    // With row vectors the leftmost matrix acts first: sweep about Y, then dihedral about Z, then
    // incidence about X. The axes below are taken from this matrix and must follow it.
    localOrientation =
        matrixMultiply(matrixMultiply(matrixRotationY(sweep), matrixRotationZ(di)), matrixRotationX(inc));
    upAxis = vector3TransformNormal(Vector3(0, 1, 0), localOrientation);
    forwardAxis = vector3TransformNormal(Vector3(0, 0, 1), localOrientation);
    sideAxis = vector3Cross(upAxis, forwardAxis);
    // For a pure rotation the transpose is the inverse, so it serves when the general inversion
    // fails.
    if (!matrixInverse(inverseOrientation, localOrientation))
        inverseOrientation = matrixTranspose(localOrientation);
}

// Returns 0 for an index out of range or a part without an owner. A disconnected input goes on
// working until the part's root is no longer the main part. A multiplier of -1 reverses the
// servo's position.
float BodyPart::inputValue(int index)
{
    if (index < 0 || index >= MAX_INPUTS || !owner)
        return 0.0f;
    if (inputDisconnected[index] && rootPart() != owner->getPart(0))
        return 0.0f;
    return static_cast<float>(inputMultiplier[index]) * owner->servoMixer.position(inputChannel[index]);
}

// Marks each input in use that listens to this channel; inputValue decides when the mark takes
// effect.
void BodyPart::disconnectInputChannel(int channel)
{
    for (int i = 0; i < inputCount; ++i) {
        if (inputChannel[i] == channel)
            inputDisconnected[i] = 1;
    }
}

// ---------------------------------------------------------------------------
// Model file block

int BodyPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    return readBodyBlock(in, renderer, owningModel);
}

// Starts at the part's name, so the "myType" label and number that writeBodyBlock puts first must
// already have been read. Labels are skipped unchecked, which makes the order of the fields what
// counts. On an error the part keeps whatever was filled in so far.
int BodyPart::readBodyBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    std::string word, label;
    in >> word >> parentIndex >> category >> role >> label;
    if (!in)
        return MODEL_FILE_ERROR;
    partName = partWord(word);
    soundName = partWord(label);
    // Set before the sound is loaded and before the main part test, since both use it.
    owner = owningModel;
    loadSound(owner ? owner->soundDevice : nullptr);

    std::unique_ptr<Mesh> mesh;
    // A mesh that cannot be loaded is no error: the part goes on without one and is weighed
    // differently below.
    if (loadMeshFile(mesh, renderer, partName + ".x") == 0 && mesh) {
        model = mesh.release();
        loadedOwnMesh = true;
        loadCollisionShape(collisionModel, (partName + ".x").c_str(), model);
        boundRadius = model->boundingRadius();
        boundRadiusSq = boundRadius * boundRadius;
    }

    // The order has to match the list in writeBodyBlock entry for entry, or values land in the
    // wrong fields without an error.
    float* const values[] = {&inc,  &di,       &sweep,       &density,     &densityDist, &dinc,      &ddi,
                             &ddensity, &ddensityDist, &area,  &linDamp,     &angDamp,     &maxForce,  &maxTorque,
                             &darea,    &dlinDamp,     &dangDamp, &dmaxForce, &dmaxTorque, &liftCo,    &dragCo,
                             &defLiftCo, &defDragCo,   &maxDragCo, &defMaxDragCo};
    for (float* value : values)
        in >> label >> *value;
    in >> label >> material;
    for (float* value : {&engEffect, &defEngEffect, &surfaceVolume, &floatVal, &reflectivity})
        in >> label >> *value;

    const bool alpha = readFlag(in);
    alphaBlend = twoSided = alphaTest = alpha ? 1 : 0;
    hide = readFlag(in) ? 1 : 0;
    independent = readFlag(in) ? 1 : 0;
    distanceCull = readFlag(in) ? 1 : 0;

    in >> label;
    readVector(in, offset);
    readVector(in, centreOfMass);
    readVector(in, defaultCentreOfMass);
    in >> label >> mass >> defaultMass;
    readVector(in, inertia);
    readVector(in, defaultInertia);
    if (!in)
        return MODEL_FILE_ERROR;
    // Holds while the owner has no part 0 yet, so it relies on a part being read before it is
    // added to the model.
    const bool isMainPart = !owner || !owner->getPart(0);
    // The file's mass only counts for the main part; a later part's is
    // replaced below, so only the main part must carry one the engine takes.
    if (!setMassAndInertia(mass, inertia) && isMainPart)
        return MODEL_FILE_ERROR;

    int flag = 0, count = 0;
    in >> flag >> label >> count;
    if (!in || count < 0)
        return MODEL_FILE_ERROR;
    noAero = flag != 0;
    // The part keeps four inputs; further pairs are read and dropped.
    inputCount = std::min(count, MAX_INPUTS);
    // Testing the stream as well ends the loop at the first failed read, however large the count.
    // With a count of 6, four pairs are kept and two discarded, which leaves the stream in place
    // for the mirror fields.
    for (int i = 0; i < count && in; ++i) {
        int channel = 0, multiplier = 0;
        in >> channel >> multiplier;
        if (i < MAX_INPUTS) {
            inputChannel[i] = channel;
            inputMultiplier[i] = multiplier;
        }
    }
    if (!in)
        return MODEL_FILE_ERROR;

    // Has to come first, because it builds the localOrientation passed to the body below.
    setOrientation(di, inc, sweep);
    setBodyPosition(mainPartOffset);
    setBodyRotation(localOrientation);
    // A part without a mesh has no box to weigh: it keeps the file's mass
    // when that is one the engine takes.
    if (!isMainPart && !setBoxMassFromMesh() && !setMassAndInertia(mass, inertia))
        return MODEL_FILE_ERROR;
    // Cleared whatever the file said; rootPart would otherwise stop at this part and never reach
    // the main one.
    independent = 0;
    // The fields now hold what the body has, so for a later part with a mesh the box's mass
    // replaces the file's.
    readBackMass();

    in >> mirrorIndex >> mirrorSpare;
    return in ? 0 : MODEL_FILE_ERROR;
}

int BodyPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    return 0;
}

void BodyPart::writeBodyBlock(std::ostream& out, bool withMesh)
{
    // Names go out bare and are read back as single words, so they must be neither empty nor
    // contain spaces, or the fields after them shift.
    out << "myType " << partType << ' ' << partName << ' ' << parentIndex << ' ' << category << ' ' << role << ' '
        << soundName << ' ' << '\n';
    if (withMesh && model)
        model->saveMeshFile(partName + ".x");
    const std::pair<const char*, float> values[] = {
        {"inc", inc},           {"di", di},           {"sweep", sweep},         {"density", density},
        {"densityDist", densityDist}, {"dinc", dinc}, {"ddi", ddi},             {"ddensity", ddensity},
        {"ddensityDist", ddensityDist}, {"area", area}, {"linDamp", linDamp},   {"angDamp", angDamp},
        {"maxForce", maxForce}, {"maxTorque", maxTorque}, {"darea", darea},     {"dlinDamp", dlinDamp},
        {"dangDamp", dangDamp}, {"dmaxForce", dmaxForce}, {"dmaxTorque", dmaxTorque}, {"liftCo", liftCo},
        {"dragCo", dragCo},     {"defLiftCo", defLiftCo}, {"defDragCo", defDragCo}, {"maxDragCo", maxDragCo},
        {"defMaxDragCo", defMaxDragCo}};
    for (const auto& [name, value] : values)
        out << name << ' ' << value << ' ';
    out << "material " << material << ' ';
    const std::pair<const char*, float> more[] = {{"engEffect", engEffect},
                                                  {"defEngEffect", defEngEffect},
                                                  {"surfaceVolume", surfaceVolume},
                                                  {"floatVal", floatVal},
                                                  {"reflectivity", reflectivity}};
    for (const auto& [name, value] : more)
        out << name << ' ' << value << ' ';
    out << '\n';
    // Written as numbers, which is what readFlag expects after each label. The reader sets
    // twoSided and alphaTest from the alpha value too, so only that one is stored.
    out << "alpha " << int(alphaBlend) << ' ' << "hide " << int(hide) << ' ' << "useColl " << int(independent) << ' '
        << "distanceCull " << int(distanceCull) << ' ' << '\n';
    out << "offset ";
    writeVector(out, offset);
    out << '\n';
    writeVector(out, centreOfMass);
    out << '\n';
    writeVector(out, defaultCentreOfMass);
    out << '\n';
    out << "mass " << mass << ' ' << defaultMass << ' ' << '\n';
    writeVector(out, inertia);
    out << '\n';
    writeVector(out, defaultInertia);
    out << '\n';
    out << int(noAero) << ' ' << '\n';
    // The count goes first because the reader uses it to know how many pairs follow.
    out << "inputs " << inputCount << ' ';
    for (int i = 0; i < inputCount; ++i)
        out << inputChannel[i] << ' ' << inputMultiplier[i] << ' ';
    out << '\n';
    out << mirrorIndex << ' ' << mirrorSpare << ' ' << '\n';
}

void BodyPart::storeDefaults()
{
    ddi = di;
    dinc = inc;
    // The model block has no field for this default, so it is known only after storeDefaults has
    // run.
    storedSweep = sweep;
    darea = area;
    ddensity = density;
    ddensityDist = densityDist;
    dlinDamp = linDamp;
    dangDamp = angDamp;
    dmaxForce = maxForce;
    dmaxTorque = maxTorque;
    defDragCo = dragCo;
    defMaxDragCo = maxDragCo;
    defLiftCo = liftCo;
    defaultMass = mass;
    defaultInertia = inertia;
    defaultCentreOfMass = centreOfMass;
    defEngEffect = engEffect;
}

// Restores the fields only. The orientation matrices and the physics body keep their old state
// until setOrientation and setMassAndInertia are called with the restored values.
void BodyPart::restoreDefaults()
{
    di = ddi;
    inc = dinc;
    sweep = storedSweep;
    area = darea;
    density = ddensity;
    densityDist = ddensityDist;
    linDamp = dlinDamp;
    angDamp = dangDamp;
    maxForce = dmaxForce;
    maxTorque = dmaxTorque;
    dragCo = defDragCo;
    maxDragCo = defMaxDragCo;
    liftCo = defLiftCo;
    mass = defaultMass;
    inertia = defaultInertia;
    centreOfMass = defaultCentreOfMass;
    engEffect = defEngEffect;
}

// ---------------------------------------------------------------------------
// Scene block of a BODY object

bool BodyPart::readSceneBlock(std::istream& in, SceneBase* owningScene)
{
    savedInScene = 1;
    if (!WorldObject::readSceneBlock(in, owningScene))
        return false;
    std::string label;
    // Read into locals first, so a block cut short leaves the part's own mass, inertia and
    // material as they were.
    float fileMass = 0;
    Vector3 fileInertia;
    int fileMaterial = 0;
    in >> label >> fileMass >> label >> fileInertia.x >> fileInertia.y >> fileInertia.z >> label >> fileMaterial;
    if (!in)
        return false;
    mass = fileMass;
    inertia = fileInertia;
    material = fileMaterial;
    setBodyPosition(position);
    Matrix rotation = worldMatrix;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    setBodyRotation(rotation);
    // Makes the object its own root, so rootPart returns it at once.
    independent = 1;
    floatVal = 0.3f;
    // Weighed by its mesh box whatever the block says; without a mesh the
    // body keeps the engine's default mass.
    setBoxMassFromMesh();
    material = 2;
    return true;
}

void BodyPart::writeSceneBlock(std::ostream& out)
{
    WorldObject::writeSceneBlock(out);
    // Each group is a label and its values, in the order readSceneBlock takes them.
    out << "MASS " << mass << " \t";
    out << "MOI " << inertia.x << ' ' << inertia.y << ' ' << inertia.z << " \t";
    out << "MAT " << material << " \t";
}

// ---------------------------------------------------------------------------
// Mirrored copy

void BodyPart::copyMirroredTo(BodyPart* other)
{
    // Reflects across the plane x = 0: the sideways offset, dihedral and sweep change sign while
    // incidence stays. An offset of (-2, 0, 1) becomes (2, 0, 1).
    other->offset = {-offset.x, offset.y, offset.z};
    other->setOrientation(-di, inc, -sweep);
    // Needs the new offset, and does nothing while the other part has no owner, so a fresh copy
    // needs this call again once it has joined a model.
    other->computeMainPartOffset();
    other->area = area;
    other->noAero = noAero;
    other->dragCo = dragCo;
    other->liftCo = liftCo;
    other->maxDragCo = maxDragCo;
    other->hide = hide;
    other->category = category;
    other->linDamp = linDamp;
    other->angDamp = angDamp;
    other->mass = mass;
    other->inertia = inertia;
    other->inputCount = inputCount;
    other->role = role;
    other->surfaceVolume = surfaceVolume;
    other->maxForce = maxForce;
    other->maxTorque = maxTorque;
    for (int i = 0; i < inputCount && i < MAX_INPUTS; ++i)
        other->inputChannel[i] = inputChannel[i];
    other->floatVal = floatVal;
    other->material = material;
    other->engEffect = engEffect;
    // Links the two parts to each other, which changes this part as well. The other's partIndex
    // must be set by now for the link back to point at it.
    const int otherIndex = other->partIndex;
    other->mirrorIndex = partIndex;
    mirrorIndex = otherIndex;
}

BodyPart* BodyPart::cloneMirrored()
{
    auto* copy = new BodyPart();
    copyMirroredTo(copy);
    // Hangs the copy on the same parent by index only; linkParent turns that into a pointer once
    // the copy has an owner.
    copy->parentIndex = parentIndex;
    return copy;
}

} // namespace vx
