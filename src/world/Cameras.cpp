/*
 * Computes the eye, target, up vector and view matrix of all four cameras for each pilot with an
 * aircraft, whichever camera is in use. updateCameras first works out the pilot's stand and the
 * aircraft's axes, then each mode chooses its eye and target, partly through the helper functions.
 * The chase camera carries its position from call to call in PilotView; the other three are worked
 * out afresh.
 */
#include "world/Cameras.h"

#include "host/math/Math.h"
#include "world/PhysicsBody.h"
#include "world/Scene.h"

#include <algorithm>
#include <cmath>

namespace vx {

void lowerLookElevation(const Vector3& eye, Vector3& target, float limit)
{
    if (target.y < eye.y)
        return;
    const Vector3 d = target - eye;
    Vector3 horizontal(d.x, 0, d.z);
    float elevation;
    if (vector3LengthSq(horizontal) > 0.0f) {
        const float c = vector3Dot(vector3Normalize(d), vector3Normalize(horizontal));
        // Rounding can push the cosine past 1, where acos gives NaN.
        elevation = std::acos(std::clamp(c, -1.0f, 1.0f));
    } else {
        // Straight up has no horizontal of its own: tip it towards +z.
        if (vector3LengthSq(d) == 0.0f)
            return;
        horizontal = Vector3(0, 0, 1);
        elevation = 1.5707964f;
    }
    // The axis is level and square to the look, so the turn changes pitch alone. The min stops it
    // at the horizontal: limit PI / 10 allows about 7.2 degrees, so a target 30 degrees up drops
    // to 22.8 and one at 5 degrees to 0.
    const Vector3 axis = vector3Cross(Vector3(0, 1, 0), horizontal);
    const Matrix turn = matrixRotationAxis(axis, std::min(elevation, 0.4f * limit));
    target = eye + vector3TransformNormal(d, turn);
}

Vector3 standZoomEye(const Vector3& stand, const Vector3& aircraft, float standZoom)
{
    const Vector3 d = aircraft - stand;
    const float length = vector3Length(d);
    // Both branches give standZoom / 2 at length == standZoom, so the eye does not jump there.
    // With standZoom 20 and length 100 it sits 90 along the line.
    if (length <= standZoom)
        return stand + d / 2;
    return stand + d / length * (length - standZoom / 2);
}

void stepChaseCamera(Vector3& chasePosition, Vector3& chaseGap, const Vector3& behind, float chaseDistanceSq)
{
    chaseGap = behind - chasePosition;
    const float share = vector3Length(chaseGap) / chaseDistanceSq;
    // Written negated so that a NaN share, from 0 / 0, also snaps to behind. With chaseDistanceSq
    // 100 a gap of 20 gives share 0.2 and a move of 4, while a gap of 150 snaps.
    if (!(share < 1.0f)) {
        chasePosition = behind;
        return;
    }
    chasePosition += chaseGap * share;
}

} // namespace vx

// ---- the scene's pilots' cameras ----

namespace vx {

void Scene::updateCameras()
{
    for (int pilot = 0; pilot < pilotCount && pilot < MAX_PILOTS && pilot < flyingModelCount; ++pilot) {
        SceneAircraft* aircraft = flyingModels[pilot];
        PilotView& view = views[pilot];

        StartPosition start;
        getStartPosition(pilot, start);
        Vector3 stand = Vector3(start.x, start.y, start.z)
                        - Vector3(start.directionX, start.directionY, start.directionZ) * 10.0f + view.pilotOffset;
        const float surface = surfaceHeightAt(stand.x, stand.z);
        // Overwrites the height from the start position and offset, which until here serves only
        // as input to standardObjectTopAt.
        stand.y = std::max(surface, standardObjectTopAt(stand)) + 1.7f;

        const Vector3 m = aircraft->getModelPosition();
        PhysicsBody* main = aircraft->getPart(0);
        const Matrix world = main ? main->worldMatrix : Matrix::identity();
        const Vector3 forward = vector3TransformNormal(Vector3(0, 0, 1), world);
        const Vector3 upward = vector3TransformNormal(Vector3(0, 1, 0), world);
        const float size = main ? main->shadowSize : 0.0f;

        for (int mode = 0; mode < CAMERA_MODE_COUNT; ++mode) {
            Vector3 eye = stand, at = m, up(0, 1, 0);
            switch (mode) {
            case CAMERA_STAND:
                secondViewTarget = m;
                lowerLookElevation(stand, secondViewTarget, PI / 10);
                lowerLookElevation(stand, at, fieldOfView);
                if (photoSky)
                    clampPanoramaPitch(stand, at, photoSky->lowestPitch(), photoSky->highestPitch(), fieldOfView);
                break;
            case CAMERA_STAND_ZOOM:
                eye = standZoomEye(Vector3(stand.x, surface + 1.7f, stand.z), m, standZoom);
                break;
            case CAMERA_CHASE: {
                const Vector3 behind = m - forward * (size * std::sqrt(chaseDistanceSq) * 0.5f);
                stepChaseCamera(view.chasePosition, view.chaseGap, behind, chaseDistanceSq);
                eye = view.chasePosition;
                break;
            }
            default:
                eye = m - forward * (size * 3);
                up = upward;
                break;
            }
            // Comes before the stores so that eye, direction and matrix agree.
            keepAboveGround(eye);
            view.cameraEye[mode] = eye;
            view.cameraAt[mode] = at;
            view.cameraUp[mode] = up;
            view.cameraDirection[mode] = vector3Normalize(at - eye);
            view.viewMatrices[mode] = matrixLookAtLH(eye, at, up);
        }
    }
}

} // namespace vx
