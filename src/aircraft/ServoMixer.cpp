/*
 * Converts integer channel inputs into float targets and walks the servo positions toward them at
 * a bounded rate. setControlInput writes the target of one channel and stepServos moves the
 * positions; the two meet in the targets array. Offsets, multipliers, square flags and the rate
 * come from readServoBlock, and a new multiplier reaches a target only at the next setControlInput
 * for that channel. A lock stops input, not motion: a locked channel still travels to the target
 * it had.
 */
#include "aircraft/ServoMixer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <istream>
#include <string>

namespace vx {

namespace {

constexpr int MODEL_FILE_ERROR = 99999;

bool validChannel(int channel) { return channel >= 0 && channel < ServoMixer::CHANNEL_COUNT; }

} // namespace

ServoMixer::ServoMixer()
{
    // Throttle closed and gear down until the first input arrives, so a
    // fresh model neither runs its engine up nor retracts its gear.
    targets[CHANNEL_THROTTLE] = -1.0f;
    targets[CHANNEL_GEAR] = -1.0f;
    positions[CHANNEL_THROTTLE] = -1.0f;
    positions[CHANNEL_GEAR] = -1.0f;
}

ServoMixer::~ServoMixer() = default;

void ServoMixer::setControlInput(int channel, int value)
{
    if (!validChannel(channel) || locked[channel])
        return;
    value = std::clamp(value, -1000, 1000);
    // A multiplier above 1 gives the servo its extra throw. File offsets and
    // multipliers are unchecked, so the sums run in 64 bits and each result is
    // held to what the int32 mixed value holds.
    constexpr long long LOW = std::numeric_limits<std::int32_t>::min();
    constexpr long long HIGH = std::numeric_limits<std::int32_t>::max();
    // The offset is added before scaling, so it is multiplied too: offset 100, input 500 and
    // multiplier 2 give 1200, a target of 1.2.
    long long mixed = std::clamp((static_cast<long long>(offset[channel]) + value) * multiplier[channel], LOW, HIGH);
    // A square that keeps its sign and leaves 1000 at 1000: 500 becomes 250 and -500 becomes -250,
    // so the response is softer around the centre.
    if (quadratic[channel])
        mixed = std::clamp(mixed * (mixed < 0 ? -mixed : mixed) / 1000, LOW, HIGH);
    mixedValue[channel] = static_cast<std::int32_t>(mixed);
    // Flaps run from 0 to 1 and in reverse: a mixed value of 1000 gives 0, 0 gives 0.5 and -1000
    // gives 1.
    if (channel == CHANNEL_FLAPS)
        targets[channel] = (1.0f - static_cast<float>(mixed) * 0.001f) / 2.0f;
    else
        targets[channel] = static_cast<float>(mixed) * 0.001f;
}

void ServoMixer::stepServos(float dt)
{
    // Largest move in this call: at rate 8 and dt 0.02 it is 0.16. Taking the smaller of this and
    // the remaining distance lands on the target without overshoot.
    const float step = servoRate * dt;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        if (targets[i] > positions[i])
            positions[i] += std::min(targets[i] - positions[i], step);
        else if (targets[i] < positions[i])
            positions[i] -= std::min(positions[i] - targets[i], step);
    }
}

void ServoMixer::resetServos()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        locked[i] = false;
        positions[i] = 0.0f;
    }
    positions[CHANNEL_THROTTLE] = -1.0f;
    positions[CHANNEL_GEAR] = -1.0f;
}

int ServoMixer::readServoBlock(std::istream& in)
{
    std::string label;
    in >> label;
    for (int i = 0; i < CHANNEL_COUNT && in; ++i) {
        int flag = 0, square = 0;
        in >> reservedB[i] >> flag >> reservedA[i] >> multiplier[i] >> square >> offset[i];
        // The flags change only when the whole row has parsed; the integers of a failed row may
        // already have been overwritten.
        if (in) {
            reservedFlag[i] = flag != 0;
            quadratic[i] = square != 0;
        }
    }
    in >> label >> reservedFloats[0] >> reservedFloats[1] >> reservedInts[0] >> reservedInts[1];
    in >> label >> reservedInts[2] >> reservedInts[3];
    in >> label >> reservedFloats[2] >> reservedFloats[3];
    // Read into a local so that a truncated block leaves the current servoRate in force.
    float rate = 0;
    in >> label >> rate;
    if (!in)
        return MODEL_FILE_ERROR;
    servoRate = rate;
    return 0;
}

void ServoMixer::lockChannel(int channel)
{
    if (validChannel(channel))
        locked[channel] = true;
}

bool ServoMixer::isLocked(int channel) const { return validChannel(channel) && locked[channel]; }

float ServoMixer::position(int channel) const { return validChannel(channel) ? positions[channel] : 0.0f; }

float ServoMixer::target(int channel) const { return validChannel(channel) ? targets[channel] : 0.0f; }

} // namespace vx
