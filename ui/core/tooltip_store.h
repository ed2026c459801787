#pragma once
// Tooltip texts by widget: the texts sit in 16-bit handle slots (256 made
// at start, more on demand), the index maps a widget's address to its slot.
// The process holds one (TooltipStore::process); the process environment
// hands out the same store.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/open_hash_table.h"

namespace qv {

class TooltipStore {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    TooltipStore() { texts_.reserve(256); }
    // The process's store, made on first use.
    static TooltipStore& process();
    // Sets, replaces or (with an empty text) removes the widget's text.
    void set(const void* widget, const jx::ImmutableString& text);
    // The widget's text; empty when it has none.
    jx::ImmutableString get(const void* widget) const;
    uint16_t handleOf(const void* widget) const;
    size_t count() const { return size_t(index_.count()); }
    const jx::OpenHashTableT<uint16_t>& index() const { return index_; }
    void clear();

private:
    std::vector<jx::ImmutableString> texts_;
    std::vector<uint16_t> free_;
    jx::OpenHashTableT<uint16_t> index_{256};
};

} // namespace qv
