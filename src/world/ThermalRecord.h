#pragma once
// One thermal of a scene: a cone of rising air between two circles.

namespace vx {

struct ThermalRecord {
    float bottomX = 0, bottomY = 0, bottomZ = 0;
    float topX = 0, topY = 0, topZ = 0;
    float bottomRadius = 0, topRadius = 0;
};

} // namespace vx
