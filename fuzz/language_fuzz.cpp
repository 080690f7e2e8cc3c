// The language file parser on damaged files: every stored text is bounded
// and every lookup, stored or not, gives a terminated string.
#include "shell/Language.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::LanguageTexts texts;
    texts.parse(data, size);
    if (texts.count() > vx::MAX_LANGUAGE_TEXTS)
        __builtin_trap();
    for (int n = -1; n <= vx::MAX_LANGUAGE_TEXTS; ++n)
        if (std::strlen(texts.text(n)) > vx::MAX_TEXT_LENGTH)
            __builtin_trap();
    return 0;
}
