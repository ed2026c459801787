/*
 * Ends the process with a message when a small vector cannot grow.
 */
#include "base/small_vector.h"

#include <cstdio>
#include <cstdlib>

namespace jx::small_vector_internal {

void fatal(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
}

} // namespace jx::small_vector_internal
