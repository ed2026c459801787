#pragma once
// GlyphIndexMap: open-addressing map from a 32-bit key (a code point or a
// glyph key) to a 16-bit glyph record index. Keys and values live in
// segmented storage whose blocks never move: blocks 0 and 1 hold 256 slots
// each and block k (2..15) holds 256 x 2^(k-1), so the capacity stops at
// 0x800000 slots. The key 0xFFFFFFFF marks an empty slot and cannot be
// stored; a lookup that finds nothing answers 0xFFFF.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qv {

class GlyphIndexMap {
public:
    static constexpr uint32_t kEmptyKey = 0xFFFFFFFFu;
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint64_t kInitialCapacity = 256;
    static constexpr uint64_t kMaxCapacity = 0x800000;
    static constexpr int kMaxBlocks = 16;

    GlyphIndexMap() = default;
    GlyphIndexMap(const GlyphIndexMap&) = delete;
    GlyphIndexMap& operator=(const GlyphIndexMap&) = delete;

    static uint32_t hash(uint32_t key) {
        uint32_t h = key;
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    }
    // Block and offset of slot i.
    static void slotPlace(uint64_t i, int& block, uint64_t& offset) {
        if (i < 512) {
            block = int(i >> 8);
            offset = i & 255;
            return;
        }
        int b = 0;
        for (uint64_t v = i >> 8; v; v >>= 1) ++b;
        block = b;
        offset = i - (uint64_t(256) << (b - 1));
    }
    static uint64_t blockSlots(int k) { return k < 2 ? 256 : uint64_t(256) << (k - 1); }

    uint64_t capacity() const { return capacity_; }
    uint64_t count() const { return count_; }
    // Start of a block's key storage (null before it exists); for tests.
    const uint32_t* blockKeys(int k) const { return k >= 0 && k < kMaxBlocks ? keys_[k].get() : nullptr; }

    uint16_t find(uint32_t key) const {
        if (key == kEmptyKey || count_ == 0 || !keys_[0]) return kNone;
        uint64_t slot = hash(key) % capacity_;
        for (uint64_t probed = 0; probed < capacity_; ++probed) {
            const uint32_t k = keyAt(slot);
            if (k == key) return valueAt(slot);
            if (k == kEmptyKey) return kNone;
            if (++slot == capacity_) slot = 0;
        }
        return kNone;
    }

    // False for the empty key, a key already present (its value stays) or
    // a full map.
    bool insert(uint32_t key, uint16_t value) {
        if (key == kEmptyKey) return false;
        if (!keys_[0] && !ensureBlocks(capacity_)) return false;
        if (count_ >= capacity_ * 3 / 4) {
            const uint64_t grown = std::min<uint64_t>(capacity_ * 2, kMaxCapacity);
            if (grown > capacity_) rebuild(grown);
        }
        return place(key, value);
    }

    void clear() {
        for (int k = 0; k < kMaxBlocks && keys_[k]; ++k) fillBlock(k);
        count_ = 0;
    }
    // Gives the storage back; the map starts again at 256 slots.
    void release() {
        for (int k = 0; k < kMaxBlocks; ++k) keys_[k].reset(), values_[k].reset();
        capacity_ = kInitialCapacity;
        count_ = 0;
    }

private:
    uint32_t& keyAt(uint64_t i) const {
        int b;
        uint64_t o;
        slotPlace(i, b, o);
        return keys_[b][o];
    }
    uint16_t& valueAt(uint64_t i) const {
        int b;
        uint64_t o;
        slotPlace(i, b, o);
        return values_[b][o];
    }
    void fillBlock(int k) {
        std::memset(keys_[k].get(), 0xFF, blockSlots(k) * sizeof(uint32_t));
        std::memset(values_[k].get(), 0xFF, blockSlots(k) * sizeof(uint16_t));
    }
    // Allocates the blocks that slots 0 .. capacity - 1 need.
    bool ensureBlocks(uint64_t capacity) {
        uint64_t covered = 0;
        for (int k = 0; k < kMaxBlocks && covered < capacity; ++k) {
            if (!keys_[k]) {
                keys_[k].reset(new (std::nothrow) uint32_t[blockSlots(k)]);
                values_[k].reset(new (std::nothrow) uint16_t[blockSlots(k)]);
                if (!keys_[k] || !values_[k]) {
                    keys_[k].reset(), values_[k].reset();
                    return false;
                }
                fillBlock(k);
            }
            covered += blockSlots(k);
        }
        return covered >= capacity;
    }
    bool place(uint32_t key, uint16_t value) {
        uint64_t slot = hash(key) % capacity_;
        for (uint64_t probed = 0; probed < capacity_; ++probed) {
            uint32_t& k = keyAt(slot);
            if (k == key) return false;
            if (k == kEmptyKey) {
                k = key;
                valueAt(slot) = value;
                ++count_;
                return true;
            }
            if (++slot == capacity_) slot = 0;
        }
        return false;
    }
    // New blocks are added where they are missing; the pairs are inserted
    // again at the new capacity, so existing blocks keep their addresses.
    void rebuild(uint64_t capacity) {
        if (!ensureBlocks(capacity)) return;
        std::vector<std::pair<uint32_t, uint16_t>> pairs;
        pairs.reserve(size_t(count_));
        for (uint64_t i = 0; i < capacity_; ++i)
            if (keyAt(i) != kEmptyKey) pairs.emplace_back(keyAt(i), valueAt(i));
        clear();
        capacity_ = capacity;
        for (const auto& p : pairs) place(p.first, p.second);
    }

    uint64_t capacity_ = kInitialCapacity;
    uint64_t count_ = 0;
    std::unique_ptr<uint32_t[]> keys_[kMaxBlocks];
    std::unique_ptr<uint16_t[]> values_[kMaxBlocks];
};

} // namespace qv
