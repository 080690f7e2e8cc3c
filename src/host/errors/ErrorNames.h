#pragma once
// Names of the numeric result codes that users see in error messages. The
// codes are those the device layers report (graphics, input, sound, general).

#include <cstdint>

namespace vx {

// The symbolic name of `code`, or "Unknown error" for a code not in the table.
const char* errorName(int32_t code);

} // namespace vx
