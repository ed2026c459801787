#pragma once
// Arrays that grow by whole segments whose addresses never move, so element
// addresses stay valid while the array grows. Segment 0 holds the first
// First elements (256 unless told); segment k (k >= 1) holds the
// First x 2^(k-1) elements that start at index First x 2^(k-1). With 256,
// nine segments hold 65,536 elements and sixteen hold 8,388,608; with 16,
// thirteen hold 65,536.
//
// SegmentedHandleStore hands out 16-bit handles of records kept in such
// arrays: a dense list of the handles in use followed by the free handles in
// the order they will be handed out, and a reverse index from handle to
// position in the dense list.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace jx {

namespace segmented_internal {
// Zeroed memory for one segment; running out of memory aborts.
void* allocateSegment(size_t bytes);
} // namespace segmented_internal

template <class T, int Segments, uint32_t First = 256> class SegmentedArray {
    static_assert(std::is_trivially_copyable_v<T>, "segment elements are copied as bytes");
    static_assert(Segments >= 1 && Segments <= 24);
    static_assert(std::has_single_bit(First), "the first segment is a power of two");

public:
    static constexpr int kFirstShift = std::countr_zero(First);
    static constexpr uint64_t kMaxCount = uint64_t(First) << (Segments - 1);

    static constexpr uint64_t segmentSize(int k) { return k == 0 ? First : uint64_t(First) << (k - 1); }
    static constexpr uint64_t segmentStart(int k) { return k == 0 ? 0 : uint64_t(First) << (k - 1); }
    static constexpr int segmentOf(uint64_t index) {
        return index < First ? 0 : static_cast<int>(std::bit_width(index >> kFirstShift));
    }

    SegmentedArray() = default;
    ~SegmentedArray() { freeSegments(); }
    SegmentedArray(const SegmentedArray&) = delete;
    SegmentedArray& operator=(const SegmentedArray&) = delete;

    uint64_t size() const { return count_; }
    // No range check.
    T& operator[](uint64_t index) {
        const int k = segmentOf(index);
        return segments_[k][index - segmentStart(k)];
    }
    const T& operator[](uint64_t index) const {
        const int k = segmentOf(index);
        return segments_[k][index - segmentStart(k)];
    }
    T* segment(int k) const { return segments_[k]; }

    // Shrinking only lowers the count (segments are kept); growing allocates
    // each missing segment whole and writes `fill` into every new element.
    // False (nothing changed) beyond kMaxCount.
    bool resize(uint64_t count, T fill = T{}) {
        if (count > kMaxCount) return false;
        if (count > count_) {
            for (int k = count_ ? segmentOf(count_ - 1) : 0; k <= segmentOf(count - 1); ++k)
                if (!segments_[k])
                    segments_[k] =
                        static_cast<T*>(segmented_internal::allocateSegment(sizeof(T) * segmentSize(k)));
            for (uint64_t i = count_; i < count; ++i) (*this)[i] = fill;
        }
        count_ = count;
        return true;
    }
    // Grows to `count` (nothing when it is not larger), filling the new elements.
    bool growFill(uint64_t count, T fill) { return count <= count_ || resize(count, fill); }

    void swap(SegmentedArray& other) {
        for (int k = 0; k < Segments; ++k) {
            T* s = segments_[k];
            segments_[k] = other.segments_[k];
            other.segments_[k] = s;
        }
        const uint64_t c = count_;
        count_ = other.count_;
        other.count_ = c;
    }

    void freeSegments() {
        for (T*& s : segments_) {
            std::free(s);
            s = nullptr;
        }
        count_ = 0;
    }

private:
    uint64_t count_ = 0;
    T* segments_[Segments] = {};
};

// First is the size of the first block of handles; Segments must let the
// tables reach 65,536 entries.
template <class Record, int Segments = 9, uint32_t First = 256> class SegmentedHandleStore {
    static_assert((uint64_t(First) << (Segments - 1)) >= 65536, "the tables hold every handle");

public:
    static constexpr uint16_t kNoHandle = 0xFFFF;
    static constexpr uint32_t kMaxHandles = 0xFFFF;

    uint16_t count() const { return count_; }
    // Number of handles the store can hand out before it grows.
    uint32_t capacity() const {
        return static_cast<uint32_t>(dense_.size() > kMaxHandles ? kMaxHandles : dense_.size());
    }

    // Makes room for `capacity` handles; new handles are handed out in
    // increasing order and their records start zeroed.
    void grow(uint16_t capacity) {
        const uint64_t have = capacity_();
        if (have >= capacity) return;
        dense_.resize(capacity);
        for (uint64_t i = have; i < capacity; ++i) dense_[i] = static_cast<uint16_t>(i);
        if (reverse_.size() > capacity)
            reverse_.resize(capacity);
        else
            reverse_.growFill(capacity, kNoHandle);
        records_.growFill(capacity, zeroRecord());
    }

    // A new handle with its record initialised, or kNoHandle when all
    // 65,535 handles are in use.
    uint16_t allocate() {
        if (count_ >= capacity_()) {
            if (count_ >= kMaxHandles) return kNoHandle;
            const uint64_t doubled = 2 * capacity_();
            grow(static_cast<uint16_t>(doubled < First         ? First
                                       : doubled > kMaxHandles ? kMaxHandles
                                                               : doubled));
        }
        const uint16_t handle = dense_[count_];
        reverse_[handle] = count_;
        ++count_;
        records_[handle] = Record{};
        return handle;
    }

    // Returns a handle in use to the store; it is the next one handed out.
    // Its record is zeroed.
    bool release(uint16_t handle) {
        if (!isValid(handle)) return false;
        records_[handle] = zeroRecord();
        const uint16_t position = reverse_[handle];
        const uint16_t last = dense_[count_ - 1];
        dense_[position] = last;
        reverse_[last] = position;
        dense_[count_ - 1] = handle;
        reverse_[handle] = kNoHandle;
        --count_;
        return true;
    }

    // Frees every handle at once: the next handles are 0, 1, 2, ... again.
    // Nothing happens while no handle is in use (the free order stays).
    void reset() {
        if (count_ == 0) return;
        clearRecords();
        count_ = 0;
        const uint64_t n = capacity_();
        for (uint64_t i = 0; i < n; ++i) {
            dense_[i] = static_cast<uint16_t>(i);
            reverse_[i] = kNoHandle;
        }
    }
    // Zeroes every record; nothing while no handle is in use.
    void clearRecords() {
        if (count_ == 0) return;
        for (uint64_t i = 0; i < records_.size(); ++i) records_[i] = zeroRecord();
    }

    // Frees every table: no handle is in use and the capacity is 0 (the
    // next allocation grows the tables again).
    void freeTables() {
        count_ = 0;
        dense_.freeSegments();
        reverse_.freeSegments();
        records_.freeSegments();
    }

    bool isValid(uint16_t handle) const { return handle < reverse_.size() && reverse_[handle] != kNoHandle; }
    // The record of a handle in use, or null.
    Record* get(uint16_t handle) { return isValid(handle) ? &records_[handle] : nullptr; }
    const Record* get(uint16_t handle) const { return isValid(handle) ? &records_[handle] : nullptr; }
    // The handle at a position of the dense list (0 .. count - 1 are in use).
    uint16_t handleAt(uint16_t position) const {
        return position < dense_.size() ? dense_[position] : kNoHandle;
    }
    uint16_t positionOf(uint16_t handle) const { return isValid(handle) ? reverse_[handle] : kNoHandle; }

    // The record of a handle whether or not it is in use (no range check).
    Record& recordAt(uint16_t handle) { return records_[handle]; }
    const Record& recordAt(uint16_t handle) const { return records_[handle]; }

private:
    uint64_t capacity_() const { return dense_.size() > kMaxHandles ? kMaxHandles : dense_.size(); }
    static Record zeroRecord() {
        Record r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        return r;
    }

    uint16_t count_ = 0;
    SegmentedArray<uint16_t, Segments, First> dense_;
    SegmentedArray<uint16_t, Segments, First> reverse_;
    SegmentedArray<Record, Segments, First> records_;
};

} // namespace jx
