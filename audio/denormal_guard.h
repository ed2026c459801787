#pragma once
// Flush-to-zero and denormals-are-zero while a guard lives, as every block
// of the runtime runs; the caller's control word comes back when the guard
// goes out of scope.

#include <xmmintrin.h>

namespace qva {

class DenormalGuard {
public:
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr(saved_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved_;
};

} // namespace qva
