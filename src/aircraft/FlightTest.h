#pragma once
// The flight-test instrument: one model over flat ground in a real scene,
// no window, flown through scripted runs with simple autopilots that work
// the servo channels, measuring the figures a model is tuned by.

#include <memory>
#include <string>

#include "host/math/Vector.h"

namespace vx {

class EnginePart;
class FlyingModel;
class RotorPart;
class Scene;

// How a run ended: only a steady run gives a figure.
enum RunEnd {
    RUN_STEADY,
    // Attitude, speed or height left the bounds of controlled flight.
    RUN_DIVERGED,
    // The ground came before enough of the run was measured.
    RUN_GROUND,
    // The two halves of the measured part disagree: still settling, mushing or oscillating.
    RUN_UNSTEADY,
};

// "steady", "diverged", "hit the ground", "not steady".
const char* runEndName(RunEnd end);

struct GlideRun {
    // Horizontal path flown over height lost: a glide that turns still counts its whole path.
    float glideRatio = 0;
    // Mean sink rate (m/s, positive down) and airspeed over the measured part.
    float sinkRate = 0;
    float airspeed = 0;
    bool diverged = false;
    RunEnd end = RUN_STEADY;
};

struct PoweredRun {
    float airspeed = 0;
    // Mean vertical speed (m/s, positive up).
    float climbRate = 0;
    bool diverged = false;
    RunEnd end = RUN_STEADY;
};

struct HoverRun {
    // Servo position of the collective channel that holds the height.
    float collective = 0;
    // Watts the rotors take from the engines' output shafts.
    float shaftPower = 0;
    float rotorSpeed = 0;
    // Mean vertical speed at full collective with the disc held level.
    float climbRate = 0;
    bool held = false;
    RunEnd climbEnd = RUN_STEADY;
};

// One measured figure: its value counts only when its run was steady.
struct Figure {
    float value = 0;
    RunEnd end = RUN_DIVERGED;
    bool steady() const { return end == RUN_STEADY; }
};

struct FlightFigures {
    // With the engines stopped (dead stick) on a powered model.
    Figure glideRatio;
    Figure minimumSink;
    Figure stallSpeed;
    Figure levelTopSpeed;
    Figure climbRate;
    Figure hoverCollective;
    Figure hoverShaftPower;
    Figure rotorSpeed;
    bool helicopter = false;
    bool powered = false;
};

class FlightTest {
public:
    static constexpr float STEP = 0.01f;
    static constexpr float HOVER_HEIGHT = 3.0f;

    FlightTest();
    ~FlightTest();
    FlightTest(const FlightTest&) = delete;
    FlightTest& operator=(const FlightTest&) = delete;

    // Loads model `name` from the models folder; 0 or the loader's code.
    int load(const std::string& modelsFolder, const std::string& name);
    // Loads another model into the same scene (made by the scene's createFlyingModel).
    int addModel(const std::string& modelsFolder, const std::string& name, FlyingModel* target);
    bool helicopter() const;

    // Hands-off (or with a fixed elevator) glide with the engines off.
    GlideRun glide(float seconds, float elevator);
    // Full throttle; level holds the height by elevator, otherwise hands-off.
    PoweredRun powered(float seconds, bool level);
    // Engines off, elevator pulled slowly until the speed stops falling.
    float stallSpeed();
    // Hover at HOVER_HEIGHT, then the climb at full collective.
    HoverRun hover(float seconds);
    // A helicopter on the ground with its rotor run up at low collective.
    void spinUp();
    // Holds a hover at the height by collective and cyclic; the tail's gyro
    // holds the heading.
    HoverRun holdHover(float seconds, float height);
    RotorPart* mainRotor();
    FlightFigures measureAll();

    // Puts the model at a height with a forward speed and its servos neutral.
    void launch(float height, float speed, bool enginesOn);
    void step();
    void setChannel(int channel, float position);
    Vector3 velocity();
    Vector3 position();
    // Sine of pitch (nose up positive) and of roll (right wing down positive).
    float pitch();
    float roll();
    // World yaw rate (rad/s) and heading (radians, 0 along +z).
    float yawRate();
    float heading();

    std::unique_ptr<Scene> scene;
    FlyingModel* model = nullptr;

private:
    bool outOfBounds();

    float hoverCollective = 0;
    float previousPitch = 0;
    float previousRoll = 0;
};

} // namespace vx
