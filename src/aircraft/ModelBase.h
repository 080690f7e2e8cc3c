#pragma once
// The base of every aircraft: servo mixer, current warning and crash state,
// and the few header values the scene's start positions read.

#include <cstdint>

#include <ode/ode.h>

#include "aircraft/BodyPart.h"
#include "aircraft/ServoMixer.h"
#include "world/SceneAircraft.h"

namespace vx {

class Joint;
class SoundDevice;

// A missing or malformed model file.
inline constexpr int MODEL_FILE_ERROR = 99999;

enum ModelState : std::int32_t {
    MODEL_INTACT = 1,
    MODEL_CRASHED = 2,
};

// Only the values that change behaviour; every other kind is a plain aircraft.
enum ModelKind : std::int32_t {
    MODEL_KIND_VARIANT = 1,
    MODEL_HELICOPTER = 3,
};

enum PartType : std::int32_t {
    PART_BODY = 1,
    PART_AEROFOIL = 2,
    PART_ENGINE = 3,
    PART_ROTOR = 4,
    PART_FUEL_TANK = 5,
};

// The flight display shows level n as language text 352 + n.
enum WarningLevel : std::int32_t {
    WARN_NONE = 0,
    WARN_START_REFUSED = 1,
    WARN_FUEL_LOW = 2,
    WARN_BATTERY_LOW = 3,
    WARN_OUT_OF_FUEL = 4,
    WARN_ENGINE_FAILURE = 5,
    WARN_AIRFRAME_FAILURE = 6,
    WARN_SERVO_FAILURE = 7,
    WARN_GEAR_FAILURE = 8,
    WARN_DESTROYED = 9,
};

struct WarningRecord {
    std::int32_t level = WARN_NONE;
    // Millisecond clock at the last raise or take.
    std::uint32_t time = 0;
};

// The scene sees an aircraft through SceneAircraft; ModelBase fills in the
// defaults that belong to every aircraft.
class ModelBase : public SceneAircraft {
public:
    ModelBase();
    ~ModelBase() override;
    ModelBase(const ModelBase&) = delete;
    ModelBase& operator=(const ModelBase&) = delete;

    virtual dBodyID mainBodyId();
    virtual void detachPart(int index);
    BodyPart* getPart(int index) override;
    virtual Joint* getJoint(int index);
    virtual void enableBodies();
    virtual void disableBodies();
    virtual bool isGearMoving();

    // Keeps the highest level raised since the last take; level 9 or more crashes the model.
    void raiseWarning(std::int32_t level);
    WarningRecord takeWarning();

    SoundDevice* soundDevice = nullptr;
    ServoMixer servoMixer;
    WarningRecord warning;
    std::int32_t state = MODEL_INTACT;
    std::int32_t modelKind = 0;
    std::int32_t reservedHeaderInt = 0;
    // Which of the scene's start-position lists the model uses (1, 2 or 3).
    std::int32_t startCategory = 1;
    bool gearMoving = false;
};

} // namespace vx
