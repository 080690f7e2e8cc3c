#include "host/audio/AudioErrors.h"

namespace vx {

const char* audioErrorName(int32_t code)
{
    switch (code) {
    case AUDIO_OK: return "S_OK";
    case AUDIO_ERR_NOT_IMPLEMENTED: return "E_NOTIMPL";
    case AUDIO_ERR_FAIL: return "E_FAIL";
    case AUDIO_ERR_OUT_OF_MEMORY: return "E_OUTOFMEMORY";
    case AUDIO_ERR_INVALID_PARAM: return "E_INVALIDARG";
    case AUDIO_ERR_ALLOCATED: return "DSERR_ALLOCATED";
    case AUDIO_ERR_INVALID_CALL: return "DSERR_INVALIDCALL";
    case AUDIO_ERR_BAD_FORMAT: return "DSERR_BADFORMAT";
    case AUDIO_ERR_NO_DRIVER: return "DSERR_NODRIVER";
    case AUDIO_ERR_UNINITIALIZED: return "DSERR_UNINITIALIZED";
    default: return "";
    }
}

} // namespace vx
