#pragma once
// Heap bytes the program holds, for the soak's growth checks. The sanitizer's
// allocator keeps freed blocks in quarantine, so the resident size would only
// show that filling up.

#include <malloc.h>

#include <cstddef>

#ifdef __SANITIZE_ADDRESS__
// From the sanitizer run-time the program is linked with.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vx::test {

inline long heapInUseKb()
{
#ifdef __SANITIZE_ADDRESS__
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return long(mallinfo2().uordblks / 1024);
#endif
}

} // namespace vx::test
