/*
 * Supplies do-nothing defaults for the aircraft hooks and holds one pending warning, whose level
 * only rises until it is taken; taking clears the level but leaves a crashed state set.
 */
#include "aircraft/ModelBase.h"

#include "host/clock/Clock.h"

namespace vx {

ModelBase::ModelBase() = default;

ModelBase::~ModelBase() = default;

dBodyID ModelBase::mainBodyId() { return nullptr; }
void ModelBase::detachPart(int) {}
BodyPart* ModelBase::getPart(int) { return nullptr; }
Joint* ModelBase::getJoint(int) { return nullptr; }
void ModelBase::enableBodies() {}
void ModelBase::disableBodies() {}
bool ModelBase::isGearMoving() { return gearMoving; }

void ModelBase::raiseWarning(std::int32_t level)
{
    // An equal level is dropped too, so repeating a warning does not refresh its time.
    if (level <= warning.level)
        return;
    warning.level = level;
    warning.time = clockMillis();
    if (level >= WARN_DESTROYED)
        state = MODEL_CRASHED;
}

WarningRecord ModelBase::takeWarning()
{
    const WarningRecord taken = warning;
    warning.level = WARN_NONE;
    warning.time = clockMillis();
    return taken;
}

} // namespace vx
