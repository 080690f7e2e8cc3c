#pragma once
// One rigid part of a flying model and the base of every part class: a world
// object of the scene with its own mesh, collision model and physics body.
// Without an owning model it is the BODY scene object, a loose physical
// object. Part coordinates: x to the right (span), y up, z forward; the
// physics body sits at the part's position plus its centre-of-mass offset.
// Body, material, float value, water depth, the detached and independent
// flags, parent index and air-relative velocity live in PhysicsBody, the
// scene's view of the part.

#include <cstdint>
#include <iosfwd>
#include <string>

#include <ode/ode.h>

#include "aircraft/RandomWalk.h"
#include "host/math/Matrix.h"
#include "host/math/Vector.h"
#include "world/PhysicsBody.h"

namespace vx {

class EngineSound;
class FlyingModel;
class Renderer;
class SoundDevice;

class BodyPart : public PhysicsBody {
public:
    static constexpr int MAX_INPUTS = 4;
    static constexpr int MAX_FEEDBACK = 12;
    static constexpr int NAME_LENGTH = 63;
    // The density of the box that gives every part but the first its mass.
    static constexpr float BOX_DENSITY = 5.0f;
    // A flat mesh still weighs something: no side of the mass box is thinner.
    static constexpr float MIN_BOX_EXTENT = 0.01f;

    // The body is made disabled in the scene's physics world, which must exist.
    BodyPart();
    ~BodyPart() override;

    // --- WorldObject behaviour
    void stepObject(float dt) override;
    void animateObject(float dt) override;
    bool canCollideWith(WorldObject* other) override;
    void onCollision(const Vector3* positions, const Vector3* normals, const float* depths, int count,
                     WorldObject* other) override;
    void setModel(Mesh* mesh) override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // --- Drawing (BodyPartDrawing.cpp)
    void drawModel(Renderer* renderer) override;
    void drawReceivedShadows(Renderer* renderer) override;
    void cullByDistance(const Vector3& eye) override;
    // The chrome-like environment reflection over the mesh.
    void drawReflectionPass(Renderer* renderer);
    // The light map looked up by the camera-space normals.
    void drawLightMapPass(Renderer* renderer);
    // Part 0's shadow is the silhouette of every attached part of its aircraft.
    void renderShadowTexture(Renderer* renderer) override;
    float shadowViewScale() const override { return 2.2f; }

    // --- Part operations
    virtual BodyPart* cloneMirrored();
    virtual void copyMirroredTo(BodyPart* other);
    virtual void pauseSound();
    virtual void startSound();
    void stopSound() override;
    virtual void loadSound(SoundDevice* device);
    virtual void updateSound3D();
    void setSoundVolume(int volume) override;
    virtual void resetMotion();
    virtual void checkJointStress();
    virtual void aeroCoefficients(float& lift, float& drag, float& moment);
    virtual void stepPart(float dt);
    void updateWorldMatrix() override;
    // 0, or 99999 when the block ran out, held a malformed value or an index
    // out of range, or gives the body no valid mass (the values read up to
    // then are kept).
    virtual int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel);
    virtual int writePartBlock(std::ostream& out, bool withMesh);
    virtual void storeDefaults();
    virtual void restoreDefaults();
    void applyContactDrag(float depth, const Vector3& position, int count) override;

    // --- Hierarchy
    void linkParent();
    BodyPart* rootPart();
    dBodyID rootBodyId() override;
    SceneAircraft* owningAircraft() override;
    void computeMainPartOffset();

    // --- Body access
    Vector3 getBodyLinearVelocity() const;
    Vector3 getBodyAngularVelocity() const;
    Vector3 getBodyPosition() override;
    void setBodyLinearVelocity(const Vector3& v);
    void setBodyAngularVelocity(const Vector3& w);
    void setBodyPosition(const Vector3& p);
    void setBodyRotation(const Matrix& m);
    void getBodyRotationMatrix(Matrix& m) const;
    // False (nothing handed to the physics engine) for a mass the engine
    // cannot take: not positive, not finite, or an inertia that is not.
    bool setMassAndInertia(float newMass, const Vector3& newInertia);
    void readBackMass();
    // The box of BOX_DENSITY around the mesh's bounds; false without a mesh.
    bool setBoxMassFromMesh();

    void setOrientation(float dihedral, float incidence, float sweepAngle);
    float inputValue(int index);
    void disconnectInputChannel(int channel);

    // --- Motion and surface aerodynamics
    void updateVelocities();
    void applySurfaceAero();
    void applyFreeDamping(float dt);
    float dynamicPressure(float rho, float speed) const;
    void computeAngleOfAttack(const Vector3& direction, const Vector3& axisA, const Vector3& axisB,
                              const Vector3& axisC);
    void addLocalForceAtLocalPos(const Vector3& force, const Vector3& point);
    static void addCrossProduct(Vector3& sum, const Vector3& a, const Vector3& b);
    void updateCollisionShape() override;

    // --- Stress
    void addJointFeedback(dJointID joint, int side) override;

    std::string partName = "body";
    std::string soundName = "noSound";
    BodyPart* parent = nullptr;
    Matrix localOrientation = Matrix::identity();
    Matrix inverseOrientation = Matrix::identity();
    Matrix drawMatrix = Matrix::identity();
    float di = 0, inc = 0, sweep = 0;
    float ddi = 0, dinc = 0, storedSweep = 0;
    float area = 1.0f, darea = 1.0f;
    float density = 20.0f, ddensity = 20.0f;
    float densityDist = 0.1f, ddensityDist = 0.1f;
    float mass = 1.0f, defaultMass = 1.0f;
    float linDamp = 0.5f, dlinDamp = 0.5f;
    float angDamp = 0.5f, dangDamp = 0.5f;
    float maxForce = 4000.0f, maxTorque = 4000.0f;
    float dmaxForce = 4000.0f, dmaxTorque = 4000.0f;
    float dragCo = 0.198f, defDragCo = 0.198f;
    float maxDragCo = 1.0f, defMaxDragCo = 1.0f;
    float liftCo = 2.0f, defLiftCo = 2.0f;
    float airDensity = 1.225f;
    float angleOfAttack = 0;
    float engEffect = 0.1f, defEngEffect = 0.1f;
    float reflectivity = 0.35f;
    Vector3 upAxis{0, 1, 0};
    Vector3 forwardAxis{0, 0, 1};
    Vector3 sideAxis{1, 0, 0};
    Vector3 localAngularVelocity;
    Vector3 leverVelocity;
    std::uint8_t hide = 0;
    Vector3 offset;
    Vector3 mainPartOffset;
    Vector3 centreOfMass;
    Vector3 defaultCentreOfMass;
    Vector3 inertia{0.1f, 0.1f, 0.1f};
    Vector3 defaultInertia{0.1f, 0.1f, 0.1f};
    Vector3 forceSum;
    Vector3 torqueSum;
    Vector3 propWash;
    Vector3 windVector;
    FlyingModel* owner = nullptr;
    RandomWalk turbulence{30, 60};
    int partIndex = 0;
    int partType = 1;
    int category = 1;
    int role = 0;
    int inputChannel[MAX_INPUTS] = {};
    int inputCount = 0;
    int inputMultiplier[MAX_INPUTS] = {1, 1, 1, 1};
    int mirrorIndex = 0;
    int mirrorSpare = 0;
    std::uint8_t inputDisconnected[MAX_INPUTS] = {};
    std::uint8_t distanceCull = 0;
    std::uint8_t noAero = 0;
    std::uint8_t soundPlaying = 0;
    std::uint8_t soundPaused = 0;
    int feedbackCount = 0;
    int feedbackSides[MAX_FEEDBACK] = {};
    dJointFeedback feedbackRecords[MAX_FEEDBACK] = {};
    EngineSound* partSound = nullptr;
    int soundLoadResult = 0;
    int soundMinFrequency = 10000;
    int soundMaxFrequency = 25000;
    float surfaceVolume = 0;
    float soundPitch = 1000.0f;

protected:
    // The common part of readPartBlock for the derived classes' own readers.
    int readBodyBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel);
    void writeBodyBlock(std::ostream& out, bool withMesh);
    void deleteSound();
    // A model part owns its mesh, as does a part that loaded its mesh itself;
    // a BODY object's mesh belongs to the scene's cache.
    bool ownsMesh() const { return owner || loadedOwnMesh; }

    bool loadedOwnMesh = false;
};

} // namespace vx
