#pragma once
// The root of every screen: a screen is made by its caller, run modally with
// run(), which pumps window messages and drives the frame operations until
// the screen is done, and deleted by the caller, which reads the result run()
// returned. Screens nest: a handler may create and run another screen.

#include <cstdint>

namespace vx {

class EventSource;

inline constexpr int32_t RESULT_CANCEL = -1;

class Screen {
public:
    Screen() = default;
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // unload, recreateDevice, load; the result of load (or a failure when no
    // usable device came back).
    virtual int restore();
    // Replaces the graphics device and renderer.
    virtual void recreateDevice();
    virtual int load();
    virtual void unload();
    // The modal frame loop.
    virtual int run();
    virtual void prepare();
    virtual void pollInput();
    virtual void handleInput();
    virtual void update();
    virtual void render();

    // The code of the load or device restore whose failure ended the latest
    // run(); 0 when none did.
    int32_t failureCode() const { return failureCode_; }

    uint8_t done = 0;
    int32_t result = 0;

private:
    int32_t failureCode_ = 0;
};

// What the frame loop asks of the graphics device. The program's graphics
// device stands behind it; tests put a scripted one in its place.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    virtual int32_t present() = 0;
    virtual int32_t testCooperativeLevel() = 0;
    // False when the device is not complete enough to draw on.
    virtual bool usable() = 0;
};

// Null: the graphics device and the system's event queue.
extern FrameTarget* frameTarget;
extern EventSource* eventSource;

inline constexpr int32_t DEVICE_LOST = int32_t(0x88760868u);
inline constexpr int32_t DEVICE_NOT_RESET = int32_t(0x88760869u);

} // namespace vx
