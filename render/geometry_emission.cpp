// Viewport frames, vertex pages, index buffers and the batch records the
// renderer draws with one call each.
#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/draw_context.h"

namespace qv {

namespace {
constexpr uintptr_t kFreeMark = 1;

uint32_t scaleAlpha(uint32_t colour, float a) {
    if (a >= 1.0f) return colour;
    const uint32_t alpha = uint32_t(float(colour >> 24) * std::max(a, 0.0f));
    return (colour & 0x00FFFFFFu) | (std::min<uint32_t>(alpha, 255) << 24);
}

// Every channel scaled: a premultiplied colour faded by a.
uint32_t scaleAllChannels(uint32_t colour, float a) {
    if (a >= 1.0f) return colour;
    const float k = std::max(a, 0.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<uint32_t>(uint32_t(float((colour >> shift) & 0xFF) * k), 255) << shift;
    return out;
}
} // namespace

void DrawContext::createViewportFrame() {
    vframe_ = new (std::nothrow) ViewportFrame();
    if (!vframe_) return;
    vframe_->states.resize(std::max<uint32_t>(2, config_.stateStackSize));
    vframe_->paints.resize(config_.maxPaints);
    vframe_->patterns.resize(config_.maxImagePatterns);
    vframe_->roundedClips.reserve(16);
    ReplayState& s = vframe_->states[0];
    s = ReplayState{{1, 0, 0, 1, 0, 0}, {0, 0, 0, 0}, 1, 10, 1, 0, {6, 7, 1, 7, 0}};
    startPage();
    takeIndexBuffer();
}

void DrawContext::destroyViewportFrame() {
    if (!vframe_) return;
    for (BlockPool* pool : {&vframe_->pool8, &vframe_->pool4, &vframe_->poolExtra})
        for (uintptr_t b : pool->blocks)
            if (b) allocate(reinterpret_cast<void*>(b & ~kFreeMark), 0, 16);
    for (IndexBuffer& ib : vframe_->indexBuffers)
        if (ib.indices) allocate(ib.indices, 0, 16);
    delete vframe_;
    vframe_ = nullptr;
}

void* DrawContext::takeBlock(BlockPool& pool, size_t bytes) {
    std::lock_guard<std::mutex> lock(poolMutex());
    size_t place = pool.blocks.size();
    for (size_t i = 0; i < pool.blocks.size(); ++i)
        if (pool.blocks[i] == 0 || (pool.blocks[i] & kFreeMark)) {
            place = i;
            break;
        }
    if (place == pool.blocks.size()) pool.blocks.resize(pool.blocks.size() + 8, 0);
    uintptr_t& slot = pool.blocks[place];
    if (slot & kFreeMark) {
        slot &= ~kFreeMark;
    } else {
        void* block = allocate(nullptr, bytes, 16);
        if (!block) return nullptr;
        slot = reinterpret_cast<uintptr_t>(block);
        addCounter(kStatPoolBytes, int64_t(bytes));
    }
    ++pool.inUse;
    pool.peak = std::max(pool.peak, pool.inUse);
    return reinterpret_cast<void*>(slot);
}

void DrawContext::giveBlock(BlockPool& pool, void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(poolMutex());
    for (uintptr_t& slot : pool.blocks)
        if (slot == reinterpret_cast<uintptr_t>(block)) {
            slot |= kFreeMark;
            if (pool.inUse) --pool.inUse;
            return;
        }
}

void DrawContext::startPage() {
    ViewportFrame& f = *vframe_;
    if (f.pageCount == f.pages.size()) {
        f.pages.resize(f.pages.size() + 4, VertexPage{});
        f.pageBufferSets.resize(f.pages.size(), nullptr);
    }
    const size_t n = config_.maxBatchVertices;
    VertexPage& p = f.pages[f.pageCount++];
    p.positions = static_cast<float*>(takeBlock(f.pool8, n * 8));
    p.texcoords = static_cast<float*>(takeBlock(f.pool8, n * 8));
    p.colors = static_cast<uint32_t*>(takeBlock(f.pool4, n * 4));
    p.extras = nullptr;
    p.used = 0;
    // A page without blocks takes no vertices.
    if (!p.positions || !p.texcoords || !p.colors) p.used = config_.maxBatchVertices;
}

void DrawContext::takeIndexBuffer() {
    ViewportFrame& f = *vframe_;
    std::lock_guard<std::mutex> lock(poolMutex());
    for (uint32_t i = 0; i < f.indexBuffers.size(); ++i)
        if (f.indexBuffers[i].used == 0) {
            f.currentIndexBuffer = i;
            return;
        }
    f.indexBuffers.push_back(IndexBuffer{});
    f.currentIndexBuffer = uint32_t(f.indexBuffers.size() - 1);
}

uint32_t DrawContext::reserveIndices(uint32_t count) {
    IndexBuffer& ib = vframe_->indexBuffers[vframe_->currentIndexBuffer];
    if (ib.used + count > ib.capacity) {
        const uint32_t capacity =
            std::max({ib.used + count, ib.capacity * 3 / 2, ib.capacity == 0 ? 32u : 0u});
        void* grown = allocate(ib.indices, size_t(capacity) * 2, 16);
        if (!grown) return ib.used; // caller writes nothing (see reserveBatch)
        ib.indices = static_cast<uint16_t*>(grown);
        addCounter(kStatIndexBytes, int64_t(capacity - ib.capacity) * 2);
        ib.capacity = capacity;
    }
    const uint32_t first = ib.used;
    ib.used += count;
    ib.peak = std::max(ib.peak, ib.used);
    ib.frameUse = std::max(ib.frameUse, ib.used);
    return first;
}

namespace {
constexpr uint32_t kTrimAfterFrames = 120;

uint32_t poolAllowance(const BlockPool& pool) {
    return pool.previousInUse + pool.previousInUse / 2 + 2;
}
bool indexBufferOversized(const IndexBuffer& ib) {
    return ib.used == 0 && ib.capacity > 2 * ib.previousUse + 64;
}
} // namespace

void DrawContext::trimPools() {
    ViewportFrame& f = *vframe_;
    std::lock_guard<std::mutex> lock(poolMutex());
    BlockPool* pools[3] = {&f.pool8, &f.pool4, &f.poolExtra};
    const size_t blockBytes[3] = {size_t(config_.maxBatchVertices) * 8, size_t(config_.maxBatchVertices) * 4,
                                  size_t(config_.maxBatchVertices) * 4};
    bool excess = false;
    for (const BlockPool* pool : pools)
        excess = excess || size_t(std::count_if(pool->blocks.begin(), pool->blocks.end(),
                                                [](uintptr_t b) { return b; })) > poolAllowance(*pool);
    for (const IndexBuffer& ib : f.indexBuffers) excess = excess || indexBufferOversized(ib);
    poolExcessFrames_ = excess ? poolExcessFrames_ + 1 : 0;
    if (poolExcessFrames_ >= kTrimAfterFrames) {
        poolExcessFrames_ = 0;
        for (int k = 0; k < 3; ++k) {
            const uint32_t allowance = poolAllowance(*pools[k]);
            uint32_t kept = 0;
            for (uintptr_t& slot : pools[k]->blocks) {
                if (!slot) continue;
                if (kept < allowance || !(slot & kFreeMark)) {
                    ++kept;
                    continue;
                }
                allocate(reinterpret_cast<void*>(slot & ~kFreeMark), 0, 16);
                addCounter(kStatPoolBytes, -int64_t(blockBytes[k]));
                slot = 0;
            }
        }
        for (IndexBuffer& ib : f.indexBuffers) {
            if (!indexBufferOversized(ib)) continue;
            const uint32_t capacity = ib.previousUse * 3 / 2 + 32;
            void* shrunk = allocate(ib.indices, size_t(capacity) * 2, 16);
            if (!shrunk) continue;
            addCounter(kStatIndexBytes, (int64_t(capacity) - int64_t(ib.capacity)) * 2);
            ib.indices = static_cast<uint16_t*>(shrunk);
            ib.capacity = capacity;
        }
    }
    for (BlockPool* pool : pools) pool->previousInUse = pool->inUse;
    for (IndexBuffer& ib : f.indexBuffers) {
        ib.previousUse = ib.frameUse;
        ib.frameUse = ib.used;
    }
}

void DrawContext::beginViewportFrame(uint16_t width, uint16_t height, float scale) {
    ViewportFrame& f = *vframe_;
    if (!(scale > 0)) scale = 1;
    f.tolerance = 0.25f / scale;
    tessellationTolerance = f.tolerance;
    hairlineWidth = 1.0f / scale;
    f.width = width;
    f.height = height;
    f.inverseScale = 1.0f / scale;
    f.scale = scale;
    f.nesting = 0;
    f.captureIndex = -1;
    updateAtlasTextures();
    f.stateIndex = 0;
    ReplayState& s = f.states[0];
    const int32_t sampling = s.sampling;
    s = ReplayState{{1, 0, 0, 1, 0, 0}, {0, 0, float(width), float(height)}, 1, 10, 1, 0, {6, 7, 1, 7, 0}};
    (void)sampling;
    f.breakMain = f.breakStencil = true;
    f.batchCount = 0;
    f.stencilBatchCount = 0;
    f.stencilFirst = -1;
    f.stencilCount = 0;
    f.stencilMode = 0;
    f.stencilRecording = false;
    f.clipShapeCount = 0;
    f.clipStack.clear();
    f.clipShape = 0;
    f.roundedDepth = 0;
    f.roundedCurrent = 0;
    f.roundedClips.clear();
    f.paintCount = 0;
    f.patternCount = 0;
    f.offscreenLayers.clear();
    f.layerOrder.clear();
    f.layerDepth = 0;
    f.layersBeyond = 0;
    f.quadCount = 0;
    f.handedOver = false;
    if (f.indexBuffers[f.currentIndexBuffer].used != 0) takeIndexBuffer();
}

namespace {
const uint32_t* const kNoColours = reinterpret_cast<const uint32_t*>(-1);
}

struct DrawContext::KeptClipShapes {
    struct Batch {
        uint16_t scissor[4];
        uint16_t sampling;
        std::vector<MeshPoint> positions;
        std::vector<uint16_t> indices;
    };
    struct Shape {
        uint32_t record;
        ClipShapeRecord value;
        std::vector<Batch> batches;
    };
    std::vector<Shape> shapes;
    uint32_t count = 0, inForce = 0, building = 0;
    std::vector<ClipShapeLevel> stack;
    uint32_t layers[8] = {};
};

void DrawContext::handOverBatches() {
    ViewportFrame& f = *vframe_;
    if (f.batchCount == 0) return;
    KeptClipShapes kept;
    if (midFrameHandOver_) keepOpenClipShapes(kept);
    addCounter(kStatDraws, f.batchCount);
    if (callbacks_.renderBatches) callbacks_.renderBatches(callbacks_.user, *this);
    // A renderer gives the drawn pages' blocks back at once: a hand-over in
    // mid-frame (an atlas change) goes on drawing in a fresh page.
    if (f.pageCount && !f.pages[f.pageCount - 1].positions) {
        f.pageCount = 0;
        startPage();
    }
    f.handedOver = true;
    f.breakMain = f.breakStencil = true;
    f.batchCount = 0;
    f.stencilBatchCount = 0;
    f.stencilFirst = -1;
    f.stencilCount = 0;
    // The clip shapes' batches went with the others; those still open are
    // drawn again below.
    f.clipShapeCount = 0;
    for (ClipShapeLevel& level : f.clipStack) level = ClipShapeLevel{0, 0};
    for (uint32_t k = 0; k < f.layerDepth && k < 8; ++k) {
        LayerStackEntry& e = f.layerStack[k];
        e.clipShape = 0, e.stencilFirst = -1, e.stencilCount = 0;
    }
    f.clipShape = 0;
    if (midFrameHandOver_) redrawOpenClipShapes(kept);
}

// Copies the stencil batches of every clip shape that something still open
// refers to: the one in force, those begun and not ended (with the ones
// around them) and those the open effect layers bring back.
void DrawContext::keepOpenClipShapes(KeptClipShapes& kept) {
    ViewportFrame& f = *vframe_;
    if (f.clipShapeCount == 0) return;
    std::vector<uint8_t> needed(f.clipShapeCount + 1, 0);
    auto mark = [&](uint32_t c) {
        for (; c && c <= f.clipShapeCount && !needed[c]; c = f.clipShapes[c - 1].outer) needed[c] = 1;
    };
    mark(f.clipShape);
    for (const ClipShapeLevel& level : f.clipStack) mark(level.record), mark(level.outer);
    for (uint32_t k = 0; k < f.layerDepth && k < 8; ++k) mark(kept.layers[k] = f.layerStack[k].clipShape);
    kept.count = f.clipShapeCount;
    kept.inForce = f.clipShape;
    kept.stack = f.clipStack;
    kept.building = f.stencilRecording && !f.clipStack.empty() ? f.clipStack.back().record : 0;
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    for (uint32_t c = 1; c <= f.clipShapeCount; ++c) {
        if (!needed[c]) continue;
        KeptClipShapes::Shape& shape = kept.shapes.emplace_back();
        shape.record = c;
        shape.value = f.clipShapes[c - 1];
        const uint32_t end = c == kept.building ? f.stencilBatchCount : shape.value.first + shape.value.count;
        for (uint32_t i = shape.value.first; i < end && i < f.stencilBatchCount; ++i) {
            const GpuBatch& b = f.stencilBatches[i];
            const VertexPage* page = b.page < f.pageCount ? &f.pages[b.page] : nullptr;
            if (!page || !page->positions || !ib.indices || b.firstIndex + b.indexCount > ib.used) continue;
            KeptClipShapes::Batch& k = shape.batches.emplace_back();
            std::memcpy(k.scissor, b.scissor, sizeof k.scissor);
            k.sampling = b.sampling;
            const float* p = page->positions + size_t(b.firstVertex) * 2;
            for (uint32_t v = 0; v < b.vertexCount; ++v) k.positions.push_back({p[2 * v], p[2 * v + 1]});
            k.indices.assign(ib.indices + b.firstIndex, ib.indices + b.firstIndex + b.indexCount);
        }
    }
}

// Draws the kept clip shapes into fresh stencil batches as new records and
// points everything that referred to the old records at the new ones.
void DrawContext::redrawOpenClipShapes(const KeptClipShapes& kept) {
    ViewportFrame& f = *vframe_;
    if (kept.shapes.empty()) return;
    std::vector<uint32_t> renumbered(kept.count + 1, 0);
    auto to = [&](uint32_t c) { return c <= kept.count ? renumbered[c] : 0; };
    for (const KeptClipShapes::Shape& shape : kept.shapes) {
        ClipShapeRecord r = shape.value;
        r.first = f.stencilBatchCount;
        r.outer = to(r.outer);
        for (const KeptClipShapes::Batch& k : shape.batches) {
            f.breakStencil = true;
            const auto n = uint32_t(k.positions.size()), indexCount = uint32_t(k.indices.size());
            GpuBatch* b = reserveStencilBatch(n, indexCount);
            if (!b) continue;
            emitInto(*b, k.positions.data(), n, k.indices.data(), indexCount, false, kNoColours, 0);
            std::memcpy(b->scissor, k.scissor, sizeof k.scissor);
            b->sampling = k.sampling;
        }
        r.count = shape.record == kept.building ? 0 : f.stencilBatchCount - r.first;
        if (f.clipShapeCount == f.clipShapes.size())
            f.clipShapes.resize(std::max<size_t>(16, f.clipShapes.size() * 2));
        f.clipShapes[f.clipShapeCount++] = r;
        renumbered[shape.record] = f.clipShapeCount;
    }
    f.breakStencil = true;
    f.clipShape = to(kept.inForce);
    for (size_t i = 0; i < f.clipStack.size() && i < kept.stack.size(); ++i)
        f.clipStack[i] = ClipShapeLevel{to(kept.stack[i].record), to(kept.stack[i].outer)};
    for (uint32_t k = 0; k < f.layerDepth && k < 8; ++k) {
        LayerStackEntry& e = f.layerStack[k];
        e.clipShape = to(kept.layers[k]);
        if (e.clipShape) e.stencilFirst = int32_t(f.clipShapes[e.clipShape - 1].first);
        if (e.clipShape) e.stencilCount = f.clipShapes[e.clipShape - 1].count;
    }
    if (f.clipShape) {
        f.stencilFirst = int32_t(f.clipShapes[f.clipShape - 1].first);
        f.stencilCount = f.clipShapes[f.clipShape - 1].count;
    }
    if (const uint32_t building = to(kept.building)) {
        f.stencilFirst = int32_t(f.clipShapes[building - 1].first);
        f.stencilCount = 0;
    }
}

void DrawContext::endViewportFrame() {
    ViewportFrame& f = *vframe_;
    uploadAtlas();
    handOverBatches();
    if (!f.handedOver) f.indexBuffers[f.currentIndexBuffer].used = 0;
    // An empty page the hand-over started serves the next frame as it is.
    if (f.pageCount == 1 && f.pages[0].positions && f.pages[0].used == 0) return takeIndexBuffer();
    // Pages that still hold blocks did not reach the renderer (nothing was
    // handed over, or they were filled after the last hand-over): their
    // blocks come back here, or every frame would keep one more page.
    for (uint32_t i = 0; i < f.pageCount; ++i) {
        VertexPage& p = f.pages[i];
        if (!p.positions && !p.texcoords && !p.colors && !p.extras) continue;
        giveBlock(f.pool8, p.positions);
        giveBlock(f.pool8, p.texcoords);
        giveBlock(f.pool4, p.colors);
        giveBlock(f.poolExtra, p.extras);
        p = VertexPage{};
    }
    f.pageCount = 0;
    startPage();
    takeIndexBuffer();
}

void DrawContext::releasePageBlocks(uint32_t page) {
    ViewportFrame& f = *vframe_;
    if (page >= f.pages.size()) return;
    VertexPage& p = f.pages[page];
    giveBlock(f.pool8, p.positions);
    giveBlock(f.pool8, p.texcoords);
    giveBlock(f.pool4, p.colors);
    giveBlock(f.poolExtra, p.extras);
    p = VertexPage{};
}

void DrawContext::releaseIndexBuffer(uint32_t index) {
    std::lock_guard<std::mutex> lock(poolMutex());
    if (index < vframe_->indexBuffers.size()) vframe_->indexBuffers[index].used = 0;
}

GpuBatch* DrawContext::reserveNewBatch(uint32_t v, uint32_t i, uint32_t kind, uint16_t texture) {
    ViewportFrame& f = *vframe_;
    if (v > config_.maxBatchVertices) return nullptr;
    if (f.pages[f.pageCount - 1].used + v > config_.maxBatchVertices) {
        startPage();
        f.breakMain = f.breakStencil = true;
    }
    VertexPage& p = f.pages[f.pageCount - 1];
    if (p.used + v > config_.maxBatchVertices) return nullptr;
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    const uint32_t firstVertex = p.used;
    const uint32_t firstIndex = reserveIndices(i);
    if (ib.used < firstIndex + i) return nullptr; // the index buffer could not grow
    p.used += v;
    if (!f.breakMain && f.batchCount) {
        GpuBatch& last = f.batches[f.batchCount - 1];
        if (last.kind == kind && last.texture == texture && last.roundedClip == f.roundedCurrent)
            return &last;
    }
    if (f.batchCount == f.batches.size()) f.batches.resize(std::max<size_t>(32, f.batches.size() * 2));
    GpuBatch& b = f.batches[f.batchCount++];
    std::memset(&b, 0, sizeof b);
    const ReplayState& s = state();
    b.kind = kind;
    b.stencilMode = f.stencilMode;
    b.stencilStart = kNoStencilStart;
    if (f.clipShape) {
        const ClipShapeRecord& c = f.clipShapes[f.clipShape - 1];
        b.stencilMode = c.mode;
        b.stencilStart = c.first;
        b.stencilCount = c.count;
        b.stencilShape = f.clipShape;
    }
    b.page = f.pageCount - 1;
    b.firstVertex = firstVertex;
    b.firstIndex = firstIndex;
    for (int k = 0; k < 4; ++k) b.scissor[k] = uint16_t(int32_t(s.scissor[k]));
    b.texture = texture;
    b.sampling = uint16_t(s.sampling);
    b.roundedClip = f.roundedCurrent;
    for (int k = 0; k < 4; ++k) b.blend[k] = uint32_t(s.blend[k]);
    b.blendWord = uint32_t(s.blend[4]);
    f.breakMain = false;
    return &b;
}

GpuBatch* DrawContext::reserveStencilBatch(uint32_t v, uint32_t i) {
    ViewportFrame& f = *vframe_;
    if (v > config_.maxBatchVertices) return nullptr;
    if (f.pages[f.pageCount - 1].used + v > config_.maxBatchVertices) {
        startPage();
        f.breakMain = f.breakStencil = true;
    }
    VertexPage& p = f.pages[f.pageCount - 1];
    if (p.used + v > config_.maxBatchVertices) return nullptr;
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    const uint32_t firstVertex = p.used;
    const uint32_t firstIndex = reserveIndices(i);
    if (ib.used < firstIndex + i) return nullptr;
    p.used += v;
    if (!f.breakStencil && f.stencilBatchCount) return &f.stencilBatches[f.stencilBatchCount - 1];
    if (f.stencilBatchCount == f.stencilBatches.size())
        f.stencilBatches.resize(std::max<size_t>(32, f.stencilBatches.size() * 2));
    GpuBatch& b = f.stencilBatches[f.stencilBatchCount++];
    std::memset(&b, 0, sizeof b);
    const ReplayState& s = state();
    b.kind = kBatchStencil;
    b.stencilStart = kNoStencilStart;
    b.page = f.pageCount - 1;
    b.firstVertex = firstVertex;
    b.firstIndex = firstIndex;
    for (int k = 0; k < 4; ++k) b.scissor[k] = uint16_t(int32_t(s.scissor[k]));
    b.texture = 0xFFFF;
    b.sampling = uint16_t(s.sampling);
    f.breakStencil = false;
    return &b;
}

void DrawContext::writeVertexColors(uint32_t* dst, const uint32_t* colors, uint32_t colorCount,
                                    uint32_t n) const {
    const ReplayState& s = vframe_->states[vframe_->stateIndex];
    const float a = s.alpha;
    // Under the premultiplied blend the colour channels fade with alpha.
    const bool premultiplied = s.blend[0] == kBlendOne && s.blend[1] == kBlendOneMinusSrcAlpha;
    uint32_t (*const fade)(uint32_t, float) = premultiplied ? scaleAllChannels : scaleAlpha;
    if (colorCount != n || !colors) {
        const uint32_t c = fade(colors ? colors[0] : 0xFFFFFFFFu, a);
        std::fill(dst, dst + n, c);
        return;
    }
    if (a >= 1.0f) {
        std::memcpy(dst, colors, size_t(n) * 4); // the colours as they stand
        return;
    }
    for (uint32_t k = 0; k < n; ++k) dst[k] = fade(colors[k], a);
}

namespace {

// Every vertex's texture coordinates set to one pair.
void fillTexcoords(float* uv, uint32_t n, float u, float v) {
    uint64_t pair;
    const float both[2] = {u, v};
    std::memcpy(&pair, both, 8);
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const uint64_t four[4] = {pair, pair, pair, pair};
        std::memcpy(uv + 2 * k, four, sizeof four);
    }
    for (; k < n; ++k) std::memcpy(uv + 2 * k, &pair, 8);
}

// Indices moved by the batch's vertex offset, eight at a time.
void offsetIndices(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t offset) {
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi16(int16_t(uint16_t(offset)));
    for (; k + 8 <= count; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_add_epi16(v, add));
    }
#endif
    for (; k < count; ++k) dst[k] = uint16_t(src[k] + offset);
}

} // namespace

uint32_t DrawContext::atlasPageHandle() const {
    return atlasTexture_;
}

// Copies positions, indices and (when asked) colours and white-texel
// coordinates at the end of the batch; the batch's counts advance.
void DrawContext::emitInto(GpuBatch& b, const MeshPoint* positions, uint32_t n, const uint16_t* indices,
                           uint32_t indexCount, bool whiteTexel, const uint32_t* colors, uint32_t colorCount,
                           const float* m) {
    ViewportFrame& f = *vframe_;
    VertexPage& p = f.pages[b.page];
    const uint32_t at = b.firstVertex + b.vertexCount;
    if (m) {
        float* out = p.positions + size_t(at) * 2;
        for (uint32_t k = 0; k < n; ++k) {
            const MeshPoint q = positions[k];
            out[2 * k] = m[0] * q.x + m[2] * q.y + m[4];
            out[2 * k + 1] = m[1] * q.x + m[3] * q.y + m[5];
        }
    } else {
        std::memcpy(p.positions + size_t(at) * 2, positions, size_t(n) * 8);
    }
    if (whiteTexel) fillTexcoords(p.texcoords + size_t(at) * 2, n, halfTexelX_, halfTexelY_);
    if (colors != reinterpret_cast<const uint32_t*>(-1))
        writeVertexColors(p.colors + at, colors, colorCount, n);
    IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    offsetIndices(ib.indices + b.firstIndex + b.indexCount, indices, indexCount, b.vertexCount);
    b.vertexCount += n;
    b.indexCount += indexCount;
}

void DrawContext::emitColored(const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                              uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                              const float* transform) {
    const uint16_t texture = atlasTexture_ == kNoHandle ? 0xFFFF : atlasTexture_;
    if (GpuBatch* b = reserveBatch(n, indexCount, kBatchColorTexture, texture))
        emitInto(*b, positions, n, indices, indexCount, true, colors, colorCount, transform);
}

void DrawContext::emitGradient(uint32_t slot, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                               uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                               const float* transform) {
    if (slot >= vframe_->paintCount) return;
    if (GpuBatch* b = reserveBatch(n, indexCount, kBatchGradient, uint16_t(slot)))
        emitInto(*b, positions, n, indices, indexCount, false, colors, colorCount, transform);
}

void DrawContext::emitPattern(uint32_t slot, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                              uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                              const float* transform) {
    if (slot >= vframe_->patternCount) return;
    if (GpuBatch* b = reserveBatch(n, indexCount, kBatchPattern, uint16_t(slot)))
        emitInto(*b, positions, n, indices, indexCount, false, colors, colorCount, transform);
}

void DrawContext::emitStencil(const MeshPoint* positions, uint32_t n, const uint16_t* indices,
                              uint32_t indexCount, const float* transform) {
    if (GpuBatch* b = reserveStencilBatch(n, indexCount))
        emitInto(*b, positions, n, indices, indexCount, false, kNoColours, 0, transform);
}

void DrawContext::emitDashed(const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                             uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                             const float* distances, float p0, float p1, float p2) {
    ViewportFrame& f = *vframe_;
    const float dash[3] = {p0, p1, p2};
    if (!f.breakMain && f.batchCount) {
        const GpuBatch& last = f.batches[f.batchCount - 1];
        if (last.kind == kBatchDashed && std::memcmp(last.kindData, dash, sizeof dash) != 0)
            f.breakMain = true;
    }
    const uint16_t texture = atlasTexture_ == kNoHandle ? 0xFFFF : atlasTexture_;
    GpuBatch* b = reserveBatch(n, indexCount, kBatchDashed, texture);
    if (!b) return;
    std::memcpy(b->kindData, dash, sizeof dash);
    VertexPage& p = f.pages[b->page];
    if (!p.extras)
        p.extras = static_cast<float*>(takeBlock(f.poolExtra, size_t(config_.maxBatchVertices) * 4));
    if (p.extras) {
        float* d = p.extras + b->firstVertex + b->vertexCount;
        if (distances)
            std::memcpy(d, distances, size_t(n) * 4);
        else
            std::fill(d, d + n, 0.0f);
    }
    emitInto(*b, positions, n, indices, indexCount, true, colors, colorCount);
}

MeshPoint* DrawContext::pointScratch(uint32_t n) {
    if (vframe_->points.size() < n) vframe_->points.resize(n);
    return vframe_->points.data();
}

void DrawContext::growQuads(uint32_t count) {
    ViewportFrame& f = *vframe_;
    f.quads.resize(std::max<size_t>(f.quads.size() * 2, f.quadCount + count));
}

void DrawContext::updateAtlasTextures() {
    if (atlasTexture_ == kNoHandle || !callbacks_.createTexture) return;
    uint16_t tw = 0, th = 0;
    if (!getTextureSize(atlasTexture_, tw, th)) return;
    if (tw >= atlas_->width() && th >= atlas_->height()) return;
    // The new texture starts with the whole page; nothing is left to upload.
    releaseTexture(atlasTexture_);
    atlasTexture_ =
        createTexture(uint16_t(atlas_->width()), uint16_t(atlas_->height()), config_.atlasTextureFlags,
                      atlas_->fourBytes() ? kTextureRGBA8 : kTextureA8, atlas_->pageBuffer());
    updateHalfTexel();
    atlas_->clearDirty();
}

} // namespace qv
