#include "render/texture_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {

namespace {

constexpr uint16_t kKindMask = 0xC000;

uint32_t readRGBA(const uint8_t* s, uint32_t format) {
    switch (format) {
    case kAtlasCoverage:
        return 0x00FFFFFFu | (uint32_t(s[0]) << 24);
    case kAtlasRGB:
        return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | 0xFF000000u;
    case kAtlasRGBA:
        return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    default:
        return uint32_t(s[2]) | uint32_t(s[1]) << 8 | uint32_t(s[0]) << 16 | uint32_t(s[3]) << 24;
    }
}

// Converts one row of source pixels into page pixels.
void convertRow(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t format, bool fourBytes) {
    if (!fourBytes) {
        switch (format) {
        case kAtlasCoverage:
            std::memcpy(dst, src, size_t(count));
            return;
        case kAtlasRGB:
            std::memset(dst, 255, size_t(count));
            return;
        default:
            for (int32_t i = 0; i < count; ++i) dst[i] = src[4 * i + 3];
            return;
        }
    }
    switch (format) {
    case kAtlasCoverage:
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t v = 0x00FFFFFFu | (uint32_t(src[i]) << 24);
            std::memcpy(dst + 4 * i, &v, 4);
        }
        return;
    case kAtlasRGBA:
        std::memcpy(dst, src, size_t(count) * 4);
        return;
    default:
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t v = readRGBA(src + i * (format == kAtlasRGB ? 3 : 4), format);
            std::memcpy(dst + 4 * i, &v, 4);
        }
        return;
    }
}

int32_t sourceBytes(uint32_t format) {
    return format == kAtlasCoverage ? 1 : format == kAtlasRGB ? 3 : 4;
}

} // namespace

TextureAtlas::TextureAtlas(int32_t width, int32_t height, int32_t nodeCapacity, bool fourBytes)
    : fourBytes_(fourBytes ? 1 : 0), width_(width), height_(height) {
    handles_.init(uint16_t(kHandleCapacity));
    records_.reset(new AtlasRegion[kHandleCapacity]());
    lost_.reset(new uint8_t[kHandleCapacity]());
    dirty_ = {width_, height_, 0, 0};
    updateInverse();
    if (width <= 0 || height <= 0 || width > kMaxSupportedSide || height > kMaxSupportedSide) return;
    if (!skyline_.init(width, height, nodeCapacity)) return;
    page_ = static_cast<uint8_t*>(std::malloc(pageBytes(width, height)));
    if (!page_) {
        skyline_.init(width, height, 1);
        return;
    }
    reserveWhiteTexel(page_, width_ * bytesPerPixel());
}

TextureAtlas::~TextureAtlas() {
    std::free(page_);
    std::free(oldPage_);
}

void TextureAtlas::setMaxSide(int32_t side) {
    maxSide_ = std::clamp(side, 1, kMaxSupportedSide);
}

void TextureAtlas::updateInverse() {
    invWidth_ = width_ > 0 ? 1.0f / float(width_) : 0.0f;
    invHeight_ = height_ > 0 ? 1.0f / float(height_) : 0.0f;
}

void TextureAtlas::extendDirty(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    dirty_.minX = std::min(dirty_.minX, x0);
    dirty_.minY = std::min(dirty_.minY, y0);
    dirty_.maxX = std::max(dirty_.maxX, x1);
    dirty_.maxY = std::max(dirty_.maxY, y1);
}

void TextureAtlas::clearDirty() {
    dirty_ = {width_, height_, 0, 0};
}

void TextureAtlas::reserveWhiteTexel(uint8_t* buffer, int32_t stride) {
    int32_t x = 0, y = 0;
    if (!skyline_.findPosition(3, 3, x, y)) return;
    const int32_t bpp = bytesPerPixel();
    for (int32_t row = 0; row < 3; ++row) {
        uint8_t* dst = buffer + size_t(y + row) * size_t(stride) + size_t(x) * size_t(bpp);
        for (int32_t col = 0; col < 3; ++col) {
            const uint8_t v = (row < 2 && col < 2) ? 0xFF : 0x00;
            std::memset(dst + col * bpp, v, size_t(bpp));
        }
    }
    extendDirty(x, y, x + 3, y + 3);
}

void TextureAtlas::countAllocation(uint32_t kind) {
    if (kind == 2) ++evictableCount_;
    if (kind == 1) {
        ++persistentCount_;
        if (lastKind_ != 1) persistentRun_ = false;
    }
    lastKind_ = uint16_t(kind);
}

uint16_t TextureAtlas::allocateRegion(int32_t width, int32_t height, int32_t padding, uint32_t kind,
                                      uint32_t growMode, int32_t& outX, int32_t& outY) {
    // Only the two region kinds exist; negative paddings would let regions
    // overlap their neighbours.
    if (!page_ || (kind != 1 && kind != 2) || width < 0 || height < 0 || padding < 0 || padding > 0x1FFF ||
        width > kMaxSupportedSide || height > kMaxSupportedSide)
        return kNoHandle;
    for (;;) {
        int32_t px = 0, py = 0;
        if (!handles_.full() &&
            skyline_.findPosition(width + 2 * padding + 1, height + 2 * padding + 1, px, py)) {
            const uint16_t h = handles_.take();
            AtlasRegion& r = records_[h];
            r.x = uint16_t(px + padding);
            r.y = uint16_t(py + padding);
            r.width = uint16_t(width);
            r.height = uint16_t(height);
            r.generation = generation_;
            r.flags = uint16_t((uint32_t(padding) & 0x3FFF) | (kind << 14));
            lost_[h] = 0;
            countAllocation(kind);
            outX = r.x;
            outY = r.y;
            return h;
        }
        if (!makeRoom(growMode)) return kNoHandle;
    }
}

bool TextureAtlas::canMakeRoom(uint32_t growMode) const {
    const bool garbage = deadCount_ != 0 || evictableCount_ != 0;
    switch (growMode) {
    case 1:
        return garbage;
    case 2:
        return canGrow();
    case 3:
        return garbage || canGrow();
    default:
        return false;
    }
}

bool TextureAtlas::makeRoom(uint32_t& mode) {
    const bool garbage = deadCount_ != 0 || evictableCount_ != 0;
    const bool freeHandle = !handles_.full();
    switch (mode) {
    case 0:
        return false;
    case 1:
        mode = 0;
        if (!garbage || !rebuild(width_, height_)) return false;
        return freeHandle || !handles_.full();
    case 2:
        if (freeHandle && canGrow() && growKeepingLayout()) {
            mode = canGrow() ? 2 : 0;
            return true;
        }
        mode = 0;
        return false;
    case 3:
        if (freeHandle) {
            const bool ok = (garbage || canGrow()) ? repackGrown() : false;
            mode = canGrow() ? 2 : 0;
            return ok;
        } else {
            const bool ok = garbage && repackGrown() && !handles_.full();
            mode = ok && canGrow() ? 2 : 0;
            return ok;
        }
    default:
        mode = 0;
        return false;
    }
}

void TextureAtlas::nextSize(int32_t& w, int32_t& h) const {
    int32_t nw = width_, nh = height_;
    if (nw < nh)
        nw *= 2;
    else
        nh *= 2;
    if (nw > maxSide_ || nh > maxSide_) nw = nh = maxSide_;
    w = std::max(nw, width_);
    h = std::max(nh, height_);
}

bool TextureAtlas::growKeepingLayout() {
    int32_t nw = 0, nh = 0;
    nextSize(nw, nh);
    if (nw == width_ && nh == height_) return true;
    auto* grown = static_cast<uint8_t*>(std::malloc(pageBytes(nw, nh)));
    if (!grown) return false;
    const int32_t used = std::min(skyline_.highestY(), height_);
    const size_t oldStride = size_t(width_) * size_t(bytesPerPixel());
    const size_t newStride = size_t(nw) * size_t(bytesPerPixel());
    for (int32_t row = 0; row < used; ++row)
        std::memcpy(grown + size_t(row) * newStride, page_ + size_t(row) * oldStride, oldStride);
    std::free(page_);
    page_ = grown;
    if (nw != width_) persistentRun_ = false;
    const int32_t oldWidth = width_;
    skyline_.setSize(nw, nh);
    width_ = nw;
    height_ = nh;
    updateInverse();
    dirty_ = {0, 0, oldWidth, used};
    return true;
}

bool TextureAtlas::repackGrown() {
    int32_t nw = 0, nh = 0;
    nextSize(nw, nh);
    return rebuild(nw, nh);
}

void TextureAtlas::growSizeFor(int32_t cw, int32_t ch, int32_t w, int32_t h, int32_t p, int32_t& outW,
                               int32_t& outH) const {
    const int32_t needW = w + 2 * p + 1, needH = h + 2 * p + 1;
    int32_t nw = cw < needW ? nextPowerOfTwo(needW) : cw;
    int32_t nh = ch < needH ? nextPowerOfTwo(needH) : ch;
    if (nw == cw && nh == ch) {
        if (nw < nh)
            nw *= 2;
        else
            nh *= 2;
    }
    if (nw > maxSide_ || nh > maxSide_) nw = nh = maxSide_;
    outW = std::max(nw, cw);
    outH = std::max(nh, ch);
}

void TextureAtlas::freeOldPage() {
    std::free(oldPage_);
    oldPage_ = nullptr;
    oldWidth_ = oldHeight_ = 0;
    oldGeneration_ = 0;
    oldAge_ = 0;
}

bool TextureAtlas::growToAtLeast(int32_t side) {
    side = std::min(side, maxSide_);
    if (width_ >= side && height_ >= side) return false;
    return rebuild(std::max(width_, side), std::max(height_, side));
}

bool TextureAtlas::rebuild(int32_t requestedWidth, int32_t requestedHeight) {
    if (!page_) return false;
    const int32_t newW = std::max(width_, std::min(requestedWidth, maxSide_));
    int32_t newH = std::max(height_, std::min(requestedHeight, maxSide_));
    const uint16_t rememberedPersistent = persistentCount_;
    const bool fast = rememberedPersistent != 0 && persistentRun_ && newW == width_;
    const int32_t bpp = bytesPerPixel();

    // The walk order: live handles in dense order, an evictable one being
    // replaced by the handle that takes its slot when it is freed.
    std::vector<uint16_t> order;
    std::vector<uint16_t> evicted;
    {
        std::vector<uint16_t> dense(handles_.liveCount());
        for (uint16_t i = 0; i < handles_.liveCount(); ++i) dense[i] = handles_.dense(i);
        size_t live = dense.size();
        for (size_t p = 0; p < live;) {
            const uint16_t h = dense[p];
            if (records_[h].kind() == 2) {
                evicted.push_back(h);
                dense[p] = dense[live - 1];
                --live;
                continue;
            }
            if (!lost_[h]) order.push_back(h);
            ++p;
        }
    }

    const uint16_t previousGeneration = generation_;
    const uint16_t newGeneration = nextGeneration();
    uint8_t* source = page_;
    const int32_t sourceW = width_, sourceH = height_;

    auto takeBuffer = [&](int32_t w, int32_t h, bool& tookOld) -> uint8_t* {
        tookOld = false;
        if (oldPage_ && pageBytes(oldWidth_, oldHeight_) == pageBytes(w, h)) {
            tookOld = true;
            return oldPage_;
        }
        return static_cast<uint8_t*>(std::malloc(pageBytes(w, h)));
    };
    auto commitCommon = [&]() {
        for (uint16_t h : evicted) handles_.release(h);
        generation_ = newGeneration;
        deadCount_ = 0;
        evictableCount_ = 0;
        persistentCount_ = 0;
        persistentRun_ = true;
        lastKind_ = 1;
    };
    auto keepSourceAsOldPage = [&](bool tookOld) {
        if (!tookOld) std::free(oldPage_);
        oldPage_ = source;
        oldAge_ = 0;
        oldGeneration_ = previousGeneration;
        oldWidth_ = sourceW;
        oldHeight_ = sourceH;
    };

    if (fast) {
        std::vector<SkylineRect> rects;
        rects.reserve(order.size() + 1);
        rects.push_back({0, 0, 3, 3});
        for (uint16_t h : order) {
            const AtlasRegion& r = records_[h];
            const int32_t p = r.padding();
            rects.push_back({int16_t(r.x - p), int16_t(r.y - p), int16_t(r.width + 2 * p + 1),
                             int16_t(r.height + 2 * p + 1)});
        }
        const bool inPlace = newH == height_;
        bool tookOld = false;
        uint8_t* target = page_;
        if (!inPlace) {
            target = takeBuffer(newW, newH, tookOld);
            if (!target) return false;
            if (tookOld) oldPage_ = nullptr;
        }
        commitCommon();
        for (uint16_t h : order) records_[h].generation = newGeneration;
        skyline_.setSize(newW, newH);
        skyline_.reset();
        skyline_.buildFromRects(rects.data(), int32_t(rects.size()));
        const int32_t used = std::min(skyline_.highestY(), sourceH);
        if (!inPlace) {
            const size_t stride = size_t(width_) * size_t(bpp);
            std::memcpy(target, source, size_t(used) * stride);
            page_ = target;
            keepSourceAsOldPage(tookOld);
        }
        height_ = newH;
        persistentCount_ = rememberedPersistent;
        dirty_ = {0, 0, width_, skyline_.highestY()};
        updateInverse();
        return true;
    }

    // Full path: lay the regions out on a scratch skyline first, so that a
    // failed page allocation leaves the atlas exactly as it was.
    Skyline layout;
    if (!layout.init(newW, newH, skyline_.capacity())) return false;
    int32_t wx = 0, wy = 0;
    layout.findPosition(3, 3, wx, wy);
    std::vector<Placement> placed;
    std::vector<uint16_t> lostNow;
    placed.reserve(order.size());
    for (uint16_t h : order) {
        const AtlasRegion& r = records_[h];
        const int32_t p = r.padding();
        const int32_t ow = r.width + 2 * p + 1, oh = r.height + 2 * p + 1;
        int32_t px = 0, py = 0;
        bool found = layout.findPosition(ow, oh, px, py);
        while (!found) {
            int32_t gw = 0, gh = 0;
            growSizeFor(layout.width(), layout.height(), r.width, r.height, p, gw, gh);
            if (gw == layout.width() && gh == layout.height()) break;
            layout.setSize(gw, gh);
            found = layout.findPosition(ow, oh, px, py);
        }
        if (found)
            placed.push_back({h, px + p, py + p});
        else
            lostNow.push_back(h);
    }
    const int32_t finalW = layout.width(), finalH = layout.height();
    bool tookOld = false;
    uint8_t* target = takeBuffer(finalW, finalH, tookOld);
    if (!target) return false;
    if (!skyline_.copyFrom(layout)) {
        if (!tookOld) std::free(target);
        return false;
    }
    if (tookOld) oldPage_ = nullptr;

    commitCommon();
    width_ = finalW;
    height_ = finalH;
    dirty_ = {width_, height_, 0, 0};
    const size_t dstStride = size_t(finalW) * size_t(bpp);
    const size_t srcStride = size_t(sourceW) * size_t(bpp);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col)
            std::memset(target + size_t(row) * dstStride + size_t(col * bpp), (row < 2 && col < 2) ? 0xFF : 0,
                        size_t(bpp));
    extendDirty(0, 0, 3, 3);
    for (const Placement& pl : placed) {
        AtlasRegion& r = records_[pl.handle];
        const int32_t p = r.padding();
        const int32_t ow = r.width + 2 * p + 1, oh = r.height + 2 * p + 1;
        const int32_t sx = r.x - p, sy = r.y - p;
        const int32_t dx = pl.x - p, dy = pl.y - p;
        // The copy never reads outside the source page.
        const int32_t cw = std::min(ow, sourceW - sx), ch = std::min(oh, sourceH - sy);
        if (sx >= 0 && sy >= 0 && cw > 0)
            for (int32_t row = 0; row < ch; ++row)
                std::memcpy(target + size_t(dy + row) * dstStride + size_t(dx) * size_t(bpp),
                            source + size_t(sy + row) * srcStride + size_t(sx) * size_t(bpp),
                            size_t(cw) * size_t(bpp));
        r.x = uint16_t(pl.x);
        r.y = uint16_t(pl.y);
        r.generation = newGeneration;
        ++persistentCount_;
        extendDirty(dx, dy, dx + ow, dy + oh);
    }
    for (uint16_t h : lostNow) {
        AtlasRegion& r = records_[h];
        r.flags &= uint16_t(~kKindMask);
        r.generation = 0; // never a generation: no stamp matches it
        lost_[h] = 1;
        ++deadCount_;
    }
    page_ = target;
    keepSourceAsOldPage(tookOld);
    updateInverse();
    return true;
}

const AtlasRegion* TextureAtlas::restoreFromOldPage(uint16_t handle, uint16_t& stamp) {
    if (handle >= kHandleCapacity || !oldPage_ || !page_) return nullptr;
    AtlasRegion& r = records_[handle];
    if (stamp != oldGeneration_ || r.generation != stamp || handles_.isLive(handle) || handles_.full())
        return nullptr;
    const uint32_t kind = r.kind();
    if (kind != 1 && kind != 2) return nullptr;
    const int32_t p = r.padding();
    const int32_t padW = r.width + 2 * p, padH = r.height + 2 * p;
    const int32_t ox = r.x - p, oy = r.y - p;
    if (ox < 0 || oy < 0 || ox + padW > oldWidth_ || oy + padH > oldHeight_) return nullptr;
    int32_t px = 0, py = 0;
    if (!skyline_.findPosition(padW + 1, padH + 1, px, py)) return nullptr;
    handles_.takeSpecific(handle);
    const int32_t bpp = bytesPerPixel();
    const size_t srcStride = size_t(oldWidth_) * size_t(bpp);
    const size_t dstStride = size_t(width_) * size_t(bpp);
    for (int32_t row = 0; row < padH; ++row)
        std::memcpy(page_ + size_t(py + row) * dstStride + size_t(px) * size_t(bpp),
                    oldPage_ + size_t(oy + row) * srcStride + size_t(ox) * size_t(bpp),
                    size_t(padW) * size_t(bpp));
    r.x = uint16_t(px + p);
    r.y = uint16_t(py + p);
    r.generation = generation_;
    stamp = generation_;
    lost_[handle] = 0;
    extendDirty(px, py, px + padW + 1, py + padH + 1);
    countAllocation(kind);
    return &r;
}

void TextureAtlas::uploadRegion(uint16_t handle, int32_t rowStride, const void* pixels, uint32_t format,
                                bool raw) {
    if (handle >= kHandleCapacity || !handles_.isLive(handle) || lost_[handle] || !pixels || format > 3 ||
        !page_)
        return;
    const AtlasRegion& r = records_[handle];
    const int32_t p = r.padding();
    const int32_t bpp = bytesPerPixel();
    const size_t stride = size_t(width_) * size_t(bpp);
    const auto* src = static_cast<const uint8_t*>(pixels);
    const int32_t sb = sourceBytes(format);
    auto rowAt = [&](int32_t x, int32_t y) { return page_ + size_t(y) * stride + size_t(x) * size_t(bpp); };
    if (raw || p <= 0) {
        const int32_t x0 = r.x - p, y0 = r.y - p;
        const int32_t w = r.width + 2 * p, h = r.height + 2 * p;
        for (int32_t y = 0; y < h; ++y)
            convertRow(rowAt(x0, y0 + y), src + size_t(y) * size_t(rowStride), w, format, fourBytes_ != 0);
    } else {
        const int32_t w = r.width, h = r.height;
        for (int32_t y = 0; y < h; ++y)
            convertRow(rowAt(r.x, r.y + y), src + size_t(y) * size_t(rowStride), w, format, fourBytes_ != 0);
        // The one-pixel border: the top and bottom rows, then the two
        // side columns of the rows between.
        auto border = [&](int32_t x, int32_t y) {
            uint8_t* d = rowAt(r.x + x, r.y + y);
            if (!fourBytes_) {
                *d = 0;
                return;
            }
            uint32_t v = 0x00FFFFFFu;
            if (format != kAtlasCoverage) {
                v = 0;
                if (w > 0 && h > 0) {
                    const int32_t cx = std::clamp(x, 0, w - 1), cy = std::clamp(y, 0, h - 1);
                    v = readRGBA(src + size_t(cy) * size_t(rowStride) + size_t(cx * sb), format) &
                        0x00FFFFFFu;
                }
            }
            std::memcpy(d, &v, 4);
        };
        for (int32_t x = -1; x <= w; ++x) {
            border(x, -1);
            border(x, h);
        }
        for (int32_t y = 0; y < h; ++y) {
            border(-1, y);
            border(w, y);
        }
    }
    extendDirty(r.x - p, r.y - p, r.x + r.width + p, r.y + r.height + p);
}

void TextureAtlas::releaseRegion(uint16_t handle) {
    if (handle >= kHandleCapacity || !handles_.isLive(handle)) return;
    handles_.release(handle);
    AtlasRegion& r = records_[handle];
    const uint32_t kind = r.kind();
    lost_[handle] = 0;
    if (kind == 2 || kind == 1) {
        if (kind == 2 && evictableCount_) --evictableCount_;
        if (kind == 1 && persistentCount_) --persistentCount_;
        r.flags &= uint16_t(~kKindMask);
        ++deadCount_;
    }
}

uint32_t* TextureAtlas::regionPixel(uint16_t handle, int32_t x, int32_t y) {
    if (handle >= kHandleCapacity || !handles_.isLive(handle) || lost_[handle] || !fourBytes_ || !page_)
        return nullptr;
    const AtlasRegion& r = records_[handle];
    if (x < 0 || y < 0 || x >= r.width || y >= r.height) return nullptr;
    const int32_t px = r.x + x, py = r.y + y;
    if (px >= width_ || py >= height_) return nullptr;
    return reinterpret_cast<uint32_t*>(page_ + (size_t(py) * size_t(width_) + size_t(px)) * 4);
}

bool TextureAtlas::regionUV(uint16_t handle, float& u0, float& v0, float& u1, float& v1) const {
    if (!isLive(handle) || lost_[handle]) return false;
    const AtlasRegion& r = records_[handle];
    const int32_t p = r.padding();
    u0 = float(r.x - p) * invWidth_;
    v0 = float(r.y - p) * invHeight_;
    u1 = float(r.x + r.width + p) * invWidth_;
    v1 = float(r.y + r.height + p) * invHeight_;
    return true;
}

void TextureAtlas::tickOldPage() {
    if (!oldPage_) return;
    ++oldAge_;
    if (oldAge_ >= 3 && (oldWidth_ != width_ || oldHeight_ != height_)) freeOldPage();
}

float TextureAtlas::getUsage() const {
    const int64_t area = int64_t(width_) * int64_t(height_);
    if (area <= 0) return 0.0f;
    return float(double(skyline_.areaUnder()) / double(area));
}

} // namespace qv
