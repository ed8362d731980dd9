/*
 * Limits glibc malloc to two arenas, sets its mmap threshold, which also stops glibc from
 * adjusting it, and trims free heap pages on request.
 */
#include "platform/runtime/memory.h"

#include <malloc.h>

namespace pebbla::runtime {

void keepFreedMemoryReturnable() {
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void returnFreedMemory() {
    malloc_trim(0);
}

}  // namespace pebbla::runtime
