/*
 * Keeps the used area of a page as nodes sorted by x, each holding its height up to the next
 * node's x, or up to the page width for the last one. findPosition scans the nodes for the lowest
 * fit and hands the winner to addLevel, which raises the outline and merges what it can.
 * buildFromRects instead sweeps a set of finished rectangles from left to right and writes the
 * nodes afresh. An outline with no nodes accepts nothing, so init or reset has to come before the
 * first placement.
 */
#include "render/skyline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/block_allocator.h"

namespace qv {

Skyline::~Skyline() {
    std::free(nodes_);
}

bool Skyline::init(int32_t width, int32_t height, int32_t capacity) {
    width_ = width;
    height_ = height;
    count_ = 0;
    // A capacity of 300 becomes 512. An array that is already larger is kept, because reserve
    // never shrinks.
    int32_t cap = capacity <= 0 ? 256 : nextPowerOfTwo(capacity);
    if (!reserve(cap)) return false;
    reset();
    return true;
}

void Skyline::reset() {
    if (capacity_ < 1 && !reserve(1)) {
        count_ = 0;
        return;
    }
    nodes_[0] = {0, 0};
    count_ = 1;
}

bool Skyline::reserve(int32_t n) {
    if (capacity_ >= n) return true;
    int32_t cap = nextPowerOfTwo(n);
    // The result goes to a local first: when realloc fails the old array is still valid, and
    // nodes_ must keep pointing to it.
    auto* grown = static_cast<SkylineNode*>(std::realloc(nodes_, sizeof(SkylineNode) * size_t(cap)));
    if (!grown) return false;
    nodes_ = grown;
    capacity_ = cap;
    return true;
}

bool Skyline::copyFrom(const Skyline& other) {
    // Room for at least one node is reserved even when the source is empty. Reserving comes before
    // any field changes, so a failure leaves this outline as it was.
    if (!reserve(std::max(other.count_, 1))) return false;
    if (other.count_) std::memcpy(nodes_, other.nodes_, sizeof(SkylineNode) * size_t(other.count_));
    count_ = other.count_;
    width_ = other.width_;
    height_ = other.height_;
    return true;
}

bool Skyline::findPosition(int32_t w, int32_t h, int32_t& outX, int32_t& outY) {
    if (w > width_ || h > height_ || count_ == 0) return false;
    // The largest y at which h still fits the page, so this first bound rejects places that would
    // run over the bottom edge.
    int32_t bestY = height_ - h;
    int32_t bestNode = -1;
    int32_t bestSpan = width_;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t xi = nodes_[i].x;
        // Nodes are sorted by x, so no later node can fit the width either.
        if (xi > width_ - w) break;
        int32_t y = nodes_[i].y;
        if (y > bestY) continue;
        bool skip = false;
        // The rectangle rests on the highest node it spans, so y climbs to that height, and the
        // node is given up once it passes the best so far.
        for (int32_t j = i + 1; j < count_ && nodes_[j].x < xi + w; ++j) {
            const int32_t yj = nodes_[j].y;
            if (yj > y) {
                if (yj > bestY) {
                    skip = true;
                    break;
                }
                y = yj;
            }
        }
        if (skip) continue;
        const int32_t span = nodeEnd(i) - xi;
        // Equal heights go to the narrower node, which leaves wide stretches open.
        if (bestNode < 0 || y < bestY || (y == bestY && span < bestSpan)) {
            bestNode = i;
            bestY = y;
            bestSpan = span;
        }
    }
    if (bestNode < 0) return false;
    const int32_t x = nodes_[bestNode].x;
    if (!addLevel(bestNode, x, bestY, w, h)) return false;
    outX = x;
    outY = bestY;
    return true;
}

// On a 64 wide empty page, a 16 x 8 rectangle gives (0,8), (16,0). A second one placed at x 16 has
// the same top as its left neighbour, which is extended, giving (0,8), (32,0).
bool Skyline::addLevel(int32_t i, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (i < 0 || i >= count_) return false;
    const int32_t top = y + h;
    const int32_t right = x + w;
    if (i > 0 && nodes_[i - 1].y == top) {
        --i;
    } else if (nodes_[i].x >= x && nodeEnd(i) <= right) {
        nodes_[i] = {int16_t(x), int16_t(top)};
    } else if (i + 1 < count_ && nodes_[i].y == top) {
        nodes_[i].x = int16_t(x);
    } else {
        // The segment covers only part of node i, which moves up one place and is cut back by the
        // loop below.
        if (!reserve(count_ + 1)) return false;
        std::memmove(nodes_ + i + 1, nodes_ + i, sizeof(SkylineNode) * size_t(count_ - i));
        nodes_[i] = {int16_t(x), int16_t(top)};
        ++count_;
    }
    // Nodes under the new segment move to its right edge; those that end
    // inside it are covered.
    int32_t j = i + 1;
    while (j < count_ && nodes_[j].x < right) {
        nodes_[j].x = int16_t(right);
        if (nodeEnd(j) > right) break;
        ++j;
    }
    // Followers at the new segment's height are dropped along with the covered nodes, so the
    // segment runs on through them.
    int32_t firstKept = j;
    while (firstKept < count_ && nodes_[firstKept].y == nodes_[i].y) ++firstKept;
    const int32_t removed = firstKept - (i + 1);
    if (removed > 0) {
        std::memmove(nodes_ + i + 1, nodes_ + firstKept, sizeof(SkylineNode) * size_t(count_ - firstKept));
        count_ -= removed;
    }
    return true;
}

void Skyline::setSize(int32_t width, int32_t height) {
    // The added strip starts as its own node at height 0. The last node ends at width_, so it
    // would otherwise stretch over the strip at its own height.
    if (width > width_ && reserve(count_ + 1)) nodes_[count_++] = {int16_t(width_), 0};
    width_ = width;
    height_ = height;
}

bool Skyline::buildFromRects(const SkylineRect* rects, int32_t n) {
    if (!rects || n < 1) return true;
    count_ = 0;
    // Each rectangle has two edges and each edge adds at most one node, plus the starting node.
    if (!reserve(2 * n + 1)) return false;
    // Temporary index arrays of the calling thread's block allocator: the
    // rectangles by left edge and by right edge, and a max-heap of the
    // active ones by bottom edge (rectangles that ended are dropped lazily).
    jx::BlockAllocator& scratch = jx::threadAllocator();
    int32_t* byLeft = scratch.allocateArray<int32_t>(size_t(n));
    int32_t* byRight = scratch.allocateArray<int32_t>(size_t(n));
    int32_t* heap = scratch.allocateArray<int32_t>(size_t(n));
    if (!byLeft || !byRight || !heap) {
        scratch.free(byLeft);
        scratch.free(byRight);
        scratch.free(heap);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) byLeft[i] = byRight[i] = i;
    auto right = [&](int32_t i) { return int32_t(rects[i].x) + rects[i].w; };
    auto bottom = [&](int32_t i) { return int32_t(rects[i].y) + rects[i].h; };
    std::sort(byLeft, byLeft + n, [&](int32_t a, int32_t b) {
        return rects[a].x != rects[b].x ? rects[a].x < rects[b].x : rects[a].y < rects[b].y;
    });
    std::sort(byRight, byRight + n, [&](int32_t a, int32_t b) {
        return right(a) != right(b) ? right(a) < right(b) : rects[a].y < rects[b].y;
    });
    auto lowerBottom = [&](int32_t a, int32_t b) { return bottom(a) < bottom(b); };
    int32_t heapSize = 0;
    nodes_[0] = {0, 0};
    count_ = 1;
    int32_t li = 0, ri = 0;
    while (ri < n) {
        // The next event is the nearer of the next right and left edge. With width 20, rectangles
        // (0,0,10,5) and (4,0,10,8) give events 0, 4, 10 and 14 and the nodes (0,5), (4,8),
        // (14,0); at 10 the height stays 8, so no node is added.
        const int32_t d = (li >= n || right(byRight[ri]) <= rects[byLeft[li]].x)
                              ? right(byRight[ri])
                              : int32_t(rects[byLeft[li]].x);
        while (ri < n && right(byRight[ri]) <= d) ++ri;
        while (li < n && rects[byLeft[li]].x <= d) {
            heap[heapSize++] = byLeft[li++];
            std::push_heap(heap, heap + heapSize, lowerBottom);
        }
        while (heapSize > 0 && right(heap[0]) <= d) std::pop_heap(heap, heap + heapSize--, lowerBottom);
        const int32_t c = heapSize > 0 ? bottom(heap[0]) : 0;
        if (count_ == 1 && d == 0)
            nodes_[0].y = int16_t(c);
        else if (d < width_ && c != nodes_[count_ - 1].y)
            nodes_[count_++] = {int16_t(d), int16_t(c)};
    }
    scratch.free(heap);
    scratch.free(byRight);
    scratch.free(byLeft);
    return true;
}

int64_t Skyline::areaUnder() const {
    int64_t area = 0;
    // The product is widened to 64 bits before summing. The outline (0,8), (32,0) on a 64 wide
    // page gives 8 * 32 = 256.
    for (int32_t i = 0; i < count_; ++i) area += int64_t(nodes_[i].y) * (nodeEnd(i) - nodes_[i].x);
    return area;
}

int32_t Skyline::highestY() const {
    int32_t top = 0;
    for (int32_t i = 0; i < count_; ++i) top = std::max<int32_t>(top, nodes_[i].y);
    return top;
}

} // namespace qv
