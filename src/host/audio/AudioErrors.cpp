/*
 * Turns a result code into the spelling of its constant for display. The strings are literals, so
 * the returned pointer stays valid for the whole run, is not null even for an unlisted code, and
 * must not be freed.
 */
#include "host/audio/AudioErrors.h"

namespace vx {

const char* audioErrorName(int32_t code)
{
    switch (code) {
    case AUDIO_OK: return "AUDIO_OK";
    case AUDIO_ERR_NOT_IMPLEMENTED: return "AUDIO_ERR_NOT_IMPLEMENTED";
    case AUDIO_ERR_FAIL: return "AUDIO_ERR_FAIL";
    case AUDIO_ERR_OUT_OF_MEMORY: return "AUDIO_ERR_OUT_OF_MEMORY";
    case AUDIO_ERR_INVALID_PARAM: return "AUDIO_ERR_INVALID_PARAM";
    case AUDIO_ERR_ALLOCATED: return "AUDIO_ERR_ALLOCATED";
    case AUDIO_ERR_INVALID_CALL: return "AUDIO_ERR_INVALID_CALL";
    case AUDIO_ERR_BAD_FORMAT: return "AUDIO_ERR_BAD_FORMAT";
    case AUDIO_ERR_NO_DRIVER: return "AUDIO_ERR_NO_DRIVER";
    case AUDIO_ERR_UNINITIALIZED: return "AUDIO_ERR_UNINITIALIZED";
    default: return "";
    }
}

} // namespace vx
