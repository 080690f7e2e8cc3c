/*
 * Converts tick counts into whole physics steps and works out stick positions, the fade colour,
 * signal loss and glitch lengths from plain numbers. FixedStepClock holds the only state kept here
 * between calls, the last tick and the unspent simulated time. The noise and glitch functions draw
 * from randomValue(), so changing the number or order of draws changes what follows.
 */
#include "screens/FlightFrame.h"

#include <algorithm>
#include <cmath>

#include "host/random/Random.h"
#include "shell/ControllerChannels.h"

namespace vx {

FrameTiming FixedStepClock::advance(uint32_t now, float simulationSpeed)
{
    FrameTiming timing;
    // Unsigned difference: the 32-bit tick count may wrap between frames.
    const uint32_t elapsed = now - lastFrameTime_;
    lastFrameTime_ = now;
    timing.rawFrameMs = elapsed > 0x7FFFFFFFu ? 0x7FFFFFFF : int(elapsed);
    timing.frameMs = std::min(timing.rawFrameMs, MAX_FRAME_MS);
    // At speed 1, a 25 ms frame gives 2 steps and leaves 5 ms owed; the next 25 ms frame then
    // gives 3.
    owedMs_ += double(timing.frameMs) * double(simulationSpeed);
    timing.steps = int(std::floor(owedMs_ / STEP_MS));
    owedMs_ -= double(timing.steps) * STEP_MS;
    return timing;
}

int keyboardStickStep(int simulatedMs) { return int(double(simulatedMs) * double(KEYBOARD_STICK_RATE)); }

int stepStickAxis(int value, int step, bool decreaseHeld, bool increaseHeld)
{
    if (decreaseHeld)
        value -= step;
    if (increaseHeld)
        value += step;
    if (!decreaseHeld && !increaseHeld) {
        if (std::abs(value) <= step)
            value = 0;
        else
            value += value > 0 ? -step : step;
    }
    return std::clamp(value, -1000, 1000);
}

int stepThrottle(int value, int step, bool downHeld, bool upHeld)
{
    if (upHeld)
        value += step / 2;
    if (downHeld)
        value -= step / 2;
    return std::clamp(value, -1000, 1000);
}

uint32_t statusAlphaAt(int statusAge)
{
    if (statusAge > STATUS_FADE_START_MS && statusAge < STATUS_SHOW_MS) {
        // An age of 2500 gives 0.5 * 127.5, cut to 63 in the top byte.
        const double fade = (1.0 - double(statusAge - STATUS_FADE_START_MS) * 0.001) * 127.5;
        return uint32_t(fade) << 24;
    }
    return 0x7F000000u;
}

bool inRadioRange(float distanceSquared, float rangeSquared)
{
    // Written as a negation so that zero, negative and NaN ranges all mean no limit.
    return !(rangeSquared > 0) || distanceSquared <= rangeSquared;
}

void applySignalLossNoise(ControllerChannels& record)
{
    // Stick functions aileron, throttle, elevator, rudder: the order the noise is drawn in.
    static constexpr int FUNCTIONS[] = {4, 1, 3, 2};
    const bool noisy = (randomValue() & 3) == 0;
    for (int function : FUNCTIONS)
        record.setMappedValue(function, noisy ? float(randomValue()) * 0.015259255f - 250.0f : 0.0f);
}

int clampTransmitterFailure(int setting) { return std::clamp(setting, 0, 100); }

int glitchStartLength(int stepCount, int transmitter)
{
    transmitter = clampTransmitterFailure(transmitter);
    if (transmitter < 1 || stepCount % 1000 != 0)
        return -1;
    // A setting of 1 gives one chance in 100, while 100 gives modulo 1 and so a certain glitch.
    if (randomValue() % (101 - transmitter) != 0)
        return -1;
    return int(float(randomValue()) * 5000.0f * 3.051851e-5f);
}

} // namespace vx
