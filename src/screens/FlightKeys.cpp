/*
 * Works out view, restart and heading rules from plain arguments, keeping no state, so calls may
 * come in any order.
 */
#include "screens/FlightKeys.h"

#include <algorithm>
#include <cmath>

#include "platform/VectorHelpers.h"
#include "world/Cameras.h"

namespace vx {

int clampFovSetting(int fov) { return std::clamp(fov, MIN_FOV_SETTING, MAX_FOV_SETTING); }

float standFieldOfView(int fovSetting)
{
    return 3.14159265f / (float(clampFovSetting(fovSetting)) * 0.1f);
}

int cameraModeOf(int view)
{
    const int mode = view % CAMERA_MODE_COUNT;
    // The remainder takes the sign of the dividend, so view -1 gives -1 here and becomes 3.
    return mode < 0 ? mode + CAMERA_MODE_COUNT : mode;
}

int viewNameText(int cameraMode) { return 345 + cameraModeOf(cameraMode); }

bool restartDue(bool restartPressed, bool autoRestarts, int outOfRangeTime, int crashTime)
{
    if (restartPressed)
        return true;
    return autoRestarts && (outOfRangeTime > OUT_OF_RANGE_RESTART_DELAY_MS || crashTime > CRASH_RESTART_DELAY_MS);
}

Vector3 savedStartHeading(const Matrix& world)
{
    Vector3 heading = vector3TransformNormal(Vector3(0, 0, 1), world);
    vec3NormalizeSnap(heading);
    // Below this the flattened heading is only rounding noise.
    if (heading.x * heading.x + heading.z * heading.z < 1e-6f)
        return Vector3(0, 0, 1);
    // Not normalised again: a nose pitched 60 degrees up leaves a heading of length 0.5.
    return Vector3(heading.x, 0, heading.z);
}

} // namespace vx
