#include "aircraft/RandomWalk.h"

#include "host/random/Random.h"

namespace vx {

RandomWalk::RandomWalk() = default;

RandomWalk::RandomWalk(std::int32_t base, std::int32_t range) : baseLength(base), spread(range) {}

RandomWalk::~RandomWalk() = default;

float RandomWalk::nextValue()
{
    counter += 1;
    if (counter <= segmentLength) {
        value += step;
        return value;
    }
    counter = 0;
    target = randomUnit() - 0.5f;
    segmentLength = baseLength + static_cast<std::int32_t>(randomUnit() * static_cast<float>(spread));
    // A walk built with no length would divide by zero; one call per segment is the shortest.
    if (segmentLength < 1)
        segmentLength = 1;
    step = (target - value) / static_cast<float>(segmentLength);
    return value;
}

} // namespace vx
