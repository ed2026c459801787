#include "render/frame_damage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "render/gpu_batches.h"

namespace qv {

namespace {

inline uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

inline uint64_t bits2(const float* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t hashBytes(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (; bytes >= 8; bytes -= 8, p += 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = mix(h, v);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, bytes);
    return mix(h, tail ^ bytes);
}

int32_t roundAway(float t) {
    return int32_t(t < 0 ? -std::floor(-t + 0.5f) : std::floor(t + 0.5f));
}

// The batch's scissor in pixels, as the renderer sets it.
// The bounds of triangle (a, c, d) in an array of x, y pairs.
struct TriangleBounds {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    TriangleBounds(const float* xy, uint32_t a, uint32_t c, uint32_t d) {
        for (uint32_t k : {a, c, d}) {
            const float x = xy[2 * size_t(k)], y = xy[2 * size_t(k) + 1];
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
};

DamageRect scissorOf(const GpuBatch& b, float scale) {
    const int32_t left = std::max(0, roundAway(float(b.scissor[0]) * scale));
    const int32_t top = std::max(0, roundAway(float(b.scissor[1]) * scale));
    const int32_t right = std::max(left, roundAway(float(b.scissor[0] + b.scissor[2]) * scale));
    const int32_t bottom = std::max(top, roundAway(float(b.scissor[1] + b.scissor[3]) * scale));
    return {left, top, right - left, bottom - top};
}

} // namespace

// Walks the triangles of a batch in runs of a few: f(hash of the run, the
// pixel bounds of its triangles). A run's bounds hold every pixel any of
// its triangles covers, so a change to one of them shows in every tile the
// run touches (the run is coarser than a triangle, never wrong).
template <typename F>
void FrameDamage::forEachTriangles(const ViewportFrame& f, const GpuBatch& b, uint64_t seed, F&& f2) {
    constexpr uint32_t kRun = 8;
    if (b.page >= f.pageCount || f.currentIndexBuffer >= f.indexBuffers.size()) return;
    const VertexPage& page = f.pages[b.page];
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    if (!page.positions || !page.texcoords || !page.colors || !ib.indices) return;
    if (uint64_t(b.firstIndex) + b.indexCount > ib.used) return;
    if (uint64_t(b.firstVertex) + b.vertexCount > page.used) return;
    // Each vertex is hashed once; a triangle takes its corners' hashes.
    const uint32_t n = b.vertexCount;
    vertexHashes_.resize(n);
    const bool dashed = b.kind == kBatchDashed && page.extras;
    const float* positions = page.positions + 2 * size_t(b.firstVertex);
    const float* texcoords = page.texcoords + 2 * size_t(b.firstVertex);
    const uint32_t* colours = page.colors + b.firstVertex;
    for (uint32_t v = 0; v < n; ++v) {
        uint64_t h = mix(bits2(positions + 2 * size_t(v)), bits2(texcoords + 2 * size_t(v)));
        uint64_t extra = colours[v];
        if (dashed) {
            uint32_t d;
            std::memcpy(&d, page.extras + b.firstVertex + v, 4);
            extra |= uint64_t(d) << 32;
        }
        vertexHashes_[v] = h ^ (extra * 0xFF51AFD7ED558CCDull);
    }
    const uint16_t* indices = ib.indices + b.firstIndex;
    uint64_t run = seed;
    // The newest texel write a triangle of the run samples (0: none).
    uint64_t written = 0;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    uint32_t inRun = 0;
    auto flush = [&] {
        if (inRun == 0) return;
        inRun = 0;
        if (!(x1 >= x0) || !(y1 >= y0)) return;
        // Pixels whose centres a triangle covers lie within its bounds
        // rounded outwards; one pixel more for the rasteriser's rounding.
        const float limit = 1e8f;
        const int32_t l = int32_t(std::floor(std::clamp(x0, -limit, limit))) - 1;
        const int32_t t = int32_t(std::floor(std::clamp(y0, -limit, limit))) - 1;
        const int32_t r = int32_t(std::ceil(std::clamp(x1, -limit, limit))) + 1;
        const int32_t bt = int32_t(std::ceil(std::clamp(y1, -limit, limit))) + 1;
        f2(run, DamageRect{l, t, r - l, bt - t}, written);
        run = seed;
        written = 0;
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
    };
    for (uint32_t i = 0; i + 2 < b.indexCount; i += 3) {
        const uint32_t a = indices[i], c = indices[i + 1], d = indices[i + 2];
        if (a >= n || c >= n || d >= n) {
            // A corner past the batch's vertices (emitters make none): the
            // run covers the frame.
            run = mix(run, a | uint64_t(c) << 16 | uint64_t(d) << 32);
            x0 = y0 = -1e30f;
            x1 = y1 = 1e30f;
            if (++inRun == kRun) flush();
            continue;
        }
        const TriangleBounds t(positions, a, c, d);
        const float tx0 = t.x0, ty0 = t.y0, tx1 = t.x1, ty1 = t.y1;
        // A run is of touching triangles within a few tiles: the next
        // shape, or a long one's far part, starts a run of its own.
        if (inRun > 0 && (tx0 > x1 + 2 || tx1 < x0 - 2 || ty0 > y1 + 2 || ty1 < y0 - 2 ||
                          std::max(x1, tx1) - std::min(x0, tx0) > 2 * kTile ||
                          std::max(y1, ty1) - std::min(y0, ty0) > 2 * kTile))
            flush();
        run = mix(run, vertexHashes_[a] ^ std::rotl(vertexHashes_[c], 21) ^ std::rotl(vertexHashes_[d], 42));
        // Texels written since the last frame change the triangles that
        // sample them.
        if (!batchTouches_.empty()) {
            const TriangleBounds st(texcoords, a, c, d);
            for (const TexelTouch& touch : batchTouches_)
                if (!(st.x1 < touch.rect[0] || st.x0 > touch.rect[2] || st.y1 < touch.rect[1] ||
                      st.y0 > touch.rect[3]))
                    written = std::max(written, touch.serial);
        }
        x0 = std::min(x0, tx0);
        x1 = std::max(x1, tx1);
        y0 = std::min(y0, ty0);
        y1 = std::max(y1, ty1);
        if (++inRun == kRun) flush();
    }
    flush();
}

uint64_t FrameDamage::textureContent(uint16_t texture, TextureVersionFn version, void* user, bool collect) {
    for (const auto& [handle, hash] : layerHashes_)
        if (handle == texture) return hash;
    if (!version) return texture;
    const TextureState t = version(user, texture);
    uint64_t h = t.version;
    // Writes this frame cannot name any more: all texels count as new.
    if (t.forgotten > seenSerial_) h = mix(h, t.forgotten);
    for (uint32_t i = 0; i < t.touchCount; ++i) {
        if (t.touches[i].serial <= seenSerial_) continue;
        if (collect)
            batchTouches_.push_back(t.touches[i]);
        else
            h = mix(h, t.touches[i].serial);
    }
    return h;
}

uint64_t FrameDamage::batchState(const ViewportFrame& f, const GpuBatch& b, TextureVersionFn version,
                                 void* user) {
    batchTouches_.clear();
    uint64_t h = mix(0x5BD1E995u, b.kind);
    h = mix(h, uint64_t(b.blend[0]) | uint64_t(b.blend[1]) << 16 | uint64_t(b.blend[2]) << 32 |
                   uint64_t(b.blend[3]) << 48);
    h = mix(h, uint64_t(b.sampling) | uint64_t(b.texture) << 16 | uint64_t(b.roundedClip) << 32);
    h = hashBytes(h, b.scissor, sizeof b.scissor);
    switch (b.kind) {
    case kBatchColorTexture:
        h = mix(h, textureContent(b.texture, version, user, true));
        break;
    case kBatchPattern:
        if (b.texture < f.patternCount) {
            const ImagePatternRecord& p = f.patterns[b.texture];
            h = hashBytes(h, p.matrix, sizeof p.matrix);
            h = mix(h, textureContent(p.texture, version, user, false));
        }
        break;
    case kBatchGradient:
    case kBatchBoxShadow:
        if (b.texture < f.paintCount) {
            const PaintRecord& p = f.paints[b.texture];
            // The floats from the matrix to the stop offsets lie packed.
            h = hashBytes(h, &p, offsetof(PaintRecord, stopCount));
            h = mix(h, uint64_t(p.stopCount) | uint64_t(p.stopFlag) << 8);
        }
        h = hashBytes(h, b.kindData, 8);
        break;
    case kBatchDashed:
        h = hashBytes(h, b.kindData, 12);
        break;
    default:
        break;
    }
    if (b.roundedClip != 0 && b.roundedClip <= f.roundedClips.size())
        h = hashBytes(h, &f.roundedClips[b.roundedClip - 1], sizeof(RoundedClip));
    if (b.stencilShape || b.stencilStart != kNoStencilStart) h = mix(h, clipShapeState(f, b));
    return h;
}

// A clip shape that moves or changes over the same content changes what
// the content shows: the batches it masks take in its geometry.
uint64_t FrameDamage::clipShapeState(const ViewportFrame& f, const GpuBatch& b) {
    if (b.stencilShape == 0) return stencilRangeState(f, b.stencilStart, b.stencilCount);
    if (clipShapeStates_.size() != size_t(f.clipShapeCount) + 1)
        clipShapeStates_.assign(f.clipShapeCount + 1, 0);
    return clipShapeRecordState(f, b.stencilShape);
}

uint64_t FrameDamage::clipShapeRecordState(const ViewportFrame& f, uint32_t record) {
    if (record == 0 || record > f.clipShapeCount) return 0x9E3779B97F4A7C15ull;
    uint64_t& state = clipShapeStates_[record];
    if (state) return state;
    const ClipShapeRecord& c = f.clipShapes[record - 1];
    // Outer records come first in the table: the walk ends.
    const uint64_t outer = c.outer < record ? clipShapeRecordState(f, c.outer) : 0;
    state = mix(mix(outer, c.mode), stencilRangeState(f, c.first, c.count)) | 1;
    return state;
}

uint64_t FrameDamage::stencilRangeState(const ViewportFrame& f, uint32_t first, uint32_t count) const {
    uint64_t h = mix(0xC2B2AE3D27D4EB4Full, count);
    if (f.currentIndexBuffer >= f.indexBuffers.size()) return h;
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    for (uint64_t i = first; i < uint64_t(first) + count && i < f.stencilBatchCount; ++i) {
        const GpuBatch& s = f.stencilBatches[i];
        h = hashBytes(h, s.scissor, sizeof s.scissor);
        if (s.page >= f.pageCount || !f.pages[s.page].positions || !ib.indices ||
            uint64_t(s.firstIndex) + s.indexCount > ib.used ||
            uint64_t(s.firstVertex) + s.vertexCount > f.pages[s.page].used)
            continue;
        h = hashBytes(h, f.pages[s.page].positions + 2 * size_t(s.firstVertex), size_t(s.vertexCount) * 8);
        h = hashBytes(h, ib.indices + s.firstIndex, size_t(s.indexCount) * 2);
    }
    return h;
}

uint64_t FrameDamage::hashBatchRange(const ViewportFrame& f, uint32_t first, uint32_t end,
                                     TextureVersionFn version, void* user) {
    uint64_t h = mix(first, end);
    for (uint32_t k = first; k < end && k < f.batchCount; ++k) {
        const uint64_t state = batchState(f, f.batches[k], version, user);
        h = mix(h, state);
        // A layer shown here whose texels change makes the range change.
        if (f.batches[k].kind == kBatchColorTexture) {
            const uint8_t j = layerOfTexture(f.batches[k].texture);
            if (j < layerDamage_.size() && !layerDamage_[j].shown.empty()) h = mix(h, computeCount_);
        }
        forEachTriangles(f, f.batches[k], state,
                         [&h](uint64_t t, const DamageRect&, uint64_t written) { h = mix(h, t ^ written); });
    }
    return h;
}

uint8_t FrameDamage::layerOfTexture(uint16_t texture) const {
    for (const auto& [handle, index] : layerTextures_)
        if (handle == texture) return index;
    return 255;
}

int32_t FrameDamage::blurReach(float radius) {
    // The blur halves the target while the radius is above 1.69, blurs
    // there with taps out to 3.23 steps and scales back: a pixel carries
    // less than two radii plus a few texels of the smallest level.
    float r = radius;
    int32_t texel = 1;
    for (int n = 0; r > 1.69f && n < 5; ++n) {
        r *= 0.5f;
        texel *= 2;
    }
    return int32_t(std::ceil(2.0f * radius)) + 5 * texel + 4;
}

void FrameDamage::TileGrid::reset(int32_t w, int32_t h, uint64_t seed) {
    width = w;
    height = h;
    columns = (w + kTile - 1) / kTile;
    rows = (h + kTile - 1) / kTile;
    tiles.assign(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)), seed);
    written.assign(tiles.size(), 0);
}

void FrameDamage::TileGrid::hash(const DamageRect& c, uint64_t t) {
    const int32_t c0 = c.x / kTile, c1 = (c.x + c.width - 1) / kTile;
    const int32_t r0 = c.y / kTile, r1 = (c.y + c.height - 1) / kTile;
    for (int32_t row = r0; row <= r1; ++row) {
        uint64_t* tile = tiles.data() + size_t(row) * columns;
        for (int32_t col = c0; col <= c1; ++col) tile[col] = mix(tile[col], t);
    }
}

void FrameDamage::TileGrid::mark(const DamageRect& c) {
    const int32_t c0 = c.x / kTile, c1 = (c.x + c.width - 1) / kTile;
    const int32_t r0 = c.y / kTile, r1 = (c.y + c.height - 1) / kTile;
    for (int32_t row = r0; row <= r1; ++row)
        std::fill_n(written.begin() + std::ptrdiff_t(row) * columns + c0, c1 - c0 + 1, uint8_t(1));
}

void FrameDamage::hashBatch(const ViewportFrame& f, uint32_t k, TileGrid& grid, TextureVersionFn version,
                            void* user, DamageRect* bounds) {
    const GpuBatch& b = f.batches[k];
    const DamageRect clip = scissorOf(b, f.scale).intersected({0, 0, grid.width, grid.height});
    if (clip.empty()) return;
    const uint64_t state = batchState(f, b, version, user);
    DamageRect covered;
    forEachTriangles(f, b, state, [&](uint64_t t, const DamageRect& r, uint64_t written) {
        const DamageRect c = r.intersected(clip);
        if (c.empty()) return;
        // Texels written since the last frame: the run's tiles are
        // damaged now, and its hash stays what the next frame gives.
        if (written) grid.mark(c);
        covered = covered.united(c);
        grid.hash(c, t);
    });
    if (bounds) *bounds = covered;
    // A layer's quad: the parts of its texture that change this frame.
    if (b.kind != kBatchColorTexture) return;
    const uint8_t j = layerOfTexture(b.texture);
    if (j >= layerDamage_.size()) return;
    const OffscreenLayer& e = f.offscreenLayers[j];
    for (const DamageRect& r : layerDamage_[j].shown) {
        const DamageRect m = DamageRect{r.x + e.x, r.y + e.y, r.width, r.height}.intersected(clip);
        if (!m.empty()) grid.mark(m);
    }
}

std::vector<DamageRect> FrameDamage::changedRects(const TileGrid& grid,
                                                  const std::vector<uint64_t>& previous) {
    std::vector<uint8_t> marked(grid.tiles.size());
    size_t count = 0;
    for (size_t i = 0; i < grid.tiles.size(); ++i)
        count += marked[i] = grid.tiles[i] != previous[i] || grid.written[i];
    if (count == 0) return {};
    return uniteTiles(marked, grid.columns, grid.rows, kTile, grid.width, grid.height, kMaxRects);
}

// A layer's own tiles against its last frame's: what to draw again in its
// target and what its parent shows anew.
void FrameDamage::layerNeeds(const ViewportFrame& f, uint8_t index, uint64_t shape, TextureVersionFn version,
                             void* user) {
    const OffscreenLayer& e = f.offscreenLayers[index];
    LayerRecord& record = layerRecords_[index];
    record.shape = shape;
    record.texture = e.texture;
    record.cacheIndex = e.cacheIndex;
    const uint64_t now = version ? version(user, e.texture).version : 0;
    const LayerRecord* last =
        valid_ && index < lastLayerRecords_.size() ? &lastLayerRecords_[index] : nullptr;
    layerGrid_.reset(e.width, e.height, mix(shape, 0x165667B1u));
    for (uint32_t k = e.firstBatch; k < e.endBatch && k < f.batchCount; ++k)
        if (owner_[k] == index) hashBatch(f, k, layerGrid_, version, user, nullptr);
    if (e.flags & 1) record.backdrop = hashBatchRange(f, e.backdropStart, e.firstBatch, version, user);
    record.tiles = layerGrid_.tiles;
    record.tracked = true;
    LayerDamage& d = layerDamage_[index];
    const DamageRect whole{0, 0, e.width, e.height};
    // The target holds the layer's last pixels only when nothing but this
    // layer drew into it since.
    const bool intact = last && last->tracked && last->shape == shape && last->texture == e.texture &&
                        last->cacheIndex == e.cacheIndex && now != 0 && last->drawnVersion == now &&
                        last->tiles.size() == record.tiles.size() && last->backdrop == record.backdrop;
    if (!intact) {
        d.shown.assign(1, whole);
        return;
    }
    d.whole = false;
    d.inPlace = true;
    const std::vector<DamageRect> changed = changedRects(layerGrid_, last->tiles);
    if (changed.empty()) return;
    if (e.blurRadius > 0.5f) {
        // Blurred: drawn whole, and a changed pixel shows as far as the
        // blur carries it.
        const int32_t reach = blurReach(e.blurRadius);
        for (const DamageRect& r : changed)
            d.shown.push_back(
                DamageRect{r.x - reach, r.y - reach, r.width + 2 * reach, r.height + 2 * reach}.intersected(
                    whole));
        d.inPlace = false;
        d.whole = true;
        return;
    }
    d.shown = changed;
    // A layer with stencil clips is drawn whole (a part cleared keeps the
    // stencil of the last frame), and so is one over a backdrop (its
    // parts would lose the backdrop drawn under the content).
    if (e.flags & 5) {
        d.inPlace = false;
        d.whole = true;
        return;
    }
    d.redraw = changed;
}

// Children come before their parents in the draw order, so a parent's
// tiles take in its children's changed parts through the quads that show
// them.
void FrameDamage::hashLayers(const ViewportFrame& f, TextureVersionFn version, void* user) {
    layerHashes_.clear();
    layerTextures_.clear();
    lastLayerRecords_.swap(layerRecords_);
    layerRecords_.assign(f.offscreenLayers.size(), LayerRecord{});
    layerDamage_.assign(f.offscreenLayers.size(), LayerDamage{});
    owner_.assign(f.batchCount, 255);
    // Inner layers come later in the table: the last range wins.
    for (size_t i = 0; i < f.offscreenLayers.size() && i < 255; ++i) {
        const OffscreenLayer& e = f.offscreenLayers[i];
        layerTextures_.emplace_back(e.texture, uint8_t(i));
        for (uint32_t k = e.firstBatch; k < e.endBatch && k < f.batchCount; ++k) owner_[k] = uint8_t(i);
    }
    for (uint8_t index : f.layerOrder) {
        if (index >= f.offscreenLayers.size()) continue;
        const OffscreenLayer& e = f.offscreenLayers[index];
        uint64_t h = mix(e.flags, uint64_t(e.parent) << 32 | e.offscreenWord);
        h = hashBytes(h, &e.opacity, sizeof e.opacity);
        h = hashBytes(h, &e.blurRadius, sizeof e.blurRadius);
        const int32_t geometry[8] = {e.x, e.y, e.width, e.height, e.blur[0], e.blur[1], e.blur[2], e.blur[3]};
        h = hashBytes(h, geometry, sizeof geometry);
        if (e.reused) {
            layerDamage_[index].whole = false;
            layerHashes_.emplace_back(e.texture, mix(h, e.key ^ 0xC2B2AE3D27D4EB4Full));
            continue;
        }
        layerNeeds(f, index, h, version, user);
        layerHashes_.emplace_back(e.texture, h);
    }
}

void FrameDamage::hashRoot(const ViewportFrame& f, TextureVersionFn version, void* user) {
    TileGrid grid;
    grid.reset(width_, height_, mix(clearColor_, 0x27D4EB2Fu));
    batchBounds_.assign(f.batchCount, DamageRect{});
    // Batches inside an effect layer's range are drawn into its target.
    for (uint32_t k = 0; k < f.batchCount; ++k)
        if (owner_[k] == 255) hashBatch(f, k, grid, version, user, &batchBounds_[k]);
    tiles_.swap(grid.tiles);
    written_.swap(grid.written);
}

const std::vector<DamageRect>& FrameDamage::compute(const ViewportFrame& f, uint32_t clearColor,
                                                    TextureVersionFn version, void* user) {
    const int32_t w = f.width, h = f.height;
    // Texel writes up to now are this frame's; later ones the next frame's.
    const uint64_t serial = lastContentSerial();
    struct SeenAtEnd {
        uint64_t& seen;
        uint64_t serial;
        ~SeenAtEnd() { seen = serial; }
    } seenAtEnd{seenSerial_, serial};
    const bool sameFrame = valid_ && w == width_ && h == height_ && clearColor == clearColor_;
    ++computeCount_;
    width_ = w;
    height_ = h;
    clearColor_ = clearColor;
    columns_ = (w + kTile - 1) / kTile;
    rows_ = (h + kTile - 1) / kTile;
    std::swap(tiles_, previous_);
    tiles_.assign(size_t(columns_) * rows_, 0);
    clipShapeStates_.assign(size_t(f.clipShapeCount) + 1, 0);
    hashLayers(f, version, user);
    hashRoot(f, version, user);
    rects_.clear();
    valid_ = true;
    if (w <= 0 || h <= 0) return rects_;
    if (!sameFrame || previous_.size() != tiles_.size()) {
        rects_.push_back({0, 0, w, h});
        return rects_;
    }
    std::vector<uint8_t> marked(tiles_.size());
    size_t count = 0;
    for (size_t i = 0; i < tiles_.size(); ++i) count += marked[i] = tiles_[i] != previous_[i] || written_[i];
    if (count == 0) return rects_;
    rects_ = uniteTiles(marked, columns_, rows_, kTile, w, h, kMaxRects);
    int64_t area = 0;
    for (const DamageRect& r : rects_) area += r.area();
    if (double(area) > kWholeShare * double(w) * double(h)) rects_.assign(1, DamageRect{0, 0, w, h});
    return rects_;
}

std::vector<DamageRect> FrameDamage::uniteTiles(const std::vector<uint8_t>& marked, int32_t columns,
                                                int32_t rows, int32_t tile, int32_t width, int32_t height,
                                                uint32_t maxRects) {
    // Runs of marked tiles in each row, grown downwards while the row
    // below has a run of the same extent.
    std::vector<DamageRect> open, done;
    for (int32_t row = 0; row < rows; ++row) {
        std::vector<DamageRect> runs;
        for (int32_t col = 0; col < columns;) {
            if (!marked[size_t(row) * columns + col]) {
                ++col;
                continue;
            }
            const int32_t start = col;
            while (col < columns && marked[size_t(row) * columns + col]) ++col;
            runs.push_back({start, row, col - start, 1});
        }
        std::vector<DamageRect> next;
        for (const DamageRect& run : runs) {
            auto same = std::find_if(open.begin(), open.end(), [&](const DamageRect& o) {
                return o.x == run.x && o.width == run.width;
            });
            if (same != open.end()) {
                DamageRect grown = *same;
                ++grown.height;
                open.erase(same);
                next.push_back(grown);
            } else {
                next.push_back(run);
            }
        }
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    // The pair whose union adds the least uncovered area goes first.
    while (done.size() > std::max<uint32_t>(maxRects, 1)) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < done.size(); ++i)
            for (size_t j = i + 1; j < done.size(); ++j) {
                const int64_t waste = done[i].united(done[j]).area() - done[i].area() - done[j].area();
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        done[bi] = done[bi].united(done[bj]);
        done.erase(done.begin() + std::ptrdiff_t(bj));
    }
    const DamageRect frame{0, 0, width, height};
    std::vector<DamageRect> pixels;
    for (const DamageRect& r : done) {
        const DamageRect p =
            DamageRect{r.x * tile, r.y * tile, r.width * tile, r.height * tile}.intersected(frame);
        if (!p.empty()) pixels.push_back(p);
    }
    return pixels;
}

} // namespace qv
