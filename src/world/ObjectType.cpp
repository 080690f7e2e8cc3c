/*
 * Translates object type codes to their keywords through one table, and back by searching that
 * table in order.
 */
#include "world/ObjectType.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// Indexed by code, so the order has to follow the ObjectType enum, and a new type needs its entry
// here at the same position.
constexpr const char* KEYWORDS[OBJECT_TYPE_COUNT] = {
    "TER_SPLAT", "TER_SQUARE", "SKY_DOME", "SKY_BOX", "SUN",  "CLOUDS",    "WATER", "WATER_REF", "STANDARD",
    "TREE",      "WINDMILL",   "DECAL",    "TEST",    "PART", "PART_EMIT", "BODY",  "BULLET",    "THERMAL_OBJECT",
};

// Keywords are ASCII; bytes above 127 (code page 1252 letters) never match.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

const char* objectTypeName(int code)
{
    if (code < 0 || code >= OBJECT_TYPE_COUNT)
        return "Unknown";
    return KEYWORDS[code];
}

void objectTypeName(int code, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    const char* name = objectTypeName(code);
    // One byte is kept for the terminator: a buffer of 4 receives "WAT" for WATER.
    const std::size_t length = std::min(std::strlen(name), size - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

int objectTypeFromName(std::string_view word)
{
    for (int code = 0; code < OBJECT_TYPE_COUNT; ++code) {
        const std::string_view keyword = KEYWORDS[code];
        // Equal lengths keep the index valid in both strings and stop WATER from matching
        // WATER_REF.
        if (keyword.size() != word.size())
            continue;
        bool same = true;
        // Only the word is raised to capitals, so the table entries must be written in capitals.
        for (std::size_t i = 0; i < word.size() && same; ++i)
            same = upperAscii(word[i]) == keyword[i];
        if (same)
            return code;
    }
    return -1;
}

} // namespace vx
