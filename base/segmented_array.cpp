#include "base/segmented_array.h"

#include <cstdio>
#include <cstdlib>

namespace jx::segmented_internal {

void* allocateSegment(size_t bytes) {
    void* memory = std::calloc(1, bytes);
    if (!memory) {
        std::fprintf(stderr, "SegmentedArray: cannot allocate a segment of %zu bytes\n", bytes);
        std::abort();
    }
    return memory;
}

} // namespace jx::segmented_internal
