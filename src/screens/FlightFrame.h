#pragma once
// The arithmetic of one flight frame, kept apart from the screen so it can be
// checked on its own: frame time into fixed physics steps, keyboard sticks,
// the status-line fade, radio-loss noise and the transmitter glitch timer.

#include <cstdint>

namespace vx {

class ControllerChannels;

inline constexpr int STEP_MS = 10;
// Frame time beyond this is dropped: a slow computer flies slower than real
// time rather than taking ever longer frames.
inline constexpr int MAX_FRAME_MS = 80;
inline constexpr float KEYBOARD_STICK_RATE = 6.6666665f; // stick units per simulated millisecond
inline constexpr int STATUS_SHOW_MS = 3000;
inline constexpr int STATUS_FADE_START_MS = 2000;

struct FrameTiming {
    int rawFrameMs = 0; // since the last frame, uncapped
    int frameMs = 0;    // capped at MAX_FRAME_MS
    int steps = 0;      // 10 ms physics steps to run
};

// Turns the clock, read once per frame, into whole 10 ms steps. The simulated
// time owed is kept in floating point: rounding it to whole milliseconds each
// frame would make the speed setting run fast or slow.
class FixedStepClock {
public:
    // The next frame counts from `now` (a load, so it does not see the loading time).
    void start(uint32_t now) { lastFrameTime_ = now; }
    FrameTiming advance(uint32_t now, float simulationSpeed);
    double owedMs() const { return owedMs_; }
    uint32_t lastFrameTime() const { return lastFrameTime_; }

private:
    uint32_t lastFrameTime_ = 0;
    double owedMs_ = 0;
};

// How far a keyboard stick moves in one frame: 66, 133, 199 for 1, 2, 3 steps.
// The product is taken in double precision as the rate was meant (in single
// precision three steps would give 200).
int keyboardStickStep(int simulatedMs);
// One stick axis: decrease and increase move it by `step`; with neither held
// it returns towards 0 (and snaps to 0 within one step). Held to -1000..1000.
int stepStickAxis(int value, int step, bool decreaseHeld, bool increaseHeld);
// The throttle moves half a step a frame and stays where it is left.
int stepThrottle(int value, int step, bool downHeld, bool upHeld);

// Alpha (top byte) of the status line at an age: half opaque for two seconds,
// then fading out over the third.
uint32_t statusAlphaAt(int statusAge);
inline bool statusVisible(int statusAge) { return statusAge < STATUS_SHOW_MS; }

// In radio range: the limit itself counts as in range. A scene without a
// range (no terrain to measure it from) never loses the signal.
bool inRadioRange(float distanceSquared, float rangeSquared);

// Out of range or during a glitch the sticks of the controller's record are
// replaced: in one frame of four on average by noise of +-250, otherwise 0.
void applySignalLossNoise(ControllerChannels& record);

// The transmitter failure setting, held to 0..100 (the glitch chance divides by 101 - it).
int clampTransmitterFailure(int setting);
// Every 10 simulated seconds a glitch starts with a chance of 1 in
// 101 - transmitter; the length in ms (0 to 5000) when it does, else -1.
int glitchStartLength(int stepCount, int transmitter);

} // namespace vx
