/*
 * Tunes glibc's allocator with mallopt and malloc_trim; with any other C library both functions do
 * nothing.
 */
#include "platform/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvanta {

void limitAllocationArenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace orvanta
