#pragma once
// The calling thread's stack of text entries: a publisher (a list view
// painting its rows) appends the term its rows should highlight with a
// generation number that changes whenever the term changes, and drops it
// afterwards; text widgets read the last entry. An empty stack means no
// entry.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"

namespace qv {

struct TextEntry {
    jx::ImmutableString text;
    uint32_t generation = 0;
};

inline std::vector<TextEntry>& textEntryStack() {
    thread_local std::vector<TextEntry> stack;
    return stack;
}

} // namespace qv
