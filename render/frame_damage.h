#pragma once
// What changed between two frames of one viewport: the frame is cut into
// square tiles, and every triangle of the root's batches is hashed, with
// the drawing state it is drawn with, into the tiles its clipped bounds
// touch, in draw order. A tile whose hash differs from the last frame's
// holds different pixels; the changed tiles are united into a few
// rectangles, which are all that must be drawn again.
//
// Texels are not in the vertices: the caller names a version for every
// texture (changed whenever its texels are), and an offscreen effect
// layer shown in the frame counts with the hash of everything drawn into
// it, its backdrop included, so a blur or a shadow that reads its
// surroundings damages its whole quad, reach and all.
#include <atomic>
#include <cstdint>
#include <vector>

namespace qv {

struct ViewportFrame;
struct GpuBatch;

struct DamageRect {
    int32_t x = 0, y = 0, width = 0, height = 0;

    int64_t area() const { return int64_t(width) * height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool intersects(const DamageRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    DamageRect united(const DamageRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        const int32_t l = x < o.x ? x : o.x, t = y < o.y ? y : o.y;
        const int32_t r = x + width > o.x + o.width ? x + width : o.x + o.width;
        const int32_t b = y + height > o.y + o.height ? y + height : o.y + o.height;
        return {l, t, r - l, b - t};
    }
    DamageRect intersected(const DamageRect& o) const {
        const int32_t l = x > o.x ? x : o.x, t = y > o.y ? y : o.y;
        const int32_t r = x + width < o.x + o.width ? x + width : o.x + o.width;
        const int32_t b = y + height < o.y + o.height ? y + height : o.y + o.height;
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
    bool operator==(const DamageRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Numbers for texture contents, growing over the process.
inline std::atomic<uint64_t>& contentSerials() {
    static std::atomic<uint64_t> next{1};
    return next;
}
inline uint64_t newContentSerial() {
    return contentSerials().fetch_add(1, std::memory_order_relaxed);
}
inline uint64_t lastContentSerial() {
    return contentSerials().load(std::memory_order_relaxed) - 1;
}

// A part of a texture's texels written anew: its rectangle in texture
// coordinates (left, top, right, bottom, a texel wider all round for the
// filter's reach) and the serial of the write.
struct TexelTouch {
    float rect[4];
    uint64_t serial;
};

// What a texture holds: `version` changes whenever all its texels (or its
// sampling) may have; writes to a part since are in `touches` (the latest
// ones, oldest first), and `forgotten` is the serial of the newest write no
// longer listed.
struct TextureState {
    uint64_t version = 0;
    const TexelTouch* touches = nullptr;
    uint32_t touchCount = 0;
    uint64_t forgotten = 0;
};

// The state of a texture handle (0xFFFF: none).
using TextureVersionFn = TextureState (*)(void* user, uint16_t texture);

class FrameDamage {
public:
    static constexpr int32_t kTile = 32;
    // More rectangles than this are united pairwise, the pair that wastes
    // least first; damage beyond this share of the frame draws it whole.
    static constexpr uint32_t kMaxRects = 4;
    static constexpr double kWholeShare = 0.6;

    // The damage of this frame against the last one this object saw; the
    // whole frame when there was none, its size or clear colour changed,
    // or `invalidate` was called. Empty: the frame holds the last pixels.
    const std::vector<DamageRect>& compute(const ViewportFrame& frame, uint32_t clearColor,
                                           TextureVersionFn version, void* user);
    // The next frame is damaged whole.
    void invalidate() { valid_ = false; }

    // The bounds (in pixels, before the damage clip) of each root batch of
    // the last computed frame; empty bounds for batches that draw nothing.
    const std::vector<DamageRect>& batchBounds() const { return batchBounds_; }

    // Unites marked tiles (row-major, columns x rows) into at most
    // maxRects rectangles of pixels, clamped to width x height.
    static std::vector<DamageRect> uniteTiles(const std::vector<uint8_t>& marked, int32_t columns,
                                              int32_t rows, int32_t tile, int32_t width, int32_t height,
                                              uint32_t maxRects);

private:
    uint64_t batchState(const ViewportFrame& f, const GpuBatch& b, TextureVersionFn version, void* user);
    // collect: writes since the last frame go to the batch's touches (its
    // triangles that sample them are damaged), else into the hash.
    uint64_t textureContent(uint16_t texture, TextureVersionFn version, void* user, bool collect);
    void hashLayers(const ViewportFrame& f, TextureVersionFn version, void* user);
    uint64_t hashBatchRange(const ViewportFrame& f, uint32_t first, uint32_t end, TextureVersionFn version,
                            void* user);
    template <typename F>
    void forEachTriangles(const ViewportFrame& f, const GpuBatch& b, uint64_t seed, F&& f2);
    void hashRoot(const ViewportFrame& f, TextureVersionFn version, void* user);

    bool valid_ = false;
    int32_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    uint32_t clearColor_ = 0;
    std::vector<uint64_t> tiles_, previous_;
    std::vector<uint64_t> vertexHashes_;
    // Texel writes after `seenSerial_` are new to this frame.
    uint64_t seenSerial_ = 0;
    std::vector<TexelTouch> batchTouches_;
    // Tiles with triangles that sample texels written since the last frame.
    std::vector<uint8_t> written_;
    void markRect(const DamageRect& pixels);
    std::vector<DamageRect> rects_, batchBounds_;
    // This frame's offscreen layers: texture handle and content hash.
    std::vector<std::pair<uint16_t, uint64_t>> layerHashes_;
};

} // namespace qv
