#pragma once
// Result codes of the sound service. The values are the sound API's own, so a
// failure shown to the user carries the number the original program showed.

#include <cstdint>

namespace vx {

constexpr int32_t AUDIO_OK = 0;
constexpr int32_t AUDIO_ERR_NOT_IMPLEMENTED = int32_t(0x80004001u);
constexpr int32_t AUDIO_ERR_FAIL = int32_t(0x80004005u);
constexpr int32_t AUDIO_ERR_OUT_OF_MEMORY = int32_t(0x8007000Eu);
constexpr int32_t AUDIO_ERR_INVALID_PARAM = int32_t(0x80070057u);
constexpr int32_t AUDIO_ERR_ALLOCATED = int32_t(0x8878000Au);
constexpr int32_t AUDIO_ERR_INVALID_CALL = int32_t(0x88780032u);
constexpr int32_t AUDIO_ERR_BAD_FORMAT = int32_t(0x88780064u);
constexpr int32_t AUDIO_ERR_NO_DRIVER = int32_t(0x88780078u);
constexpr int32_t AUDIO_ERR_UNINITIALIZED = int32_t(0x887800AAu);

// The name of a code for the error dialog ("" for codes not listed here).
const char* audioErrorName(int32_t code);

} // namespace vx
