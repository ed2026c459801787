/*
 * Keys and values sit in parallel arrays, and lookup and insertion both use probe to turn a key
 * into a slot. Insertion grows the table before probing, because rehash gives entries new slots. A
 * pointer from find is therefore good only until the next rehash.
 */
#include "base/open_hash_table.h"

namespace jx {

OpenHashTable::OpenHashTable(uint64_t capacity) {
    capacity_ = capacity > kMaxCapacity ? kMaxCapacity : capacity;
    keys_.resize(capacity_, kFreeKey);
    values_.resize(capacity_, 0);
}

uint64_t OpenHashTable::probe(uint64_t key) const {
    if (capacity_ == 0) return 0;
    uint64_t slot = hash(key) % capacity_;
    for (uint64_t n = 0; n < capacity_; ++n) {
        const uint64_t k = keys_[slot];
        if (k == key || k == kFreeKey) return slot;
        if (++slot == capacity_) slot = 0;
    }
    return capacity_;
}

bool OpenHashTable::insert(uint64_t key, uint32_t value) {
    if (key == kFreeKey) return false;
    // Growth precedes the duplicate check, so inserting a key already present can trigger it too.
    // With 256 slots the limit is 192 entries: the insert after that doubles to 512.
    if (used_ >= capacity_ * 3 / 4) {
        const uint64_t doubled = 2 * capacity_ < kMaxCapacity ? 2 * capacity_ : kMaxCapacity;
        if (doubled > capacity_) rehash(doubled);
    }
    if (capacity_ == 0) return false;
    const uint64_t slot = probe(key);
    if (slot == capacity_ || keys_[slot] == key) return false;
    keys_[slot] = key;
    values_[slot] = value;
    ++used_;
    return true;
}

uint32_t* OpenHashTable::find(uint64_t key) {
    if (key == kFreeKey || capacity_ == 0) return nullptr;
    const uint64_t slot = probe(key);
    return slot != capacity_ && keys_[slot] == key ? &values_[slot] : nullptr;
}

const uint32_t* OpenHashTable::find(uint64_t key) const { return const_cast<OpenHashTable*>(this)->find(key); }

bool OpenHashTable::rehash(uint64_t capacity) {
    if (capacity > kMaxCapacity || capacity < used_) return false;
    OpenHashTable rebuilt(capacity);
    for (uint64_t i = 0; i < capacity_; ++i) {
        const uint64_t key = keys_[i];
        if (key == kFreeKey) continue;
        // The capacity check above leaves room for every entry, so this probe ends at a free slot
        // and needs no test for failure.
        const uint64_t slot = rebuilt.probe(key);
        rebuilt.keys_[slot] = key;
        rebuilt.values_[slot] = values_[i];
        ++rebuilt.used_;
    }
    keys_.swap(rebuilt.keys_);
    values_.swap(rebuilt.values_);
    capacity_ = capacity;
    used_ = rebuilt.used_;
    return true;
}

void OpenHashTable::clear() {
    for (uint64_t i = 0; i < capacity_; ++i) keys_[i] = kFreeKey;
    // Old values stay behind, out of reach because find matches the key first.
    used_ = 0;
}

} // namespace jx

