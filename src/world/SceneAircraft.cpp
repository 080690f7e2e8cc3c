#include "world/SceneAircraft.h"

namespace vx {

SceneAircraft::~SceneAircraft() = default;

} // namespace vx
