/*
 * Chooses where each pilot's aircraft starts and puts it there, at rest or already flying.
 * advanceStartPositions steps the pilots' indices and resets their aircraft; resetAircraft and
 * launch both go through prepareStart, which measures the aircraft's surroundings and fetches its
 * start record. They then derive a height from the lowest point of the model, set pose and speeds,
 * start the engines and move the chase position behind the aircraft.
 */
#include "world/StartPositions.h"

#include "world/GroundModel.h"
#include "world/Scene.h"

#include <algorithm>
#include <cmath>

namespace vx {

int startListFor(bool waterStart, int category)
{
    if (waterStart)
        return WATER_START_LIST;
    switch (category) {
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

int nextStartIndex(int index, bool waterStart, int category, const int listCounts[START_LIST_COUNT],
                   int pilotCount)
{
    // CUSTOM_START is -1, so counting up from it leads back to 0 and closes the cycle. With three
    // places and one pilot the order is 0, 1, 2, -1, 0; with two pilots 2 is followed by 0.
    ++index;
    if (waterStart || category == 1 || category == 2 || category == 3) {
        if (index >= listCounts[startListFor(waterStart, category)])
            index = CUSTOM_START;
    }
    if (pilotCount > 1 && index == CUSTOM_START)
        index = 0;
    return index;
}

Vector3 startHeading(const StartPosition& start)
{
    const Vector3 heading = vector3Normalize(Vector3(start.directionX, 0, start.directionZ));
    if (vector3LengthSq(heading) == 0.0f)
        return {0, 0, 1};
    return heading;
}

Matrix headingMatrix(const Vector3& heading)
{
    Matrix view = matrixLookAtLH(Vector3(), heading, Vector3(0, 1, 0));
    Matrix out = Matrix::identity();
    // The look-at matrix takes world directions into the view; its inverse turns the model's z
    // axis onto the heading. The heading must be neither zero nor vertical.
    matrixInverse(out, view);
    return out;
}

Matrix groundTiltMatrix(const Vector3& normal)
{
    // The cross product of the up axis and the normal. For a normal of (0.6, 0.8, 0) it points
    // along -z and the angle is about 37 degrees. The clamp keeps acos defined when rounding
    // pushes normal.y past 1.
    const Vector3 axis(normal.z, 0, -normal.x);
    if (vector3LengthSq(axis) < 1e-12f)
        return Matrix::identity();
    return matrixRotationAxis(axis, std::acos(std::clamp(normal.y, -1.0f, 1.0f)));
}

} // namespace vx

// ---- the scene's pilots at their start positions ----

namespace vx {

void Scene::getStartPosition(int pilot, StartPosition& out)
{
    out = StartPosition();
    if (pilot < 0 || pilot >= MAX_PILOTS)
        return;
    if (startIndex[pilot] == CUSTOM_START) {
        out = customStart;
        out.flag = 1;
    } else {
        SceneAircraft* aircraft = pilot < flyingModelCount ? flyingModels[pilot] : nullptr;
        const int list = aircraft ? startListFor(aircraft->isWaterStart(), aircraft->getStartCategory()) : 0;
        // The stored index is corrected too, so the next advance counts from the place really
        // used. An empty list leaves the default record: the origin, with startHeading giving +z.
        if (startIndex[pilot] < 0 || startIndex[pilot] >= startCounts[list])
            startIndex[pilot] = 0;
        if (startCounts[list] > 0)
            out = startLists[list][startIndex[pilot]];
    }
    // Stored heights may stand on objects that were not loaded.
    if (!setup.terrainObjects)
        out.flag = 1;
}

void Scene::advanceStartPositions()
{
    for (int pilot = 0; pilot < pilotCount && pilot < MAX_PILOTS; ++pilot) {
        views[pilot].pilotOffset = Vector3();
        SceneAircraft* aircraft = pilot < flyingModelCount ? flyingModels[pilot] : nullptr;
        const bool water = aircraft && aircraft->isWaterStart();
        const int category = aircraft ? aircraft->getStartCategory() : 0;
        startIndex[pilot] = nextStartIndex(startIndex[pilot], water, category, startCounts, pilotCount);
    }
    resetAllAircraft();
}

void Scene::resetAllAircraft()
{
    for (int pilot = 0; pilot < pilotCount; ++pilot)
        resetAircraft(pilot);
}

SceneAircraft* Scene::prepareStart(int pilot, StartSite& site)
{
    if (pilot < 0 || pilot >= MAX_PILOTS || pilot >= flyingModelCount)
        return nullptr;
    SceneAircraft* aircraft = flyingModels[pilot];
    aircraft->resetModel();
    // Measured upright at the origin: the last flight's pose would shift the lowest point.
    aircraft->placeAt(Vector3());
    // Callers read lowestPoint after this, so the pose at the origin must be in the matrices
    // first. It then gives the offset from the model's origin to its lowest point, negative when
    // that lies below.
    aircraft->updateWorldMatrices();

    getStartPosition(pilot, site.start);
    site.point = Vector3(site.start.x, site.start.y, site.start.z);
    site.heading = startHeading(site.start);
    site.ground = 0;
    site.normal = Vector3(0, 1, 0);
    if (groundModel)
        site.ground = groundModel->heightAndNormalAt(site.normal, site.point.x, site.point.z);
    site.water = waterLevelAt(site.point);
    return aircraft;
}

void Scene::resetAircraft(int pilot)
{
    StartSite site;
    SceneAircraft* aircraft = prepareStart(pilot, site);
    if (!aircraft)
        return;
    Vector3 p = site.point;
    const Matrix heading = headingMatrix(site.heading);
    Matrix orientation = heading;
    const float lowest = aircraft->lowestPoint();
    if (site.water <= site.ground && site.start.flag) {
        // Heading first, then tilt, as vectors multiply from the left; the other order would turn
        // the slope along with the heading.
        orientation = matrixMultiply(heading, groundTiltMatrix(site.normal));
        Vector3 q(0, 1, 0);
        if (groundModel)
            groundModel->normalAt(q, p.x, p.z);
        // The offset runs along the ground normal because the aircraft's up axis was tilted onto
        // it. A lowest point of -0.3 lifts the origin by 0.3003, just clear of the ground.
        p = Vector3(p.x, site.ground, p.z) + q * (-lowest * 1.001f);
    } else if (site.start.flag) {
        // Water at 10 and a lowest point of -0.3 put the origin at 10.31. The aircraft stays level
        // here.
        p.y = site.water - lowest + 0.01f;
    } else {
        // 1 cm above the stored height, as on water: below it the aircraft
        // would start inside whatever the height was measured on.
        p.y = site.start.y - lowest + 0.01f;
    }
    aircraft->setModelOrientation(orientation);
    aircraft->placeAt(p);
    aircraft->setModelVelocity(Vector3());
    aircraft->setModelAngularVelocity(Vector3());
    aircraft->startEngines();
    views[pilot].chasePosition = p - site.heading * 50.0f;
}

void Scene::launch(int pilot, const Vector3& velocityScale, float verticalSpeed, float chaseRise)
{
    StartSite site;
    SceneAircraft* aircraft = prepareStart(pilot, site);
    if (!aircraft)
        return;
    const Vector3& d = site.heading;
    Vector3 p = site.point;
    // A flagged start uses the higher of water and ground. Ground at 12, water at 10 and a lowest
    // point of -0.3 give a height of 14, as 1.7 is added for clearance.
    const float base = site.start.flag ? (site.water > site.ground ? site.water : site.ground) : site.start.y;
    p.y = base - aircraft->lowestPoint() + 1.7f;
    aircraft->setModelOrientation(headingMatrix(d));
    aircraft->placeAt(p);
    aircraft->setModelVelocity(Vector3(velocityScale.x * d.x, verticalSpeed, velocityScale.z * d.z));
    aircraft->setModelAngularVelocity(Vector3());
    aircraft->startEngines();
    views[pilot].chasePosition = p - Vector3(d.x, chaseRise, d.z) * 50.0f;
}

void Scene::launchAircraft(int pilot) { launch(pilot, Vector3(15, 0, 15), 0, 0); }

// Climbing 2 for every 40 forward is a slope of 0.05, the same as chaseRise, so the chase position
// lies straight behind on the flight path, 2.5 lower.
void Scene::launchAircraftFast(int pilot) { launch(pilot, Vector3(40, 0, 40), 2, 0.05f); }

} // namespace vx
