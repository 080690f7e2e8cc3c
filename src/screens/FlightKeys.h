#pragma once
// The rules behind the flight's key actions that do not need a screen: the
// view's field of view and zoom limits, the simulation speed steps, when a
// restart is due and the heading a saved start keeps.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

inline constexpr float DEFAULT_FIELD_OF_VIEW = 0.7853982f; // pi / 4
inline constexpr int MIN_FOV_SETTING = 20;
inline constexpr int MAX_FOV_SETTING = 150;
inline constexpr float MIN_ZOOM_METRES = 5.0f;
inline constexpr float MAX_ZOOM_METRES = 100.0f;
inline constexpr int MIN_SPEED_PERCENT = 50;
inline constexpr int MAX_SPEED_PERCENT = 150;
inline constexpr int CRASH_RESTART_DELAY_MS = 5000;
inline constexpr int OUT_OF_RANGE_RESTART_DELAY_MS = 10000;

// The pilot's own view narrows as "FOV" grows (100 gives pi / 10). A stored
// value outside the zoom limits is held to them: 0 or less would give no
// projection at all.
int clampFovSetting(int fov);
float standFieldOfView(int fovSetting);
// The language text naming a view (345 to 348); views are taken modulo 4,
// a negative stored view as its positive remainder.
int cameraModeOf(int view);
int viewNameText(int cameraMode);

// Speed is kept as a whole percent so that many small steps neither drift
// nor show one percent off.
inline float speedFromPercent(int percent) { return float(percent) / 100.0f; }

// Pressed restart always restarts; otherwise only with automatic restarts on,
// after 10 s out of range or 5 s after a crash.
bool restartDue(bool restartPressed, bool autoRestarts, int outOfRangeTime, int crashTime);

// The horizontal heading a saved start keeps: the main part's forward axis
// flattened; a nose pointing straight up or down has none and faces +z.
Vector3 savedStartHeading(const Matrix& world);

} // namespace vx
