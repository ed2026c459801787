#pragma once
// A store of rarely used per-widget records addressed by 16-bit handles
// (0xFFFF = none). Records never move once allocated. The handle order is
// dense: positions below the live count are in use and the rest are free
// handles, so allocation and release are O(1) and keep handles stable.
//
// The three tables are split into blocks: blocks 0 and 1 hold kBlockSize
// entries each and block k >= 2 holds kBlockSize << (k - 1), so the
// capacity doubles with each block (256, 512, 1024 ... 32768, then 65535).
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "render/handle_set.h"

namespace qv {

// kNoHandle (0xFFFF) comes with the handle sets of the renderer.

// Record is default-constructible; a fresh record is Record{}. Release
// destroys the record (so owned strings and tables let go of what they
// hold), zeroes its memory and constructs it again empty.
template <class Record> class AttributePool {
public:
    static constexpr uint32_t kBlockSize = 256;
    static constexpr uint32_t kMaxCapacity = 0xFFFF;
    static constexpr int kMaxBlocks = 9; // 256 * 2^8 = 65536 covers 65535

    explicit AttributePool(uint32_t firstCapacity = kBlockSize) { grow(firstCapacity); }
    ~AttributePool() {
        for (int b = 0; b < kMaxBlocks; ++b) {
            if (!blocks_[b].records) continue;
            Record* records = blocks_[b].records;
            for (uint32_t i = 0; i < blockLength(b); ++i) records[i].~Record();
            ::operator delete(static_cast<void*>(records));
            delete[] blocks_[b].dense;
            delete[] blocks_[b].reverse;
        }
    }
    AttributePool(const AttributePool&) = delete;
    AttributePool& operator=(const AttributePool&) = delete;

    uint32_t capacity() const { return capacity_; }
    uint32_t liveCount() const { return live_; }

    // A handle to a fresh record, or kNoHandle when the pool holds 65535 records.
    uint16_t allocate() {
        if (live_ >= capacity_) {
            if (live_ > 0xFFFE) return kNoHandle;
            grow(capacity_ >= 32768 ? kMaxCapacity : capacity_ * 2);
            if (live_ >= capacity_) return kNoHandle;
        }
        const uint16_t handle = dense(live_);
        reverse(handle) = uint16_t(live_);
        ++live_;
        Record* r = slot(handle);
        r->~Record();
        new (r) Record();
        return handle;
    }

    void release(uint16_t handle) {
        if (handle == kNoHandle || handle >= capacity_) return;
        const uint32_t pos = reverse(handle);
        if (pos >= live_ || dense(pos) != handle) return; // not live
        Record* r = slot(handle);
        r->~Record();
        std::memset(static_cast<void*>(r), 0, sizeof(Record));
        new (r) Record();
        --live_;
        const uint16_t last = dense(live_);
        dense(live_) = handle;
        reverse(last) = uint16_t(pos);
        dense(pos) = last;
    }

    // The live record of a handle, or null.
    Record* record(uint16_t handle) {
        if (handle == kNoHandle || handle >= capacity_) return nullptr;
        const uint32_t pos = reverse(handle);
        if (pos >= live_ || dense(pos) != handle) return nullptr;
        return slot(handle);
    }

    void grow(uint32_t newCapacity) {
        if (newCapacity > kMaxCapacity) newCapacity = kMaxCapacity;
        while (capacity_ < newCapacity) {
            const int b = blockOf(capacity_);
            const uint32_t len = blockLength(b);
            Block& block = blocks_[b];
            block.records = static_cast<Record*>(::operator new(sizeof(Record) * len));
            std::memset(static_cast<void*>(block.records), 0, sizeof(Record) * len);
            for (uint32_t i = 0; i < len; ++i) new (&block.records[i]) Record();
            block.dense = new uint16_t[len];
            block.reverse = new uint16_t[len];
            const uint32_t start = blockStart(b);
            for (uint32_t i = 0; i < len; ++i) {
                const uint32_t index = start + i;
                block.dense[i] = uint16_t(index < kMaxCapacity ? index : kNoHandle);
                block.reverse[i] = uint16_t(index < kMaxCapacity ? index : kNoHandle);
            }
            capacity_ = start + len;
            if (capacity_ > kMaxCapacity) capacity_ = kMaxCapacity;
        }
    }

    // Calls f(handle, record) for every live record.
    template <class F> void forEachLive(F&& f) {
        for (uint32_t pos = 0; pos < live_; ++pos) {
            const uint16_t h = dense(pos);
            f(h, *slot(h));
        }
    }

private:
    struct Block {
        Record* records = nullptr;
        uint16_t* dense = nullptr;
        uint16_t* reverse = nullptr;
    };

    static uint32_t blockLength(int b) { return b < 2 ? kBlockSize : kBlockSize << (b - 1); }
    static uint32_t blockStart(int b) { return b < 2 ? kBlockSize * uint32_t(b) : kBlockSize << (b - 1); }
    static int blockOf(uint32_t index) {
        const uint32_t q = index / kBlockSize;
        if (q < 2) return int(q);
        int bits = 0;
        for (uint32_t v = q; v; v >>= 1) ++bits;
        return bits;
    }
    static uint32_t offsetOf(uint32_t index, int b) { return index - blockStart(b); }

    Record* slot(uint32_t index) {
        const int b = blockOf(index);
        return &blocks_[b].records[offsetOf(index, b)];
    }
    uint16_t& dense(uint32_t index) {
        const int b = blockOf(index);
        return blocks_[b].dense[offsetOf(index, b)];
    }
    uint16_t& reverse(uint32_t index) {
        const int b = blockOf(index);
        return blocks_[b].reverse[offsetOf(index, b)];
    }

    Block blocks_[kMaxBlocks];
    uint32_t capacity_ = 0;
    uint32_t live_ = 0;
};

} // namespace qv
