#pragma once
// Open-addressing hash table from 64-bit keys to 32-bit values with linear
// probing over segmented storage. The key 0xFFFFFFFFFFFFFFFF marks a free
// slot and cannot be stored. The table rehashes to twice its capacity (at
// most 0x800000 slots) once three quarters of its slots are used.
#include <cstdint>

#include "base/segmented_array.h"

namespace jx {

class OpenHashTable {
public:
    static constexpr uint64_t kFreeKey = ~uint64_t(0);
    static constexpr uint64_t kMaxCapacity = 0x800000;

    // The capacity is clamped to kMaxCapacity; a table of capacity 0 stores nothing.
    explicit OpenHashTable(uint64_t capacity = 0);

    // True when stored; false for the free marker, a key already present
    // (its value stays), a table of capacity 0 and a table without a free slot.
    bool insert(uint64_t key, uint32_t value);
    // The stored value of a key, or null.
    uint32_t* find(uint64_t key);
    const uint32_t* find(uint64_t key) const;
    bool contains(uint64_t key) const { return find(key) != nullptr; }
    // Rebuilds the table with `capacity` slots; false (unchanged) when that
    // exceeds kMaxCapacity or cannot hold the keys already stored.
    bool rehash(uint64_t capacity);
    // Frees every slot; the capacity stays.
    void clear();

    uint64_t capacity() const { return capacity_; }
    uint64_t count() const { return used_; }

    // MurmurHash3's 64-bit finaliser.
    static constexpr uint64_t hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ULL;
        k ^= k >> 33;
        return k;
    }

private:
    // The slot holding the key, or the first free slot of its probe run, or
    // capacity_ when neither was met.
    uint64_t probe(uint64_t key) const;

    uint64_t capacity_ = 0;
    uint64_t used_ = 0;
    SegmentedArray<uint64_t, 16> keys_;
    SegmentedArray<uint32_t, 16> values_;
};

} // namespace jx
