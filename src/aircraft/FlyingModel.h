#pragma once
// One aircraft or helicopter built from its model file ".zqm": up to 50 parts
// (part 0 is the main body), the joints that hold them together, the servo
// mixer, the current warning and the crash state. Stepped by the scene once
// per physics step.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "aircraft/ModelBase.h"

namespace vx {

class EnginePart;
class Joint;
class Renderer;
class Scene;
class SoundDevice;

inline constexpr const char* MODEL_FILE_MAGIC = "Copyright_2004_Hollowbright_Physics_File_v4";

class FlyingModel : public ModelBase {
public:
    static constexpr int MAX_PARTS = 50;
    static constexpr int MAX_ENGINES = 10;
    static constexpr int FAILURE_INTERVAL = 100;

    FlyingModel();
    // Deletes the joints, and the parts while no scene owns them.
    ~FlyingModel() override;

    // 0; 99999 when the file is missing or malformed or has no part; -1 when
    // the model folder cannot be entered. The current directory is the
    // models folder and is the same afterwards.
    int loadModelFile(const std::string& name, Renderer* renderer, SoundDevice* device);
    // 0, or the first non-zero result of a part or joint reader, or 99999.
    int parseModelFile(std::istream& in, Renderer* renderer);

    // --- ModelBase
    dBodyID mainBodyId() override;
    void detachPart(int index) override;
    BodyPart* getPart(int index) override;
    Joint* getJoint(int index) override;
    void enableBodies() override;
    void disableBodies() override;

    // --- SceneAircraft
    void stepModel(float dt, float windX, float windY, float windZ, float airDensity) override;
    void checkPartStresses() override;
    void stepJoints(float dt, bool live) override;
    void updateWorldMatrices() override;
    void updateCollisionShapes() override;
    void updateSounds() override;
    Vector3 getModelPosition() override;
    int partCount() override { return numParts; }
    bool isWaterStart() override { return waterStart; }
    int getStartCategory() override { return startCategory; }
    void resetModel() override;
    void placeAt(const Vector3& position) override;
    void setModelOrientation(const Matrix& orientation) override;
    void setModelVelocity(const Vector3& velocity) override;
    void setModelAngularVelocity(const Vector3& velocity) override;
    void startEngines() override;
    float lowestPoint() override;

    Vector3 getModelVelocity();
    void computeModelBounds();
    // Takes the part (deleted when refused); 0 or 99999.
    int addPart(std::unique_ptr<BodyPart> part);
    int addJoint(std::unique_ptr<Joint> joint);
    void registerChildJoint(int index);
    std::vector<int> collectSubtree(int index);
    void setSubtreeHidden(int index, bool hidden);
    // The scene owns the parts from here on.
    void addToScene(Scene* scene);
    void startOrStopEngines();
    // One bullet from the nose (Bullet.cpp); nothing once a part broke off,
    // outside a scene, or before the scene has its bullet mesh.
    void fireBullet();
    void flipKillSwitches();
    float engineRpmPercent(int index);
    float rotorRpmPercent(int index);
    void refillTanks();
    void dampHelicopterYaw();
    void injectRandomFailures();
    // Failure settings are percentages; values outside 0..100 are held at the nearer end.
    void setFailureSettings(std::int32_t servo, std::int32_t airframe, std::int32_t engine, std::int32_t gear);

    std::array<BodyPart*, MAX_PARTS> parts{};
    std::int32_t numParts = 0;
    std::array<EnginePart*, MAX_ENGINES> engines{};
    std::int32_t engineCount = 0;
    std::int32_t failureCounter = 0;
    std::int32_t servoFailure = 0;
    std::int32_t airframeFailure = 0;
    std::int32_t engineFailure = 0;
    std::int32_t gearFailure = 0;
    std::array<Joint*, MAX_PARTS> joints{};
    // Per part: the joints whose parent it is, in file order.
    std::array<std::vector<Joint*>, MAX_PARTS> childJoints;
    float yawDamping = 0.00001f;
    float reservedHeaderFloat = 0.00001f;
    float reservedPairs[16] = {};
    bool indestructible = false;
    bool waterStart = false;
    bool partsDetached = false;

private:
    void deleteParts();
    // File indices that only make sense once every part is known.
    bool partIndicesValid();

    bool partsOwnedByScene = false;
    // The last parse met a truncated or malformed file: it is refused whole.
    bool malformed = false;
};

} // namespace vx
