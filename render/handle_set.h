#pragma once
// Set of 16-bit handles with constant-time take, test and release: a dense
// order whose first `liveCount` entries are the live handles, and a reverse
// index giving each handle's position in that order.
#include <cstdint>
#include <memory>

namespace qv {

constexpr uint16_t kNoHandle = 0xFFFF;

class HandleSet {
public:
    HandleSet() = default;
    explicit HandleSet(uint16_t capacity, bool reverseUnset = false) { init(capacity, reverseUnset); }

    // Dense order 0..capacity-1; the reverse index is the identity, or all
    // 0xFFFF when reverseUnset (the liveness test does not depend on it).
    void init(uint16_t capacity, bool reverseUnset = false) {
        capacity_ = capacity;
        live_ = 0;
        dense_.reset(new uint16_t[capacity ? capacity : 1]);
        reverse_.reset(new uint16_t[capacity ? capacity : 1]);
        for (uint32_t i = 0; i < capacity; ++i) {
            dense_[i] = uint16_t(i);
            reverse_[i] = reverseUnset ? kNoHandle : uint16_t(i);
        }
    }

    bool isLive(uint16_t h) const {
        if (h >= capacity_) return false;
        const uint16_t p = reverse_[h];
        return p < live_ && dense_[p] == h;
    }
    bool full() const { return live_ >= capacity_; }

    // The next free handle, or 0xFFFF when the set is full.
    uint16_t take() {
        if (live_ >= capacity_) return kNoHandle;
        const uint16_t h = dense_[live_];
        reverse_[h] = live_;
        ++live_;
        return h;
    }

    // Takes a specific free handle: it moves to the end of the live range
    // and the handle found there takes its old place.
    bool takeSpecific(uint16_t h) {
        if (h >= capacity_ || isLive(h) || live_ >= capacity_) return false;
        uint16_t p = positionOf(h);
        const uint16_t other = dense_[live_];
        dense_[p] = other;
        reverse_[other] = p;
        dense_[live_] = h;
        reverse_[h] = live_;
        ++live_;
        return true;
    }

    // Releasing a handle that is not live changes nothing.
    bool release(uint16_t h) {
        if (!isLive(h)) return false;
        const uint16_t p = reverse_[h];
        const uint16_t lastPos = uint16_t(live_ - 1);
        const uint16_t last = dense_[lastPos];
        dense_[p] = last;
        reverse_[last] = p;
        dense_[lastPos] = h;
        reverse_[h] = lastPos;
        --live_;
        return true;
    }

    uint16_t liveCount() const { return live_; }
    uint16_t capacity() const { return capacity_; }
    uint16_t dense(uint16_t i) const { return dense_[i]; }

private:
    // Position of a free handle in the dense order (its reverse entry may
    // be unset when it was never taken).
    uint16_t positionOf(uint16_t h) const {
        const uint16_t p = reverse_[h];
        if (p < capacity_ && dense_[p] == h) return p;
        for (uint32_t i = live_; i < capacity_; ++i)
            if (dense_[i] == h) return uint16_t(i);
        return live_;
    }

    std::unique_ptr<uint16_t[]> dense_;
    std::unique_ptr<uint16_t[]> reverse_;
    uint16_t capacity_ = 0;
    uint16_t live_ = 0;
};

} // namespace qv
