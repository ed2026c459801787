#pragma once
// TextureCache: the process's pool of transient render targets for
// offscreen layers and blur passes (at most 24 targets, 48 MiB), and the
// planning of the separable blur the renderer runs on a layer.
#include <cstdint>
#include <functional>

#include "render/renderer_objects.h"

namespace qv {

struct CachedTarget {
    uint16_t target = 0xFFFF;
    uint16_t view = 0xFFFF;
    uint64_t ownerKey = 0;
    uint32_t lastUsedFrame = 0;
    uint32_t acquiredFrame = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t requestedWidth = 0;
    uint16_t requestedHeight = 0;
    uint8_t withStencil = 0;
};

struct BlurPass {
    uint8_t sourceInB;
    uint8_t destInB;
    uint8_t clearDest;
    uint8_t mode; // 1 = average of four samples, 0 = Gaussian along the step
    uint16_t dstX, dstY, dstW, dstH;
    float srcX, srcY, srcW, srcH;
    float clampX, clampY, clampW, clampH;
    float stepX, stepY;
};

struct BlurPlan {
    BlurPass passes[8];
    uint32_t passCount;
    uint16_t aWidth, aHeight;
    uint16_t bWidth, bHeight;
};

struct BlurConstants {
    float uvStep[2];
    float uvScale[2];
    float uvOffset[2];
    float uvMin[2];
    float uvMax[2];
    uint32_t mode;
    uint32_t zero[5];
};
static_assert(sizeof(BlurConstants) == 64);

// What the blur reads of an effect layer.
struct LayerBlurParams {
    float radius;
    int32_t width, height;
    int32_t targetX, targetY, targetW, targetH; // used when targetW and targetH are non-zero
};

class TextureCache {
public:
    static constexpr uint32_t kEntries = 24;
    static constexpr uint32_t kByteBudget = 50331648;

    using CreateFn = std::function<uint16_t(const RenderTargetDesc&, uint16_t)>;
    using ReleaseFn = std::function<void(uint16_t target, uint32_t bytesAfter, uint32_t bytesReleased)>;
    using ViewFn = std::function<uint16_t(uint16_t target)>;

    // The functions through which targets are made; until they are set,
    // the defaults installed at the first creation are used (the process
    // installs them when it has a renderer; without them creation fails).
    void setTargetFunctions(CreateFn create, ReleaseFn release, ViewFn view);
    static void setDefaultTargetFunctions(CreateFn create, ReleaseFn release, ViewFn view);

    uint16_t acquire(uint32_t width, uint32_t height, bool withStencil);
    uint16_t acquireScratch(uint32_t width, uint32_t height);
    bool findOrAcquire(uint32_t width, uint32_t height, uint32_t flags, uint64_t ownerKey, uint16_t& outIndex,
                       uint16_t& outView, bool& outReused);
    void setOwner(uint16_t index, uint64_t ownerKey, uint16_t requestedWidth, uint16_t requestedHeight);
    uint16_t targetOf(uint16_t index) const { return index < kEntries ? entries_[index].target : 0xFFFF; }
    void sizeOf(uint16_t index, uint16_t& w, uint16_t& h) const;
    void evictUnused();
    void releaseAll();

    static uint32_t blurSteps(float radius);
    static void blurScratchSize(uint32_t width, uint32_t height, float radius, uint32_t& outW,
                                uint32_t& outH);
    static bool planBlur(const LayerBlurParams& layer, uint32_t aWidth, uint32_t aHeight, uint32_t bWidth,
                         uint32_t bHeight, BlurPlan& plan);
    static BlurConstants blurConstants(const BlurPlan& plan, uint32_t pass, bool flipY);
    static void blurViewport(const BlurPlan& plan, uint32_t pass, bool flipY, float& x, float& y, float& w,
                             float& h);

    static uint32_t roundSide(uint32_t s) { return s < 65473 ? (s + 63) & ~63u : 65535; }

    const CachedTarget& entry(uint16_t index) const { return entries_[index]; }
    uint32_t frame() const { return frame_; }
    uint32_t bytesInUse() const { return bytesInUse_; }
    uint32_t failures() const { return failures_; }

private:
    bool createIn(uint32_t index, uint32_t w, uint32_t h, bool stencil);
    void evict(uint32_t index);

    CachedTarget entries_[kEntries];
    CreateFn createTarget_;
    ReleaseFn releaseTarget_;
    ViewFn targetView_;
    uint32_t frame_ = 1;
    uint32_t bytesInUse_ = 0;
    uint32_t scratchFrame_ = 0;
    uint16_t scratchIndex_ = 0xFFFF;
    uint32_t failures_ = 0;
};

// The process's one texture cache.
TextureCache& getRenderGlobals();

} // namespace qv
