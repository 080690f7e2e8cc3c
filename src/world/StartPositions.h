#pragma once
// Start positions of a scene: four lists (category 1 aircraft, category 3,
// category 2, water aircraft) of up to eight places each, and the rules that
// pick a pilot's list and cycle through it.

#include <cstdint>

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

struct StartPosition {
    float x = 0, y = 0, z = 0;
    // Normalised when stored.
    float directionX = 0, directionY = 0, directionZ = 0;
    // 1: place the aircraft on the ground or water below the point; 0: keep the stored height.
    std::int32_t flag = 0;
};

inline constexpr int START_LIST_COUNT = 4;
inline constexpr int START_LIST_CAPACITY = 8;
inline constexpr int WATER_START_LIST = 3;
// A start index that stands for the scene's custom start record.
inline constexpr int CUSTOM_START = -1;

// Category 1 gives list 0, 3 list 1, 2 list 2, any other list 0; water aircraft list 3.
int startListFor(bool waterStart, int category);
// The next start index of one pilot: past the end of its list it becomes the
// custom start, which serves a single pilot only (with more pilots it is 0).
// A category outside 1 to 3 only counts up; reading wraps it to 0.
int nextStartIndex(int index, bool waterStart, int category, const int listCounts[START_LIST_COUNT],
                   int pilotCount);

// The start direction flattened to the horizontal and normalised; a start
// without a horizontal direction faces +z.
Vector3 startHeading(const StartPosition& start);
// The aircraft's z axis along the heading, upright.
Matrix headingMatrix(const Vector3& heading);
// Turns the up axis onto the ground normal about the slope's horizontal axis;
// identity on flat ground.
Matrix groundTiltMatrix(const Vector3& normal);

} // namespace vx
