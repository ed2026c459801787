#pragma once
// A segmented handle store: records addressed by 16-bit handles (0xFFFF
// none or full) in segments of 256, 256, 512, 1024 ... records (segment
// k >= 2 holds 256 << (k - 1) slots and starts at that same slot) that are
// only ever added, so records never move while their handles live. The
// capacity doubles from 256 up to 65535; a dense array keeps the handles
// in use first, with a reverse array from handle to dense position, so a
// freed handle is the next one handed out. The records stay constructed:
// the owner clears a slot when it hands it out. UI thread only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::css {

template <class Record> class HandleStore {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint32_t kMaxHandles = 0xFFFF;
    static constexpr uint32_t kFirstSegment = 256;

    // `initialSlots` > 0 makes the first segment at once.
    explicit HandleStore(uint32_t initialSlots = 0) {
        if (initialSlots) grow();
    }
    HandleStore(const HandleStore&) = delete;
    HandleStore& operator=(const HandleStore&) = delete;

    // A handle from the free part of the dense array, growing first when
    // every slot is in use; kNone when the store is full.
    uint16_t allocate() {
        if (count_ >= limit_) return kNone;
        if (count_ == capacity_ && !grow()) return kNone;
        const uint16_t handle = dense_[count_];
        position_[handle] = uint16_t(count_++);
        return handle;
    }
    // Moves a handle in use to the end of the live part (swapping it with
    // the last live handle); false for a handle not in use.
    bool free(uint16_t handle) {
        if (!inUse(handle)) return false;
        const uint16_t at = position_[handle];
        const uint16_t last = dense_[--count_];
        dense_[at] = last, position_[last] = at;
        dense_[count_] = handle, position_[handle] = uint16_t(count_);
        return true;
    }
    bool inUse(uint16_t handle) const { return handle < capacity_ && position_[handle] < count_; }
    // The record of a handle in use, or null.
    Record* find(uint16_t handle) { return inUse(handle) ? &at(handle) : nullptr; }
    // The slot of any handle below the capacity.
    Record& at(uint32_t slot) {
        if (slot < kFirstSegment) return segments_[0][slot];
        const uint32_t segment = 32 - uint32_t(__builtin_clz(slot / kFirstSegment)); // 1 for 256..511
        return segments_[segment][slot - (kFirstSegment << (segment - 1))];
    }
    template <class F> void forEachInUse(F&& f) {
        for (uint32_t i = 0; i < count_; ++i) f(at(dense_[i]));
    }
    // Empties the store in place, keeping its segments: `clear` is called
    // on every slot, no handle is in use, and handles are handed out from
    // 0 upwards again.
    template <class F> void reset(F&& clear) {
        for (uint32_t h = 0; h < capacity_; ++h) {
            clear(at(h));
            dense_[h] = uint16_t(h);
            position_[h] = kNone;
        }
        count_ = 0;
    }
    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    // Hands out at most `handles` handles at once (tests fill a store this way).
    void setLimit(uint32_t handles) { limit_ = std::min(handles, kMaxHandles); }

private:
    // Twice the slots the segments cover (256 when empty), 0xFFFF at most.
    bool grow() {
        const uint32_t target = segments_.empty() ? kFirstSegment : std::min(coveredSlots_ * 2, kMaxHandles);
        if (target <= capacity_) return false;
        while (coveredSlots_ < target) {
            const uint32_t size = segments_.empty() ? kFirstSegment : coveredSlots_;
            segments_.push_back(std::make_unique<Record[]>(size));
            coveredSlots_ += size;
        }
        dense_.resize(target);
        position_.resize(target, kNone);
        for (uint32_t h = capacity_; h < target; ++h) dense_[h] = uint16_t(h), position_[h] = uint16_t(h);
        capacity_ = target;
        return true;
    }

    std::vector<std::unique_ptr<Record[]>> segments_;
    uint32_t coveredSlots_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t limit_ = kMaxHandles;
    std::vector<uint16_t> dense_;    // handles; the first count_ are in use
    std::vector<uint16_t> position_; // each handle's place in dense_
};

} // namespace qv::css
