/*
 * Gathers the vector, matrix, plane and quaternion headers and defines PI.
 */
#pragma once
#include "host/math/Matrix.h"
#include "host/math/Plane.h"
#include "host/math/Quaternion.h"
#include "host/math/Vector.h"

namespace vx {
inline constexpr float PI = 3.141592654f;
}
