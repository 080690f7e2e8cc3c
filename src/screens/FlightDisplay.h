#pragma once
// The geometry of the flight's instruments: the pitch and roll dials, the wind
// arrow, the range indicator's blink rate and the sliding intro line.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

// 0 to 360 degrees from a body's world rotation: the angle of the forward
// (pitch) or right (roll) axis above or below the horizontal, read as a dial
// reads it (nose 10 degrees up: 350; down: 10); upside down from 180.
float bodyPitchDegrees(const Matrix& world);
float bodyRollDegrees(const Matrix& world);

struct WindArrowPlacement {
    float x = 0, y = 0; // top-left corner, fractions of the back buffer
    float size = 0;     // edge of the square
    float rotation = 0; // radians
};

// The arrow centred on (x, y): turned by the wind direction setting against
// the camera's horizontal heading, sized by the wind speed at the aircraft
// (5 to 15 units give 0.02 to maximumSize).
WindArrowPlacement windArrowPlacement(const Vector3& viewDirection, float directionDegrees, float windSpeed,
                                      float x, float y, float maximumSize);

// Frame time of the transmitter icon between 0.8 and 1.0 of the radio range:
// the nearer the limit, the faster it blinks (3600 ms down to 0).
int rangeIconFrameMs(float distanceSquared, float rangeSquared);
// Beyond 0.8 of the range the icon warns; a scene without a range never does.
inline bool nearRangeLimit(float distanceSquared, float rangeSquared)
{
    return rangeSquared > 0 && distanceSquared > 0.64f * rangeSquared;
}

inline constexpr int INTRO_TEXT_MS = 7000;
// Where the intro line stands at a flight time: it slides in from the left
// over 1.5 s and sinks to the bottom line from 4 s to 7 s.
struct IntroPlacement {
    float x = 0, y = 0;
};
IntroPlacement introPlacement(int flightClock);

} // namespace vx
