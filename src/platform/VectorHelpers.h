#pragma once
// Small value operations on single-precision 3-vectors, and the conversions
// from the physics engine's double-precision vectors.

#include "host/math/Vector.h"

#include <ode/common.h>

namespace vx {

Vector3& vec3Copy(Vector3& target, const Vector3& source);
float vec3Dot(Vector3 a, Vector3 b);
Vector3 vec3Add(Vector3 a, Vector3 b);
Vector3 vec3Cross(Vector3 a, Vector3 b);
Vector3 vec3Scale(Vector3 a, float s);
void vec3Zero(Vector3& v);
Vector3& vec3Set(Vector3& v, float x, float y, float z);
// Normalises in place, but a length of 0.0001 or less divides by 1 instead,
// so no caller ever divides by a tiny length; afterwards every component of
// magnitude below 0.0001 becomes exactly 0.
void vec3NormalizeSnap(Vector3& v);
void vec3FromDouble(Vector3& out, const dReal* d);
// A world vector in the body's own coordinates.
void vec3BodyFromWorld(Vector3& out, dBodyID body, const Vector3& w);

} // namespace vx
