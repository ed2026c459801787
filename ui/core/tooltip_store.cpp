/*
 * Texts live in a vector addressed by 16-bit handles, and a hash index keyed by the widget's
 * address finds the handle. A removed text's handle goes on a free list and is taken again before
 * the vector grows.
 */
#include "ui/core/tooltip_store.h"

namespace qv {

TooltipStore& TooltipStore::process() {
    static TooltipStore store;
    return store;
}

void TooltipStore::set(const void* widget, const jx::ImmutableString& text) {
    const uint64_t key = reinterpret_cast<uintptr_t>(widget);
    const int64_t slot = index_.findSlot(key);
    if (text.empty()) {
        if (slot < 0) return;
        const uint16_t h = index_.valueAt(uint64_t(slot));
        texts_[h].clear();
        free_.push_back(h);
        index_.remove(uint64_t(slot));
        return;
    }
    if (slot >= 0) {
        texts_[index_.valueAt(uint64_t(slot))] = text;
        return;
    }
    uint16_t handle;
    if (!free_.empty()) {
        handle = free_.back();
        free_.pop_back();
    } else {
        // Handles end at 0xFFFE because 0xFFFF is kNone; once all are in use, a new widget's text
        // is not stored.
        if (texts_.size() >= kNone) return; // every handle in use
        handle = uint16_t(texts_.size());
        texts_.emplace_back();
    }
    // The text is written only after the key is indexed, so a failed insert leaves just a free
    // handle.
    if (!index_.insert(key, handle)) {
        free_.push_back(handle);
        return;
    }
    texts_[handle] = text;
}

jx::ImmutableString TooltipStore::get(const void* widget) const {
    uint16_t h = handleOf(widget);
    return h == kNone ? jx::ImmutableString() : texts_[h];
}

uint16_t TooltipStore::handleOf(const void* widget) const {
    return index_.findValue(reinterpret_cast<uintptr_t>(widget));
}

void TooltipStore::clear() {
    texts_.clear();
    free_.clear();
    index_.clear();
}

} // namespace qv
