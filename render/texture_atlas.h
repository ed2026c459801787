#pragma once
// TextureAtlas: one CPU-side page of small bitmaps (glyphs, icons, small
// images) under 16-bit region handles, with a one-pixel transparent border
// per region, a dirty rectangle for the GPU upload and reorganisation
// (compaction and growth) when the page runs out of room.
//
// Kind 1 regions are persistent: they keep their handle and move with their
// pixels through every rebuild. Kind 2 regions are evictable: every rebuild
// frees them and their owners notice through the generation stamp.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/handle_set.h"
#include "render/skyline.h"

namespace qv {

enum AtlasPixelFormat : uint32_t {
    kAtlasCoverage = 0, // 1 byte coverage
    kAtlasRGB = 1,      // 3 bytes R, G, B
    kAtlasRGBA = 2,     // 4 bytes R, G, B, A
    kAtlasBGRA = 3,     // 4 bytes B, G, R, A
};

enum AtlasGrowMode : uint32_t {
    kAtlasGrowNone = 0,
    kAtlasCompact = 1,
    kAtlasGrowKeepLayout = 2,
    kAtlasCompactAndGrow = 3,
};

struct AtlasRegion {
    uint16_t x, y; // content position (inside the padding)
    uint16_t width, height;
    uint16_t generation; // atlas generation of the current place
    uint16_t flags;      // bits 0-13 signed padding, bits 14-15 kind

    int32_t padding() const { return int32_t(int16_t(uint16_t(flags << 2))) >> 2; }
    uint32_t kind() const { return flags >> 14; }
};

struct AtlasDirtyRect {
    int32_t minX, minY, maxX, maxY; // maxima exclusive
    bool empty() const { return minX >= maxX || minY >= maxY; }
};

class TextureAtlas {
public:
    static constexpr uint32_t kHandleCapacity = 32768;
    static constexpr int32_t kDefaultMaxSide = 4096;
    // The skyline stores 16-bit coordinates; larger renderer limits are cut.
    static constexpr int32_t kMaxSupportedSide = 16384;

    TextureAtlas(int32_t width, int32_t height, int32_t nodeCapacity, bool fourBytes);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // False when the page or the node array could not be allocated; such
    // an atlas refuses every allocation.
    bool valid() const { return page_ != nullptr; }

    uint16_t allocateRegion(int32_t width, int32_t height, int32_t padding, uint32_t kind, uint32_t growMode,
                            int32_t& outX, int32_t& outY);
    void uploadRegion(uint16_t handle, int32_t rowStride, const void* pixels, uint32_t format, bool raw);
    void releaseRegion(uint16_t handle);
    const AtlasRegion* restoreFromOldPage(uint16_t handle, uint16_t& stamp);
    bool repack() { return rebuild(width_, height_); }
    // Grows the page (as a rebuild) until both sides are at least `side`,
    // or the maximum side; false when it already was that large.
    bool growToAtLeast(int32_t side);
    bool rebuild(int32_t requestedWidth, int32_t requestedHeight);
    bool makeRoom(uint32_t& growMode);
    bool canMakeRoom(uint32_t growMode) const;
    bool canGrow() const { return width_ < maxSide_ || height_ < maxSide_; }
    uint32_t* regionPixel(uint16_t handle, int32_t x, int32_t y);
    void clearDirty();
    void tickOldPage();
    float getUsage() const;

    // A region that lost its place and pixels in a rebuild (the page could
    // not hold it even at the maximum side). Its handle stays live so that
    // nobody else receives it; uploads to it are ignored and its owner must
    // release it and place its bitmap again.
    bool isRegionLost(uint16_t handle) const { return isLive(handle) && lost_[handle] != 0; }
    bool isLive(uint16_t handle) const { return handle < kHandleCapacity && handles_.isLive(handle); }

    // Texture coordinates of the padded area of a live region.
    bool regionUV(uint16_t handle, float& u0, float& v0, float& u1, float& v1) const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool fourBytes() const { return fourBytes_ != 0; }
    int32_t bytesPerPixel() const { return fourBytes_ ? 4 : 1; }
    float inverseWidth() const { return invWidth_; }
    float inverseHeight() const { return invHeight_; }
    uint16_t generation() const { return generation_; }
    uint16_t liveCount() const { return handles_.liveCount(); }
    uint16_t deadCount() const { return deadCount_; }
    uint16_t evictableCount() const { return evictableCount_; }
    uint16_t persistentCount() const { return persistentCount_; }
    bool hasOldPage() const { return oldPage_ != nullptr; }
    uint16_t oldGeneration() const { return oldGeneration_; }
    const AtlasDirtyRect& dirtyRect() const { return dirty_; }
    const uint8_t* pageBuffer() const { return page_; }
    const AtlasRegion& record(uint16_t handle) const { return records_[handle & 0x7FFF]; }
    const Skyline& skyline() const { return skyline_; }
    int32_t maxSide() const { return maxSide_; }
    void setMaxSide(int32_t side);
    // For tests of generation wrap-around.
    void setGenerationForTesting(uint16_t g) { generation_ = g ? g : 1; }

    // The next page size: the smaller side (the height when equal) doubles,
    // both sides clamp together to the maximum side, neither shrinks.
    void nextSize(int32_t& w, int32_t& h) const;

private:
    struct Placement {
        uint16_t handle;
        int32_t x, y; // new content position
    };

    bool growKeepingLayout();
    bool repackGrown();
    void growSizeFor(int32_t cw, int32_t ch, int32_t w, int32_t h, int32_t p, int32_t& outW,
                     int32_t& outH) const;
    void reserveWhiteTexel(uint8_t* buffer, int32_t stride);
    void extendDirty(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void updateInverse();
    void freeOldPage();
    void countAllocation(uint32_t kind);
    size_t pageBytes(int32_t w, int32_t h) const { return size_t(w) * size_t(h) * size_t(bytesPerPixel()); }
    uint16_t nextGeneration() const { return generation_ == 0xFFFF ? 1 : uint16_t(generation_ + 1); }

    uint8_t* page_ = nullptr;
    uint8_t* oldPage_ = nullptr;
    int32_t oldWidth_ = 0;
    int32_t oldHeight_ = 0;
    uint16_t oldGeneration_ = 0;
    uint32_t fourBytes_ = 1;
    float invWidth_ = 0;
    float invHeight_ = 0;
    int32_t maxSide_ = kDefaultMaxSide;
    AtlasDirtyRect dirty_{};
    uint16_t deadCount_ = 0;
    uint16_t evictableCount_ = 0;
    uint16_t persistentCount_ = 0;
    uint16_t generation_ = 1;
    uint16_t oldAge_ = 0;
    bool persistentRun_ = true;
    uint16_t lastKind_ = 1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    Skyline skyline_;
    HandleSet handles_;
    std::unique_ptr<AtlasRegion[]> records_;
    std::unique_ptr<uint8_t[]> lost_;
};

} // namespace qv
