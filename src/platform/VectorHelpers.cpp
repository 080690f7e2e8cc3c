/*
 * Plain arithmetic on Vector3 values, plus narrowing of ODE's dReal vectors to float. Operands of
 * the arithmetic helpers come by value, while results are returned or written through a reference.
 */
#include "platform/VectorHelpers.h"

#include <ode/objects.h>

#include <cmath>
#include <initializer_list>

namespace vx {

Vector3& vec3Copy(Vector3& target, const Vector3& source)
{
    target = source;
    return target;
}

float vec3Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 vec3Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vector3 vec3Cross(Vector3 a, Vector3 b)
{
    // Order matters: x cross y gives z, and swapping the operands flips the sign.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 vec3Scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void vec3Zero(Vector3& v) { v = {0, 0, 0}; }

Vector3& vec3Set(Vector3& v, float x, float y, float z)
{
    v = {x, y, z};
    return v;
}

void vec3NormalizeSnap(Vector3& v)
{
    // The length is single precision; the 0.0001 thresholds are double
    // constants, so a component of 0.0001f (just below 0.0001) snaps.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // For (0.00005, 0, 0) the divisor is 1, and the snap below then makes the vector zero, so
    // callers can get a zero vector back.
    const float divisor = length <= 0.0001 ? 1.0f : length;
    for (float* c : {&v.x, &v.y, &v.z}) {
        *c /= divisor;
        if (std::fabs(*c) < 0.0001)
            *c = 0.0f;
    }
}

void vec3FromDouble(Vector3& out, const dReal* d)
{
    // Reads three elements, so d must point to at least that many.
    out = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

void vec3BodyFromWorld(Vector3& out, dBodyID body, const Vector3& w)
{
    dVector3 r;
    // Applies only the body's rotation, not its position, so it suits directions and not points.
    dBodyVectorFromWorld(body, w.x, w.y, w.z, r);
    vec3FromDouble(out, r);
}

} // namespace vx
