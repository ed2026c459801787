#include "render/texture_cache.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
TextureCache::CreateFn& defaultCreate() {
    static TextureCache::CreateFn f;
    return f;
}
TextureCache::ReleaseFn& defaultRelease() {
    static TextureCache::ReleaseFn f;
    return f;
}
TextureCache::ViewFn& defaultView() {
    static TextureCache::ViewFn f;
    return f;
}
} // namespace

TextureCache& getRenderGlobals() {
    static TextureCache cache;
    return cache;
}

void TextureCache::setDefaultTargetFunctions(CreateFn create, ReleaseFn release, ViewFn view) {
    defaultCreate() = std::move(create);
    defaultRelease() = std::move(release);
    defaultView() = std::move(view);
}

void TextureCache::setTargetFunctions(CreateFn create, ReleaseFn release, ViewFn view) {
    createTarget_ = std::move(create);
    releaseTarget_ = std::move(release);
    targetView_ = std::move(view);
}

void TextureCache::evict(uint32_t i) {
    CachedTarget& e = entries_[i];
    const uint32_t bytes = (e.withStencil ? 5u : 4u) * e.width * e.height;
    const uint32_t before = bytesInUse_;
    bytesInUse_ = bytesInUse_ > bytes ? bytesInUse_ - bytes : 0;
    if (releaseTarget_) releaseTarget_(e.target, before > bytes ? before - bytes : 0, bytes);
    e = CachedTarget{};
}

bool TextureCache::createIn(uint32_t index, uint32_t w, uint32_t h, bool stencil) {
    if (!createTarget_ && !releaseTarget_ && !targetView_)
        setTargetFunctions(defaultCreate(), defaultRelease(), defaultView());
    if (!createTarget_) return false;
    const uint32_t rw = roundSide(w), rh = roundSide(h);
    const uint64_t bytes = uint64_t(stencil ? 5 : 4) * rw * rh;
    if (bytesInUse_ + bytes > kByteBudget) {
        for (uint32_t i = 0; i < kEntries; ++i)
            if (entries_[i].target != 0xFFFF && entries_[i].acquiredFrame != frame_) evict(i);
        if (bytesInUse_ + bytes > kByteBudget) return false;
    }
    const RenderTargetDesc desc{uint16_t(rw), uint16_t(rh), 1, uint8_t(stencil ? 1 : 0), 86};
    const uint16_t target = createTarget_(desc, 0xFFFF);
    if (target == 0xFFFF) return false;
    CachedTarget& e = entries_[index];
    e = CachedTarget{};
    e.target = target;
    e.view = targetView_ ? targetView_(target) : 0xFFFF;
    e.width = uint16_t(rw);
    e.height = uint16_t(rh);
    e.withStencil = stencil ? 1 : 0;
    bytesInUse_ += uint32_t(bytes);
    return true;
}

uint16_t TextureCache::acquire(uint32_t w, uint32_t h, bool stencil) {
    const uint64_t maxW = std::max<uint64_t>(roundSide(w), 2ull * w);
    const uint64_t maxH = std::max<uint64_t>(roundSide(h), 2ull * h);
    int32_t bestOther = -1, bestKeyed = -1;
    uint64_t otherArea = 0, keyedArea = 0;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const CachedTarget& e = entries_[i];
        if (e.target == 0xFFFF || e.acquiredFrame == frame_ || e.withStencil != (stencil ? 1 : 0)) continue;
        if (e.width < w || e.height < h || e.width > maxW || e.height > maxH) continue;
        const uint64_t area = uint64_t(e.width) * e.height;
        if (e.ownerKey != 0 && e.lastUsedFrame + 1 == frame_) {
            if (bestKeyed < 0 || area < keyedArea) bestKeyed = int32_t(i), keyedArea = area;
        } else if (bestOther < 0 || area < otherArea) {
            bestOther = int32_t(i), otherArea = area;
        }
    }
    int32_t chosen = bestOther >= 0 ? bestOther : bestKeyed;
    if (chosen < 0) {
        int32_t freeIndex = -1;
        for (uint32_t i = 0; i < kEntries && freeIndex < 0; ++i)
            if (entries_[i].target == 0xFFFF) freeIndex = int32_t(i);
        if (freeIndex < 0) {
            for (uint32_t i = 0; i < kEntries; ++i) {
                const CachedTarget& e = entries_[i];
                if (e.acquiredFrame == frame_) continue;
                if (freeIndex < 0 || e.lastUsedFrame < entries_[freeIndex].lastUsedFrame)
                    freeIndex = int32_t(i);
            }
            if (freeIndex < 0) return 0xFFFF;
            evict(uint32_t(freeIndex));
        }
        if (!createIn(uint32_t(freeIndex), w, h, stencil)) return 0xFFFF;
        chosen = freeIndex;
    }
    CachedTarget& e = entries_[chosen];
    e.lastUsedFrame = e.acquiredFrame = frame_;
    e.ownerKey = 0;
    return uint16_t(chosen);
}

uint16_t TextureCache::acquireScratch(uint32_t w, uint32_t h) {
    if (scratchFrame_ == frame_ && scratchIndex_ < kEntries && entries_[scratchIndex_].target != 0xFFFF &&
        entries_[scratchIndex_].width >= w && entries_[scratchIndex_].height >= h)
        return scratchIndex_;
    const uint16_t index = acquire(w, h, false);
    if (index == 0xFFFF) return index;
    CachedTarget& e = entries_[index];
    e.ownerKey = 0;
    e.requestedWidth = uint16_t(w);
    e.requestedHeight = uint16_t(h);
    scratchFrame_ = frame_;
    scratchIndex_ = index;
    return index;
}

bool TextureCache::findOrAcquire(uint32_t w, uint32_t h, uint32_t flags, uint64_t key, uint16_t& outIndex,
                                 uint16_t& outView, bool& outReused) {
    outReused = false;
    const uint8_t stencil = (flags >> 2) & 1;
    if ((flags & 3) == 2 && key != 0) {
        for (uint32_t i = 0; i < kEntries; ++i) {
            CachedTarget& e = entries_[i];
            if (e.target == 0xFFFF || e.ownerKey != key || e.acquiredFrame == frame_) continue;
            if (e.requestedWidth != w || e.requestedHeight != h || e.withStencil != stencil) continue;
            e.lastUsedFrame = e.acquiredFrame = frame_;
            outIndex = uint16_t(i);
            outView = e.view;
            outReused = true;
            return true;
        }
    }
    const uint16_t index = acquire(w, h, stencil != 0);
    if (index == 0xFFFF) {
        ++failures_;
        return false;
    }
    CachedTarget& e = entries_[index];
    e.ownerKey = 0;
    e.requestedWidth = uint16_t(w);
    e.requestedHeight = uint16_t(h);
    outIndex = index;
    outView = e.view;
    return true;
}

void TextureCache::setOwner(uint16_t index, uint64_t key, uint16_t rw, uint16_t rh) {
    if (index >= kEntries || entries_[index].target == 0xFFFF) return;
    entries_[index].ownerKey = key;
    entries_[index].requestedWidth = rw;
    entries_[index].requestedHeight = rh;
}

void TextureCache::sizeOf(uint16_t index, uint16_t& w, uint16_t& h) const {
    if (index >= kEntries) {
        w = h = 0;
        return;
    }
    w = entries_[index].width;
    h = entries_[index].height;
}

void TextureCache::evictUnused() {
    ++frame_;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const CachedTarget& e = entries_[i];
        if (e.target == 0xFFFF) continue;
        const uint32_t age = frame_ - e.lastUsedFrame;
        if (age > (e.ownerKey ? 120u : 2u)) evict(i);
    }
}

void TextureCache::releaseAll() {
    for (uint32_t i = 0; i < kEntries; ++i)
        if (entries_[i].target != 0xFFFF) evict(i);
    bytesInUse_ = 0;
    scratchIndex_ = 0xFFFF;
    scratchFrame_ = 0;
}

uint32_t TextureCache::blurSteps(float r) {
    uint32_t n = 0;
    while (r > 1.69f && n < 5) {
        r *= 0.5f;
        ++n;
    }
    return n;
}

void TextureCache::blurScratchSize(uint32_t w, uint32_t h, float r, uint32_t& outW, uint32_t& outH) {
    outW = w;
    outH = blurSteps(r) >= 1 ? (h + 1) / 2 : h;
}

bool TextureCache::planBlur(const LayerBlurParams& layer, uint32_t aw, uint32_t ah, uint32_t bw, uint32_t bh,
                            BlurPlan& plan) {
    plan = BlurPlan{};
    plan.aWidth = uint16_t(aw);
    plan.aHeight = uint16_t(ah);
    plan.bWidth = uint16_t(bw);
    plan.bHeight = uint16_t(bh);
    const float r = layer.radius;
    const int32_t u = layer.width, v = layer.height;
    if (!(r > 0.5f) || u <= 0 || v <= 0 || aw < uint32_t(u) || ah < uint32_t(v)) return false;
    const uint32_t n = blurSteps(r);
    uint32_t W[6], H[6], X[6];
    W[0] = uint32_t(u);
    H[0] = uint32_t(v);
    X[0] = 0;
    uint32_t sumOdd = 0, sumEven = 0;
    for (uint32_t j = 1; j <= n; ++j) {
        W[j] = (W[j - 1] + 1) / 2;
        H[j] = (H[j - 1] + 1) / 2;
        if (j & 1) {
            X[j] = sumOdd;
            sumOdd += W[j];
        } else {
            X[j] = sumEven;
            sumEven += W[j];
        }
    }
    const uint32_t needBW = n > 0 ? sumOdd : uint32_t(u);
    const uint32_t needBH = n > 0 ? (uint32_t(v) + 1) / 2 : uint32_t(v);
    if (bw < needBW || bh < needBH) return false;
    const float s = r / float(1u << n) * 0.59171593f;
    uint32_t count = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        BlurPass& p = plan.passes[count++];
        p.sourceInB = uint8_t((i - 1) & 1);
        p.destInB = uint8_t(i & 1);
        p.clearDest = 0;
        p.mode = 1;
        p.dstX = uint16_t(X[i]), p.dstY = 0, p.dstW = uint16_t(W[i]), p.dstH = uint16_t(H[i]);
        p.srcX = p.clampX = float(X[i - 1]);
        p.srcY = p.clampY = 0;
        p.srcW = p.clampW = float(W[i - 1]);
        p.srcH = p.clampH = float(H[i - 1]);
        p.stepX = p.stepY = 1;
    }
    const uint32_t Wn = W[n], Hn = H[n];
    const bool nInB = (n & 1) != 0;
    {
        BlurPass& p = plan.passes[count++];
        p.sourceInB = uint8_t(nInB);
        p.destInB = uint8_t(!nInB);
        p.clearDest = 0;
        p.mode = 0;
        p.dstX = 0, p.dstY = 0, p.dstW = uint16_t(Wn), p.dstH = uint16_t(Hn);
        p.srcX = p.clampX = float(X[n]);
        p.srcY = p.clampY = 0;
        p.srcW = p.clampW = float(Wn);
        p.srcH = p.clampH = float(Hn);
        p.stepX = s;
        p.stepY = 0;
    }
    float tx = 0, ty = 0, tw = float(u), th = float(v);
    if (layer.targetW != 0 && layer.targetH != 0) {
        tx = float(layer.targetX), ty = float(layer.targetY), tw = float(layer.targetW),
        th = float(layer.targetH);
    }
    const float kx = float(Wn) / float(u), ky = float(Hn) / float(v);
    auto finalPass = [&](BlurPass& p) {
        p.dstX = uint16_t(tx), p.dstY = uint16_t(ty), p.dstW = uint16_t(tw), p.dstH = uint16_t(th);
        p.srcX = tx * kx, p.srcY = ty * ky, p.srcW = tw * kx, p.srcH = th * ky;
        p.clampX = 0, p.clampY = 0, p.clampW = float(Wn), p.clampH = float(Hn);
    };
    if (nInB) {
        BlurPass& vpass = plan.passes[count++];
        vpass =
            BlurPass{0, 1, 0,         0,         0, 0, uint16_t(Wn), uint16_t(Hn), 0, 0, float(Wn), float(Hn),
                     0, 0, float(Wn), float(Hn), 0, s};
        BlurPass& last = plan.passes[count++];
        last.sourceInB = 1, last.destInB = 0, last.clearDest = 1, last.mode = 1;
        finalPass(last);
        last.stepX = last.stepY = 0.5f;
    } else {
        BlurPass& last = plan.passes[count++];
        last.sourceInB = 1, last.destInB = 0, last.clearDest = 1, last.mode = 0;
        finalPass(last);
        last.stepX = 0, last.stepY = s;
    }
    plan.passCount = count;
    return true;
}

BlurConstants TextureCache::blurConstants(const BlurPlan& plan, uint32_t pass, bool flipY) {
    BlurConstants c{};
    if (pass >= plan.passCount) return c;
    const BlurPass& p = plan.passes[pass];
    const float SW = float(p.sourceInB ? plan.bWidth : plan.aWidth);
    const float SH = float(p.sourceInB ? plan.bHeight : plan.aHeight);
    const float sy = flipY ? SH - p.srcY - p.srcH : p.srcY;
    const float cy = flipY ? SH - p.clampY - p.clampH : p.clampY;
    c.uvStep[0] = p.stepX / SW, c.uvStep[1] = p.stepY / SH;
    c.uvScale[0] = p.srcW / SW, c.uvScale[1] = p.srcH / SH;
    c.uvOffset[0] = p.srcX / SW, c.uvOffset[1] = sy / SH;
    c.uvMin[0] = (p.clampX + 0.5f) / SW, c.uvMin[1] = (cy + 0.5f) / SH;
    c.uvMax[0] = (p.clampX + p.clampW - 0.5f) / SW, c.uvMax[1] = (cy + p.clampH - 0.5f) / SH;
    c.mode = p.mode;
    return c;
}

void TextureCache::blurViewport(const BlurPlan& plan, uint32_t pass, bool flipY, float& x, float& y, float& w,
                                float& h) {
    x = y = w = h = 0;
    if (pass >= plan.passCount) return;
    const BlurPass& p = plan.passes[pass];
    const float DH = float(p.destInB ? plan.bHeight : plan.aHeight);
    x = p.dstX;
    y = flipY ? DH - p.dstH - p.dstY : p.dstY;
    w = p.dstW;
    h = p.dstH;
}

} // namespace qv
