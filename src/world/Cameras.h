#pragma once
// The four cameras of every pilot and the look rules they share.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

enum CameraMode {
    CAMERA_STAND = 0,
    CAMERA_STAND_ZOOM = 1,
    CAMERA_CHASE = 2,
    CAMERA_TAIL = 3,
};

inline constexpr int CAMERA_MODE_COUNT = 4;
inline constexpr int MAX_PILOTS = 8;

struct PilotView {
    // Added to the pilot's stand; cleared when the start positions advance.
    Vector3 pilotOffset;
    Matrix viewMatrices[CAMERA_MODE_COUNT];
    Vector3 cameraAt[CAMERA_MODE_COUNT];
    Vector3 cameraEye[CAMERA_MODE_COUNT];
    Vector3 cameraDirection[CAMERA_MODE_COUNT];
    Vector3 cameraUp[CAMERA_MODE_COUNT];
    Vector3 chasePosition;
    Vector3 chaseGap;
    int cameraMode = CAMERA_TAIL;
};

// Lowers a target above the eye towards the horizontal by its elevation, at
// most 0.4 x limit radians, so a model high above the pilot stays in view.
void lowerLookElevation(const Vector3& eye, Vector3& target, float limit);
// Turns the look from eye to at up or down in its vertical plane so the view,
// fieldOfView radians high, stays within the pitches (degrees) a panorama covers.
void clampPanoramaPitch(const Vector3& eye, Vector3& at, float lowestPitch, float highestPitch, float fieldOfView);
// The stand-zoom eye on the line from the stand to the aircraft: halfway
// while the aircraft is within standZoom, then standZoom / 2 short of it.
Vector3 standZoomEye(const Vector3& stand, const Vector3& aircraft, float standZoom);
// Closes |gap| / chaseDistanceSq of the gap to `behind`, a larger share of a
// larger gap, but never more than the whole gap.
void stepChaseCamera(Vector3& chasePosition, Vector3& chaseGap, const Vector3& behind, float chaseDistanceSq);

} // namespace vx
