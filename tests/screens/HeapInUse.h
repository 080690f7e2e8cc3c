#pragma once
// Heap bytes the program holds, for the soak's growth checks. The sanitizer's
// allocator keeps freed blocks in quarantine, so the resident size would only
// show that filling up. Without it, the blocks in use in the arenas and the
// large blocks malloc maps on their own both count: memory that moves from
// one to the other is no growth.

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
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#endif
}

} // namespace vx::test
