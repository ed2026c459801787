#pragma once
// RectList: a list of rectangles that accumulates invalidated regions.
// Rectangles added with addUnion never overlap; add with coalescing merges
// aligned neighbours into one rectangle. Only allocation can fail: the
// operations then answer false and keep what was added so far.
#include "base/rect.h"

#include <cstdint>

namespace jx {

class RectList {
public:
    RectList() = default;
    ~RectList();
    RectList(const RectList&) = delete;
    RectList& operator=(const RectList&) = delete;
    RectList(RectList&& other) noexcept;
    RectList& operator=(RectList&& other) noexcept;

    // Appends `r`; with `coalesce`, first merges it with an adjacent, aligned
    // rectangle of the list (searched from the back), repeatedly.
    bool add(const Rect& r, bool coalesce);
    // Adds the parts of `r` outside `cut` (up to four bands: above, left,
    // right, below), without coalescing.
    bool addDifference(const Rect& r, const Rect& cut);
    // Adds `r` so that the list covers the union without overlaps.
    bool addUnion(const Rect& r);
    // Count 0, storage freed.
    void reset();

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    const Rect* data() const { return rects_; }
    const Rect& operator[](int32_t i) const { return rects_[i]; }
    const Rect* begin() const { return rects_; }
    const Rect* end() const { return rects_ + count_; }

private:
    bool append(const Rect& r);
    void removeAt(int32_t i);

    Rect* rects_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

} // namespace jx
