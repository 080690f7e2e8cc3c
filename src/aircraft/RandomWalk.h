#pragma once
// A smooth random value in -0.5..0.5 for turbulence: piecewise linear,
// heading for a new random target every few dozen calls.

#include <cstdint>

namespace vx {

class RandomWalk {
public:
    RandomWalk();
    RandomWalk(std::int32_t baseLength, std::int32_t spread);
    virtual ~RandomWalk();

    float nextValue();

    // The walk rests at 0 until its first segment is drawn.
    float target = 0;
    float step = 0;
    float value = 0;
    std::int32_t counter = 0;
    std::int32_t segmentLength = 5;
    std::int32_t baseLength = 20;
    std::int32_t spread = 100;
};

} // namespace vx
