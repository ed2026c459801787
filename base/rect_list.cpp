#include "base/rect_list.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace jx {
namespace {

// q and r share a full edge: stacked with the same columns, or side by side
// with the same rows.
bool alignedNeighbours(const Rect& q, const Rect& r) {
    if (q.x == r.x && q.width == r.width) {
        if (int64_t(q.y) + q.height == r.y || int64_t(r.y) + r.height == q.y) return true;
    }
    if (q.y == r.y && q.height == r.height) {
        if (int64_t(q.x) + q.width == r.x || int64_t(r.x) + r.width == q.x) return true;
    }
    return false;
}

Rect boundingBox(const Rect& a, const Rect& b) {
    int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return Rect{int(left), int(top), int(right - left), int(bottom - top)};
}

} // namespace

RectList::~RectList() {
    reset();
}

RectList::RectList(RectList&& other) noexcept
    : rects_(std::exchange(other.rects_, nullptr)), count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

RectList& RectList::operator=(RectList&& other) noexcept {
    if (this != &other) {
        reset();
        rects_ = std::exchange(other.rects_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void RectList::reset() {
    delete[] rects_;
    rects_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

bool RectList::append(const Rect& r) {
    if (count_ == capacity_) {
        if (capacity_ > INT_MAX / 2) return false;
        int32_t grown = capacity_ <= 2 ? 4 : capacity_ * 2;
        Rect* bigger = new (std::nothrow) Rect[size_t(grown)]();
        if (!bigger) return false;
        std::copy(rects_, rects_ + count_, bigger);
        delete[] rects_;
        rects_ = bigger;
        capacity_ = grown;
    }
    rects_[count_++] = r;
    return true;
}

void RectList::removeAt(int32_t i) {
    rects_[i] = rects_[count_ - 1];
    --count_;
}

bool RectList::add(const Rect& r, bool coalesce) {
    Rect pending = r;
    // Each merge removes one rectangle, so the cascade ends.
    while (coalesce) {
        int32_t match = -1;
        for (int32_t i = count_ - 1; i >= 0; --i) {
            if (alignedNeighbours(rects_[i], pending)) {
                match = i;
                break;
            }
        }
        if (match < 0) break;
        Rect q = rects_[match];
        removeAt(match);
        if (!q.isEmpty() && !pending.isEmpty())
            pending = boundingBox(q, pending);
        else if (pending.isEmpty() && !q.isEmpty())
            pending = q;
    }
    return append(pending);
}

bool RectList::addDifference(const Rect& r, const Rect& c) {
    const int64_t rl = r.x, rt = r.y, rr = int64_t(r.x) + r.width, rb = int64_t(r.y) + r.height;
    const int64_t cl = c.x, ct = c.y, cr = int64_t(c.x) + c.width, cb = int64_t(c.y) + c.height;
    auto band = [this](int64_t l, int64_t t, int64_t rgt, int64_t btm) {
        if (rgt <= l || btm <= t) return true;
        return add(Rect{int(l), int(t), int(rgt - l), int(btm - t)}, false);
    };
    // The rows that c shares with r.
    const int64_t midTop = std::max(rt, ct), midBottom = std::min(rb, cb);
    if (!band(rl, rt, rr, std::min(ct, rb))) return false;
    if (!band(rl, midTop, std::min(cl, rr), midBottom)) return false;
    if (!band(std::max(cr, rl), midTop, rr, midBottom)) return false;
    return band(rl, std::max(cb, rt), rr, rb);
}

bool RectList::addUnion(const Rect& r) {
    if (!r.isEmpty()) {
        for (int32_t i = 0; i < count_; ++i) {
            const Rect& q = rects_[i];
            if (q.isEmpty() || !q.intersects(r)) continue;
            RectList parts;
            if (!parts.addDifference(r, q)) return false;
            for (const Rect& part : parts)
                if (!addUnion(part)) return false;
            return true;
        }
    }
    return add(r, true);
}

} // namespace jx
