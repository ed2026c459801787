#pragma once
// Open-addressing hash table from 64-bit keys to small integer values with
// linear probing over segmented storage. The key 0xFFFFFFFFFFFFFFFF marks a
// free slot (whose value is 0xFFFF) and cannot be stored. The table rebuilds
// itself at twice its capacity (at most 0x800000 slots) once three quarters
// of its slots are used; removal shifts entries back, so there are no
// tombstones and a probe ends at the first free slot.
#include <cstdint>

#include "base/segmented_array.h"

namespace jx {

template <class Value> class OpenHashTableT {
public:
    static constexpr uint64_t kFreeKey = ~uint64_t(0);
    static constexpr Value kEmptyValue = static_cast<Value>(0xFFFF);
    static constexpr uint64_t kMaxCapacity = 0x800000;
    static constexpr uint64_t kDefaultCapacity = 256;
    static constexpr int64_t kNoSlot = -1;

    // The capacity is clamped to kMaxCapacity; a table of capacity 0 stores nothing.
    explicit OpenHashTableT(uint64_t capacity = kDefaultCapacity) {
        capacity_ = capacity > kMaxCapacity ? kMaxCapacity : capacity;
        keys_.resize(capacity_, kFreeKey);
        values_.resize(capacity_, kEmptyValue);
    }
    OpenHashTableT(const OpenHashTableT&) = delete;
    OpenHashTableT& operator=(const OpenHashTableT&) = delete;

    // True when stored; false for the free marker, a key already present
    // (its value stays), a table of capacity 0 and a table without a free slot.
    bool insert(uint64_t key, Value value) {
        if (key == kFreeKey) return false;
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

    // The slot holding the key, or kNoSlot.
    int64_t findSlot(uint64_t key) const {
        if (key == kFreeKey || capacity_ == 0) return kNoSlot;
        const uint64_t slot = probe(key);
        return slot != capacity_ && keys_[slot] == key ? static_cast<int64_t>(slot) : kNoSlot;
    }
    // The stored value of a key, or null.
    Value* find(uint64_t key) {
        const int64_t slot = findSlot(key);
        return slot == kNoSlot ? nullptr : &values_[static_cast<uint64_t>(slot)];
    }
    const Value* find(uint64_t key) const { return const_cast<OpenHashTableT*>(this)->find(key); }
    // The stored value of a key, or kEmptyValue.
    Value findValue(uint64_t key) const {
        const Value* v = find(key);
        return v ? *v : kEmptyValue;
    }
    bool contains(uint64_t key) const { return findSlot(key) != kNoSlot; }

    // Removes the entry at a slot (as found by findSlot); false for a slot
    // outside the table or a free one. Entries after it that would no
    // longer be found from their home slot move back into the hole.
    bool remove(uint64_t slot) {
        if (slot >= capacity_ || keys_[slot] == kFreeKey) return false;
        --used_;
        uint64_t hole = slot;
        uint64_t i = slot;
        for (uint64_t n = 1; n < capacity_; ++n) {
            if (++i == capacity_) i = 0;
            const uint64_t key = keys_[i];
            if (key == kFreeKey) break;
            const uint64_t home = hash(key) % capacity_;
            // The entry stays when its home lies cyclically in (hole, i].
            const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!stays) {
                keys_[hole] = key;
                values_[hole] = values_[i];
                hole = i;
            }
        }
        keys_[hole] = kFreeKey;
        values_[hole] = kEmptyValue;
        return true;
    }
    bool removeKey(uint64_t key) {
        const int64_t slot = findSlot(key);
        return slot != kNoSlot && remove(static_cast<uint64_t>(slot));
    }

    // Rebuilds the table with `capacity` slots; false (unchanged) when that
    // exceeds kMaxCapacity or cannot hold the entries already stored.
    bool rehash(uint64_t capacity) {
        if (capacity > kMaxCapacity || capacity < used_) return false;
        OpenHashTableT rebuilt(capacity);
        for (uint64_t i = 0; i < capacity_; ++i) {
            const uint64_t key = keys_[i];
            if (key == kFreeKey) continue;
            const uint64_t slot = rebuilt.probe(key);
            rebuilt.keys_[slot] = key;
            rebuilt.values_[slot] = values_[i];
            ++rebuilt.used_;
        }
        keys_.swap(rebuilt.keys_);
        values_.swap(rebuilt.values_);
        capacity_ = capacity;
        return true;
    }

    // A walk over the used slots in slot order: `handle` is the slot's
    // value (kEmptyValue at the end), `remaining` the entries not yet passed,
    // the current one included.
    struct IndexIterator {
        Value handle = kEmptyValue;
        uint64_t slot = 0;
        uint64_t remaining = 0;
    };
    IndexIterator firstEntry() const {
        IndexIterator it;
        it.remaining = used_;
        if (used_ == 0) return it;
        for (uint64_t i = 0; i < capacity_; ++i)
            if (keys_[i] != kFreeKey) {
                it.slot = i;
                it.handle = values_[i];
                break;
            }
        return it;
    }
    bool nextEntry(IndexIterator& it) const {
        if (it.remaining == 0) return false;
        for (uint64_t i = it.slot + 1; i < capacity_; ++i)
            if (keys_[i] != kFreeKey) {
                it.slot = i;
                it.handle = values_[i];
                --it.remaining;
                return true;
            }
        it.handle = kEmptyValue;
        it.remaining = 0;
        return false;
    }

    // Frees every slot; the capacity stays.
    void clear() {
        for (uint64_t i = 0; i < capacity_; ++i) {
            keys_[i] = kFreeKey;
            values_[i] = kEmptyValue;
        }
        used_ = 0;
    }

    uint64_t capacity() const { return capacity_; }
    uint64_t count() const { return used_; }
    // Slot contents, for walks over the table (no range check).
    uint64_t keyAt(uint64_t slot) const { return keys_[slot]; }
    Value valueAt(uint64_t slot) const { return values_[slot]; }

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
    uint64_t probe(uint64_t key) const {
        if (capacity_ == 0) return 0;
        uint64_t slot = hash(key) % capacity_;
        for (uint64_t n = 0; n < capacity_; ++n) {
            const uint64_t k = keys_[slot];
            if (k == key || k == kFreeKey) return slot;
            if (++slot == capacity_) slot = 0;
        }
        return capacity_;
    }

    uint64_t capacity_ = 0;
    uint64_t used_ = 0;
    SegmentedArray<uint64_t, 16> keys_;
    SegmentedArray<Value, 16> values_;
};

// The table of 32-bit values; tables of 16-bit handles use OpenHashTableT<uint16_t>.
using OpenHashTable = OpenHashTableT<uint32_t>;

} // namespace jx
