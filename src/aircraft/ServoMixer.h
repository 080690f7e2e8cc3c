#pragma once
// Turns the pilot's eight control channels (-1000..1000) into servo positions
// that move toward their targets at a limited rate. Parts and joints read the
// positions as their control inputs: 0 aileron, 1 elevator, 2 throttle,
// 3 rudder, 4 gear, 5 flaps; 6 and 7 are fed by nobody.

#include <cstdint>
#include <iosfwd>

namespace vx {

class ServoMixer {
public:
    static constexpr int CHANNEL_COUNT = 8;
    static constexpr int CHANNEL_THROTTLE = 2;
    static constexpr int CHANNEL_GEAR = 4;
    static constexpr int CHANNEL_FLAPS = 5;

    ServoMixer();
    virtual ~ServoMixer();

    // Ignored for a channel outside 0..7 and for a locked channel.
    void setControlInput(int channel, int value);
    void stepServos(float dt);
    // Clears every lock; positions return to neutral with throttle closed
    // and gear down. Targets stay.
    void resetServos();
    // 0, or 99999 when the block ran out or held a malformed value (the
    // values read up to then are kept).
    int readServoBlock(std::istream& in);

    // A failed servo ignores its input and keeps its target.
    void lockChannel(int channel);
    bool isLocked(int channel) const;
    float position(int channel) const;
    float target(int channel) const;

    std::int32_t mixedValue[CHANNEL_COUNT] = {};
    std::int32_t offset[CHANNEL_COUNT] = {};
    std::int32_t reservedA[CHANNEL_COUNT] = {};
    std::int32_t multiplier[CHANNEL_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::int32_t reservedB[CHANNEL_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1};
    float targets[CHANNEL_COUNT] = {};
    float positions[CHANNEL_COUNT] = {};
    bool quadratic[CHANNEL_COUNT] = {};
    bool reservedFlag[CHANNEL_COUNT] = {};
    bool locked[CHANNEL_COUNT] = {};
    float servoRate = 8.0f;
    // Read from the file so the values behind them stay aligned; no effect.
    float reservedFloats[4] = {100.0f, 100.0f, 1.0f, 1.0f};
    std::int32_t reservedInts[4] = {100, 100, -100, -100};
};

} // namespace vx
