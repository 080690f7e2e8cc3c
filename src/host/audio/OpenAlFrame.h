#pragma once
// Private to host/audio. The simulator's frame is left-handed with z forward;
// OpenAL's is right-handed with -z forward. Mirroring z maps one onto the other.

#include <AL/al.h>

#include "host/math/Vector.h"

namespace vx {

inline void toOpenAl(const Vector3& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

} // namespace vx
