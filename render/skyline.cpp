#include "render/skyline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace qv {

Skyline::~Skyline() { std::free(nodes_); }

bool Skyline::init(int32_t width, int32_t height, int32_t capacity) {
    width_ = width;
    height_ = height;
    count_ = 0;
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
    auto* grown = static_cast<SkylineNode*>(std::realloc(nodes_, sizeof(SkylineNode) * size_t(cap)));
    if (!grown) return false;
    nodes_ = grown;
    capacity_ = cap;
    return true;
}

bool Skyline::copyFrom(const Skyline& other) {
    if (!reserve(std::max(other.count_, 1))) return false;
    if (other.count_) std::memcpy(nodes_, other.nodes_, sizeof(SkylineNode) * size_t(other.count_));
    count_ = other.count_;
    width_ = other.width_;
    height_ = other.height_;
    return true;
}

bool Skyline::findPosition(int32_t w, int32_t h, int32_t& outX, int32_t& outY) {
    if (w > width_ || h > height_ || count_ == 0) return false;
    int32_t bestY = height_ - h;
    int32_t bestNode = -1;
    int32_t bestSpan = width_;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t xi = nodes_[i].x;
        if (xi > width_ - w) break;
        int32_t y = nodes_[i].y;
        if (y > bestY) continue;
        bool skip = false;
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
    if (width > width_ && reserve(count_ + 1)) nodes_[count_++] = {int16_t(width_), 0};
    width_ = width;
    height_ = height;
}

bool Skyline::buildFromRects(const SkylineRect* rects, int32_t n) {
    if (!rects || n < 1) return true;
    count_ = 0;
    if (!reserve(2 * n + 1)) return false;
    std::vector<int32_t> byLeft(static_cast<size_t>(n)), byRight(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) byLeft[size_t(i)] = byRight[size_t(i)] = i;
    auto right = [&](int32_t i) { return int32_t(rects[i].x) + rects[i].w; };
    std::sort(byLeft.begin(), byLeft.end(), [&](int32_t a, int32_t b) {
        return rects[a].x != rects[b].x ? rects[a].x < rects[b].x : rects[a].y < rects[b].y;
    });
    std::sort(byRight.begin(), byRight.end(), [&](int32_t a, int32_t b) {
        return right(a) != right(b) ? right(a) < right(b) : rects[a].y < rects[b].y;
    });
    std::multiset<int32_t> bottoms;
    nodes_[0] = {0, 0};
    count_ = 1;
    int32_t li = 0, ri = 0;
    while (ri < n) {
        int32_t d;
        if (li >= n || right(byRight[size_t(ri)]) <= rects[byLeft[size_t(li)]].x) d = right(byRight[size_t(ri)]);
        else d = rects[byLeft[size_t(li)]].x;
        while (ri < n && right(byRight[size_t(ri)]) == d) {
            const SkylineRect& r = rects[byRight[size_t(ri)]];
            auto it = bottoms.find(int32_t(r.y) + r.h);
            if (it != bottoms.end()) bottoms.erase(it);
            ++ri;
        }
        while (li < n && rects[byLeft[size_t(li)]].x == d) {
            const SkylineRect& r = rects[byLeft[size_t(li)]];
            bottoms.insert(int32_t(r.y) + r.h);
            ++li;
        }
        const int32_t c = bottoms.empty() ? 0 : *bottoms.rbegin();
        if (count_ == 1 && d == 0) nodes_[0].y = int16_t(c);
        else if (d < width_ && c != nodes_[count_ - 1].y) nodes_[count_++] = {int16_t(d), int16_t(c)};
    }
    return true;
}

int64_t Skyline::areaUnder() const {
    int64_t area = 0;
    for (int32_t i = 0; i < count_; ++i) area += int64_t(nodes_[i].y) * (nodeEnd(i) - nodes_[i].x);
    return area;
}

int32_t Skyline::highestY() const {
    int32_t top = 0;
    for (int32_t i = 0; i < count_; ++i) top = std::max<int32_t>(top, nodes_[i].y);
    return top;
}

} // namespace qv
