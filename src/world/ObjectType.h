#pragma once
// Codes of the scene's object kinds and their scene-file keywords.

#include <cstddef>
#include <string_view>

namespace vx {

enum ObjectType {
    TER_SPLAT = 0,
    TER_SQUARE = 1,
    SKY_DOME = 2,
    SKY_BOX = 3,
    SUN = 4,
    CLOUDS = 5,
    WATER = 6,
    WATER_REF = 7,
    STANDARD = 8,
    TREE = 9,
    WINDMILL = 10,
    DECAL = 11,
    TEST = 12,
    PART = 13,
    PART_EMIT = 14,
    BODY = 15,
    BULLET = 16,
    THERMAL_OBJECT = 17,
};

inline constexpr int OBJECT_TYPE_COUNT = 18;

// The keyword of a code, "Unknown" for a code outside 0..17.
const char* objectTypeName(int code);
// Copies the keyword into the caller's buffer, cut to fit and terminated.
void objectTypeName(int code, char* buffer, std::size_t size);
// The code of a keyword, compared without regard to case; -1 when none matches.
int objectTypeFromName(std::string_view word);

} // namespace vx
