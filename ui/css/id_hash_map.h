#pragma once
// An open-addressing hash map from 32-bit or 64-bit ids to small values,
// growing by doubling up to a fixed maximum. Slots live in pages (a first
// page, then pages that double) so that no allocation is larger than half
// the table. The all-ones key marks an empty slot and is never stored.
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

namespace qv::css {

template <class Key, class Value> class IdHashMap {
    static_assert(std::is_same_v<Key, uint32_t> || std::is_same_v<Key, uint64_t>);

public:
    static constexpr Key kEmptyKey = std::numeric_limits<Key>::max();
    static constexpr uint64_t kPageBase = sizeof(Key) == 4 ? 256 : 64;
    static constexpr int kPageCount = 16;
    static constexpr uint64_t kMaxSlots = kPageBase << (kPageCount - 1);
    // What findValue answers for an absent key.
    static constexpr Value kAbsent = std::is_signed_v<Value> ? Value(-1) : std::numeric_limits<Value>::max();

    IdHashMap() : capacity_(kPageBase) { allocateUpTo(capacity_); }
    IdHashMap(const IdHashMap&) = delete;
    IdHashMap& operator=(const IdHashMap&) = delete;

    uint64_t capacity() const { return capacity_; }
    uint64_t count() const { return count_; }

    static uint64_t hash(Key key) {
        if constexpr (sizeof(Key) == 4) {
            uint32_t h = key;
            h ^= h >> 16;
            h *= 0x85ebca6bu;
            h ^= h >> 13;
            h *= 0xc2b2ae35u;
            h ^= h >> 16;
            return h;
        } else {
            uint64_t h = key;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
            h *= 0xc4ceb9fe1a85ec53ull;
            h ^= h >> 33;
            return h;
        }
    }

    // The slot of the key, or -1.
    int64_t find(Key key) const {
        if (key == kEmptyKey || capacity_ == 0) return -1;
        uint64_t slot = hash(key) % capacity_;
        for (uint64_t probed = 0; probed < capacity_; ++probed) {
            const Key k = keyAt(slot);
            if (k == key) return int64_t(slot);
            if (k == kEmptyKey) return -1;
            if (++slot == capacity_) slot = 0;
        }
        return -1;
    }

    Value findValue(Key key) const {
        const int64_t slot = find(key);
        return slot < 0 ? kAbsent : valueAt(uint64_t(slot));
    }
    Value valueAt(uint64_t slot) const { return values_[pageOf(slot)][offsetOf(slot)]; }
    Key keyAt(uint64_t slot) const { return keys_[pageOf(slot)][offsetOf(slot)]; }

    // False for the empty key, a key already present (its value kept) and a full map.
    bool insert(Key key, Value value) {
        if (key == kEmptyKey) return false;
        if (count_ >= (capacity_ * 3) >> 2) {
            const uint64_t larger = std::min(capacity_ * 2, kMaxSlots);
            if (larger > capacity_) grow(larger);
        }
        if (find(key) >= 0) return false;
        uint64_t slot = hash(key) % capacity_;
        for (uint64_t probed = 0; probed < capacity_; ++probed) {
            if (keyAt(slot) == kEmptyKey) {
                setSlot(slot, key, value);
                ++count_;
                return true;
            }
            if (++slot == capacity_) slot = 0;
        }
        return false;
    }

    // Rehashes every entry into `newCapacity` slots (at most kMaxSlots).
    void grow(uint64_t newCapacity) {
        std::unique_ptr<Key[]> oldKeys[kPageCount];
        std::unique_ptr<Value[]> oldValues[kPageCount];
        for (int p = 0; p < kPageCount; ++p)
            oldKeys[p] = std::move(keys_[p]), oldValues[p] = std::move(values_[p]);
        const uint64_t oldSlots = slotCount_;
        capacity_ = std::min(newCapacity, kMaxSlots);
        count_ = 0;
        slotCount_ = 0;
        allocateUpTo(capacity_);
        for (uint64_t i = 0; i < oldSlots; ++i) {
            const Key k = oldKeys[pageOf(i)][offsetOf(i)];
            if (k != kEmptyKey) insert(k, oldValues[pageOf(i)][offsetOf(i)]);
        }
    }

    // Every key removed; capacity and pages stay.
    void clear() {
        for (uint64_t i = 0; i < slotCount_; ++i) setSlot(i, kEmptyKey, Value(0));
        count_ = 0;
    }

    // Removes the entry in `slot` (a result of find), shifting later keys
    // of the run back so that each stays reachable from its start slot.
    void erase(uint64_t slot) {
        --count_;
        uint64_t hole = slot;
        uint64_t d = hole;
        for (;;) {
            if (++d == capacity_) d = 0;
            const Key k = keyAt(d);
            if (k == kEmptyKey) break;
            const uint64_t home = hash(k) % capacity_;
            const bool stays = hole < d ? (hole < home && home <= d) : (home > hole || home <= d);
            if (stays) continue;
            setSlot(hole, k, valueAt(d));
            hole = d;
        }
        setSlot(hole, kEmptyKey, Value(~std::make_unsigned_t<Value>(0)));
    }

private:
    static int pageOf(uint64_t slot) {
        const uint64_t q = slot / kPageBase;
        return q < 2 ? int(q) : int(std::bit_width(q));
    }
    static uint64_t offsetOf(uint64_t slot) {
        const uint64_t q = slot / kPageBase;
        return q < 2 ? slot % kPageBase : slot - (kPageBase << (std::bit_width(q) - 1));
    }
    static uint64_t pageSize(int page) { return page == 0 ? kPageBase : kPageBase << (page - 1); }

    void allocateUpTo(uint64_t slots) {
        for (int p = 0; p < kPageCount && slotCount_ < slots; ++p) {
            if (keys_[p]) continue;
            const uint64_t n = pageSize(p);
            keys_[p] = std::make_unique<Key[]>(n);
            values_[p] = std::make_unique<Value[]>(n);
            for (uint64_t i = 0; i < n; ++i) keys_[p][i] = kEmptyKey;
            if constexpr (std::is_signed_v<Value>)
                for (uint64_t i = 0; i < n; ++i) values_[p][i] = Value(-1);
            slotCount_ += n;
        }
    }
    void setSlot(uint64_t slot, Key key, Value value) {
        keys_[pageOf(slot)][offsetOf(slot)] = key;
        values_[pageOf(slot)][offsetOf(slot)] = value;
    }

    uint64_t capacity_ = 0;
    uint64_t count_ = 0;
    uint64_t slotCount_ = 0;
    std::unique_ptr<Key[]> keys_[kPageCount];
    std::unique_ptr<Value[]> values_[kPageCount];
};

} // namespace qv::css
