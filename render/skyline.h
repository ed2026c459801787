#pragma once
// Skyline rectangle packer: the outline of a page's used area as a list of
// horizontal segments. Finds the lowest place where a rectangle fits and
// raises the outline over it; knows nothing about pixels or padding.
#include <cstdint>

namespace qv {

struct SkylineNode {
    int16_t x;
    int16_t y;
};

struct SkylineRect {
    int16_t x, y, w, h;
};

class Skyline {
public:
    Skyline() = default;
    Skyline(const Skyline&) = delete;
    Skyline& operator=(const Skyline&) = delete;
    ~Skyline();

    // Page size and node capacity (rounded up to a power of two, 256 when
    // not positive); one node (0, 0). False when the node array could not be
    // allocated (the skyline then has no nodes).
    bool init(int32_t width, int32_t height, int32_t capacity);

    // Places a w x h rectangle at the lowest fitting place; false when none.
    bool findPosition(int32_t w, int32_t h, int32_t& outX, int32_t& outY);
    bool addLevel(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    bool reserve(int32_t n);
    void setSize(int32_t width, int32_t height);
    // Replaces the outline with the upper envelope of the rectangles.
    bool buildFromRects(const SkylineRect* rects, int32_t count);
    // One node (0, 0).
    void reset();

    // Sum over nodes of node y times node span.
    int64_t areaUnder() const;
    int32_t highestY() const;

    int32_t nodeCount() const { return count_; }
    int32_t capacity() const { return capacity_; }
    const SkylineNode* nodes() const { return nodes_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Copy of the outline, used to undo a layout attempt.
    bool copyFrom(const Skyline& other);

private:
    int32_t nodeEnd(int32_t i) const { return i + 1 < count_ ? nodes_[i + 1].x : width_; }

    SkylineNode* nodes_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Smallest power of two not below n (1 for n <= 1).
inline int32_t nextPowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

} // namespace qv
