#pragma once
// What changed between two frames of one viewport: the frame is cut into
// square tiles, and every triangle of the root's batches is hashed, with
// the drawing state it is drawn with, into the tiles its clipped bounds
// touch, in draw order. A tile whose hash differs from the last frame's
// holds different pixels; the changed tiles are united into a few
// rectangles, which are all that must be drawn again.
//
// Texels are not in the vertices: the caller names a version for every
// texture (changed whenever its texels are). An offscreen effect layer
// is hashed the same way into tiles of its own target: the tiles that
// changed are the parts of its texture to draw again, and the parts its
// quad shows in its parent, widened by the reach of its blur. A layer
// whose target no longer holds its last pixels (another took it, or it
// is new, moved or resized) is drawn and shown whole, and so is a
// backdrop layer whose backdrop changed. A blurred layer, one over a
// backdrop and one with stencil clips are drawn whole when they change,
// but shown again only in their changed parts.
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

// What an effect layer of the frame needs. `shown`: the parts of its
// texture (in its own pixels) whose texels change this frame, as its
// parent must show them again. `inPlace`: the target holds the layer's
// last pixels and only `redraw` (unblurred parts, without reach) needs
// drawing again; else the layer is drawn whole (`redraw` empty and
// `whole` set), unless nothing changed at all.
struct LayerDamage {
    std::vector<DamageRect> shown, redraw;
    bool inPlace = false, whole = true;
};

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
    void invalidate() {
        valid_ = false;
        layerRecords_.clear();
    }
    // The needs of layer `index` of the last computed frame (null: no
    // such layer, or it is drawn whole).
    const LayerDamage* layerDamage(uint8_t index) const {
        return index < layerDamage_.size() ? &layerDamage_[index] : nullptr;
    }
    // The renderer drew layer `index` of the last computed frame (or left
    // it as it was); its target's texture now has `version`.
    void layerDrawn(uint8_t index, uint64_t version) {
        if (index < layerRecords_.size()) layerRecords_[index].drawnVersion = version;
    }
    // How far (in pixels) a blur of this radius carries a changed pixel.
    static int32_t blurReach(float radius);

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
    // The clip shapes that mask a batch: their modes and stencil geometry,
    // each record's worked out once a frame.
    uint64_t clipShapeState(const ViewportFrame& f, const GpuBatch& b);
    uint64_t clipShapeRecordState(const ViewportFrame& f, uint32_t record);
    uint64_t stencilRangeState(const ViewportFrame& f, uint32_t first, uint32_t count) const;
    // collect: writes since the last frame go to the batch's touches (its
    // triangles that sample them are damaged), else into the hash.
    uint64_t textureContent(uint16_t texture, TextureVersionFn version, void* user, bool collect);
    void hashLayers(const ViewportFrame& f, TextureVersionFn version, void* user);
    uint64_t hashBatchRange(const ViewportFrame& f, uint32_t first, uint32_t end, TextureVersionFn version,
                            void* user);
    template <typename F>
    void forEachTriangles(const ViewportFrame& f, const GpuBatch& b, uint64_t seed, F&& f2);
    void hashRoot(const ViewportFrame& f, TextureVersionFn version, void* user);
    std::vector<uint64_t> clipShapeStates_; // 0: not yet worked out

    // A grid of tiles over a target of width x height pixels.
    struct TileGrid {
        int32_t width = 0, height = 0, columns = 0, rows = 0;
        std::vector<uint64_t> tiles;
        std::vector<uint8_t> written;
        void reset(int32_t w, int32_t h, uint64_t seed);
        void hash(const DamageRect& c, uint64_t t);
        void mark(const DamageRect& c);
    };
    // Hashes batch k into the grid, marking the parts of a layer its quad
    // shows that change.
    void hashBatch(const ViewportFrame& f, uint32_t k, TileGrid& grid, TextureVersionFn version, void* user,
                   DamageRect* bounds);
    // The changed tiles of a grid against the last ones, united.
    static std::vector<DamageRect> changedRects(const TileGrid& grid, const std::vector<uint64_t>& previous);
    void layerNeeds(const ViewportFrame& f, uint8_t index, uint64_t shape, TextureVersionFn version,
                    void* user);

    struct LayerRecord {
        uint64_t shape = 0, backdrop = 0, drawnVersion = 0, seenVersion = 0;
        uint16_t texture = 0xFFFF, cacheIndex = 0xFFFF;
        std::vector<uint64_t> tiles;
        bool tracked = false;
    };
    std::vector<LayerRecord> layerRecords_, lastLayerRecords_;
    std::vector<LayerDamage> layerDamage_;
    // Per batch: the layer whose range it lies in directly (255: the root).
    std::vector<uint8_t> owner_;
    TileGrid layerGrid_;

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
    std::vector<DamageRect> rects_, batchBounds_;
    // This frame's offscreen layers: texture handle and the hash its
    // quads take in (its content's for a reused layer, else its shape's:
    // changed texels show through `shown`).
    std::vector<std::pair<uint16_t, uint64_t>> layerHashes_;
    // This frame's layer index of a texture handle, or 255.
    uint8_t layerOfTexture(uint16_t texture) const;
    std::vector<std::pair<uint16_t, uint8_t>> layerTextures_;
    uint64_t computeCount_ = 0;
};

} // namespace qv
