// Drawing a frame of the draw context: vertex and index uploads, the
// batches, the offscreen layers and their blur.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/draw_context.h"
#include "render/gl/gl_shaders.h"
#include "render/gl/renderer_gl.h"
#include "render/texture_cache.h"

namespace qv {

namespace {

// Orphans the buffer's storage and writes `bytes` at its start; false when
// the mapping failed (the buffer then holds nothing usable).
bool writeDiscard(const gl::Functions& gl, GLenum target, GLuint buffer, GLsizeiptr capacity,
                  const void* data, GLsizeiptr bytes, bool fail) {
    gl.BindBuffer(target, buffer);
    gl.BufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    if (bytes == 0) return true;
    void* mapped =
        fail ? nullptr : gl.MapBufferRange(target, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (!mapped) return false;
    std::memcpy(mapped, data, size_t(bytes));
    return gl.UnmapBuffer(target) == GL_TRUE;
}

int32_t roundAway(float t) {
    return int32_t(t < 0 ? -std::floor(-t + 0.5f) : std::floor(t + 0.5f));
}

} // namespace

void RendererGL::releaseFrameBuffers(DrawContext& context) {
    if (!ready_ || !context.hasFrame()) return;
    ViewportFrame& f = context.frame();
    for (void*& set : f.pageBufferSets) {
        auto* page = static_cast<gl::PageBuffers*>(set);
        if (!page) continue;
        const GLuint buffers[] = {page->position, page->texcoord, page->color, page->distance};
        for (GLuint b : buffers)
            if (b) gl_.DeleteBuffers(1, &b);
        delete page;
        set = nullptr;
    }
    for (gl::IndexRecord& r : indexRecords_)
        if (r.buffer) gl_.DeleteBuffers(1, &r.buffer);
    indexRecords_.clear();
    boundPage_ = nullptr;
    boundIndex_ = 0;
}

uint32_t RendererGL::pageCapacity(const DrawContext& context, uint32_t page) const {
    const ViewportFrame& f = const_cast<DrawContext&>(context).frame();
    if (page >= f.pageBufferSets.size() || !f.pageBufferSets[page]) return 0;
    return static_cast<const gl::PageBuffers*>(f.pageBufferSets[page])->capacity;
}

namespace {

// Blend factors under which an opaque source replaces the target: the
// source times one (one, or its alpha of one) plus the target times zero
// (zero, or one minus that alpha), for colour and alpha.
bool replacesTarget(const uint32_t codes[4]) {
    const auto one = [](uint32_t c) { return c == kBlendOne || c == kBlendSrcAlpha; };
    const auto zero = [](uint32_t c) { return c == kBlendZero || c == kBlendOneMinusSrcAlpha; };
    return one(codes[0]) && zero(codes[1]) && one(codes[2]) && zero(codes[3]);
}

// Blend factors under which a source of zero alpha leaves the target as
// it is: the colour times its alpha (or zero) plus the target's times one
// minus it (or one), and the target's alpha likewise kept.
bool zeroAlphaKeepsTarget(const uint32_t codes[4]) {
    const auto byAlpha = [](uint32_t c) { return c == kBlendSrcAlpha || c == kBlendZero; };
    const auto keeps = [](uint32_t c) { return c == kBlendOneMinusSrcAlpha || c == kBlendOne; };
    return byAlpha(codes[0]) && keeps(codes[1]) && keeps(codes[3]);
}

bool wholePixel(float v) {
    return std::fabs(v) < 16777216.0f && v == std::floor(v);
}

// One quad of a batch (corners 0 and 2 facing each other, 1 and 3 the
// other two) when it is an opaque rectangle of one colour over the white
// texel (u, v) with its edges on whole pixels.
bool solidQuad(const float* p, const float* t, const uint32_t* c, float u, float v, int32_t rect[4]) {
    if (c[0] >> 24 != 0xFF) return false;
    for (int i = 0; i < 4; ++i)
        if (c[i] != c[0] || t[2 * i] != u || t[2 * i + 1] != v || !wholePixel(p[2 * i]) ||
            !wholePixel(p[2 * i + 1]))
            return false;
    const bool corners = p[0] != p[4] && p[1] != p[5] &&
                         ((p[2] == p[0] && p[3] == p[5] && p[6] == p[4] && p[7] == p[1]) ||
                          (p[2] == p[4] && p[3] == p[1] && p[6] == p[0] && p[7] == p[5]));
    if (!corners) return false;
    rect[0] = int32_t(std::min(p[0], p[4]));
    rect[1] = int32_t(std::min(p[1], p[5]));
    rect[2] = int32_t(std::max(p[0], p[4]));
    rect[3] = int32_t(std::max(p[1], p[5]));
    return true;
}

} // namespace

void RendererGL::findSolidRects(DrawContext& context) {
    const ViewportFrame& f = context.frame();
    solidRects_.assign(f.batchCount, SolidRect{});
    if (f.currentIndexBuffer >= f.indexBuffers.size()) return;
    const IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
    // The two triangles of a quad whose corners go round it.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t k = 0; k < f.batchCount; ++k) {
        const GpuBatch& b = f.batches[k];
        if (b.kind != kBatchColorTexture || b.texture != context.atlasPageTexture() || b.roundedClip != 0 ||
            b.stencilShape != 0 || b.stencilStart != kNoStencilStart || b.vertexCount != 4 ||
            b.indexCount != 6 || !replacesTarget(b.blend) || b.page >= f.pageCount)
            continue;
        const VertexPage& page = f.pages[b.page];
        if (!page.positions || !page.texcoords || !page.colors || b.firstVertex + 4 > page.used ||
            !ib.indices || b.firstIndex + 6 > ib.used ||
            std::memcmp(ib.indices + b.firstIndex, kQuad, sizeof kQuad) != 0)
            continue;
        const uint32_t at = b.firstVertex;
        int32_t r[4];
        if (solidQuad(page.positions + size_t(at) * 2, page.texcoords + size_t(at) * 2, page.colors + at,
                      context.halfTexelX(), context.halfTexelY(), r))
            solidRects_[k] = {r[0], r[1], r[2], r[3], page.colors[at]};
    }
}

bool RendererGL::cutScissorToClip(const RoundedClip& clip, const uint32_t blend[4], uint32_t kind) {
    const float edges[4] = {clip.cx - clip.hw, clip.cy - clip.hh, clip.cx + clip.hw, clip.cy + clip.hh};
    for (int i = 0; i < 4; ++i)
        if (clip.radii[i] != 0.0f || !wholePixel(edges[i])) return false;
    // Outside, the source's alpha is made zero; a dash is discarded.
    if (kind != kBatchDashed && !zeroAlphaKeepsTarget(blend)) return false;
    const DamageRect rect{int32_t(edges[0]) - scissorOriginX_, int32_t(edges[1]) - scissorOriginY_,
                          int32_t(edges[2] - edges[0]), int32_t(edges[3] - edges[1])};
    const DamageRect cut = rect.intersected({scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
    gl_.Scissor(cut.x, cut.y, std::max(0, cut.width), std::max(0, cut.height));
    ++counters_.scissoredClips;
    return true;
}

bool RendererGL::clearSolidRect(const ViewportFrame& f, const GpuBatch& b) {
    // A clear knows no clip mask: neither a batch drawn through one nor a
    // mask being drawn into the stencil plane is a clear.
    if (drawingStencil_ || stencilOn_) return false;
    const size_t k = size_t(&b - f.batches.data());
    if (k >= solidRects_.size() || solidRects_[k].x1 <= solidRects_[k].x0) return false;
    const SolidRect& s = solidRects_[k];
    // The vertices' pixels less the pass's origin are the target's. Only a
    // clear of the whole target is the driver's fast one: a part is cleared
    // by drawing, through programs of its own.
    const DamageRect cut =
        DamageRect{s.x0 - scissorOriginX_, s.y0 - scissorOriginY_, s.x1 - s.x0, s.y1 - s.y0}.intersected(
            {scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
    GLint target[4] = {};
    gl_.GetIntegerv(GL_VIEWPORT, target);
    if (!(cut == DamageRect{target[0], target[1], target[2], target[3]})) return false;
    clearRect(s.colour, cut);
    ++counters_.draws;
    ++counters_.clears;
    return true;
}

void RendererGL::uploadFrame(DrawContext& context) {
    ViewportFrame& f = context.frame();
    findSolidRects(context);
    const uint32_t maxVertices = context.config().maxBatchVertices;
    std::vector<float> pairs;
    for (uint32_t p = 0; p < f.pageCount; ++p) {
        VertexPage& page = f.pages[p];
        if (f.pageBufferSets.size() <= p) f.pageBufferSets.resize(p + 1, nullptr);
        auto*& record = reinterpret_cast<gl::PageBuffers*&>(f.pageBufferSets[p]);
        if (!record) record = new gl::PageBuffers;
        const uint32_t n = page.positions && page.texcoords && page.colors ? page.used : 0;
        if (n > 0) {
            if (record->capacity < n) {
                GLuint* buffers[] = {&record->position, &record->texcoord, &record->color, &record->distance};
                for (GLuint* b : buffers)
                    if (*b) {
                        gl_.DeleteBuffers(1, b);
                        *b = 0;
                    }
                record->capacity = std::min(n + 5000, maxVertices);
                boundPage_ = nullptr;
            }
            if (!record->position) gl_.GenBuffers(1, &record->position);
            if (!record->texcoord) gl_.GenBuffers(1, &record->texcoord);
            if (!record->color) gl_.GenBuffers(1, &record->color);
            if (page.extras && !record->distance) gl_.GenBuffers(1, &record->distance);
            const GLsizeiptr cap = GLsizeiptr(record->capacity);
            record->distanceValid = false;
            if (page.extras) {
                pairs.assign(size_t(n) * 2, 0.0f);
                for (uint32_t i = 0; i < n; ++i) pairs[2 * i] = page.extras[i];
                record->distanceValid = writeDiscard(gl_, GL_ARRAY_BUFFER, record->distance, cap * 8,
                                                     pairs.data(), GLsizeiptr(n) * 8, failMaps_);
                context.addCounter(kStatVertexUpload, int64_t(8) * n);
            }
            bool ok = writeDiscard(gl_, GL_ARRAY_BUFFER, record->position, cap * 8, page.positions,
                                   GLsizeiptr(n) * 8, failMaps_);
            ok = writeDiscard(gl_, GL_ARRAY_BUFFER, record->texcoord, cap * 8, page.texcoords,
                              GLsizeiptr(n) * 8, failMaps_) &&
                 ok;
            ok = writeDiscard(gl_, GL_ARRAY_BUFFER, record->color, cap * 4, page.colors, GLsizeiptr(n) * 4,
                              failMaps_) &&
                 ok;
            record->valid = ok;
            context.addCounter(kStatVertexUpload, int64_t(20) * n);
            if (boundPage_ == record) boundPage_ = nullptr;
        } else {
            record->valid = false;
        }
        context.releasePageBlocks(p);
    }
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);

    if (indexOwner_ != &context) {
        for (gl::IndexRecord& r : indexRecords_)
            if (r.buffer) gl_.DeleteBuffers(1, &r.buffer);
        indexRecords_.clear();
        indexOwner_ = &context;
    }
    const uint32_t current = f.currentIndexBuffer;
    if (indexRecords_.size() <= current) indexRecords_.resize(current + 1);
    gl::IndexRecord& record = indexRecords_[current];
    const IndexBuffer& ib = f.indexBuffers[current];
    record.valid = false;
    if (ib.used != 0) {
        if (record.buffer && ib.capacity >= record.capacity) {
            gl_.DeleteBuffers(1, &record.buffer);
            record.buffer = 0;
        }
        if (!record.buffer) {
            gl_.GenBuffers(1, &record.buffer);
            record.capacity = ib.capacity + 5000;
        }
        gl_.BindVertexArray(vertexArray_);
        record.valid =
            writeDiscard(gl_, GL_ELEMENT_ARRAY_BUFFER, record.buffer, GLsizeiptr(record.capacity) * 2,
                         ib.indices, GLsizeiptr(ib.used) * 2, failMaps_);
        boundIndex_ = record.buffer;
        context.addCounter(kStatIndexUpload, int64_t(2) * ib.used);
    }
    context.releaseIndexBuffer(current);
}

void RendererGL::renderFrame(DrawContext& context) {
    if (!ready_) return;
    // The damage is found before the upload gives the vertices back.
    gl::ViewportRecord* damaged = damageTarget_;
    if (damaged) beginDamageHandOver(context);
    uploadFrame(context);
    ViewportFrame& f = context.frame();
    if (!f.offscreenLayers.empty()) drawLayers(context, f.scale);
    if (damaged && !damageWhole_)
        drawDamaged(context, *damaged);
    else
        drawBatches(context, 0, f.batchCount, 255, f.scale);
}

TextureState RendererGL::textureVersion(void*, uint16_t handle) {
    const DrawContext* context = DrawContext::current();
    const TextureEntry* e = context && handle != 0xFFFF ? context->textureEntry(handle) : nullptr;
    TextureState state;
    if (!e || !e->gpuTexture) {
        state.version = 0xFFFF0000u ^ handle;
        return state;
    }
    const auto* t = static_cast<const gl::Texture*>(e->gpuTexture);
    state.version = t->version ^ (uint64_t(e->flags) << 40) ^ (uint64_t(e->format) << 56);
    state.touches = t->touches.data();
    state.touchCount = uint32_t(t->touches.size());
    state.forgotten = t->forgotten;
    return state;
}

// The first hand-over of a viewport frame finds its damage against the
// last frame. An atlas change that hands batches over in mid-frame makes
// the whole frame drawn (its parts refer to two atlas layouts), and the
// next one too.
void RendererGL::beginDamageHandOver(DrawContext& context) {
    gl::ViewportRecord& record = *damageTarget_;
    const ViewportFrame& f = context.frame();
    const DamageRect whole{0, 0, f.width, f.height};
    layerDamageFound_ = false;
    if (damageHandOvers_++ > 0 || context.handingOverMidFrame()) {
        if (!damageWhole_) {
            clearTarget(damageClear_);
            damageWhole_ = true;
            record.drawn.assign(1, whole);
        }
        record.damage.invalidate();
        return;
    }
    record.drawn = record.damage.compute(f, damageClear_, &RendererGL::textureVersion, this);
    layerDamageFound_ = true;
    damageWhole_ = record.drawn.size() == 1 && record.drawn[0] == whole;
    if (damageWhole_) clearTarget(damageClear_);
}

// Each damaged rectangle is cleared and drawn again with every scissor
// cut to it; batches wholly outside it are passed over.
void RendererGL::drawDamaged(DrawContext& context, const gl::ViewportRecord& record) {
    ViewportFrame& f = context.frame();
    for (const DamageRect& rect : record.drawn) {
        clearRect(damageClear_, rect);
        damageClip_ = &rect;
        drawBatches(context, 0, f.batchCount, 255, f.scale);
    }
    damageClip_ = nullptr;
}

void RendererGL::clearRect(uint32_t colour, const DamageRect& rect) {
    gl_.Scissor(rect.x, rect.y, rect.width, rect.height);
    gl_.ClearColor(float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                   float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
}

void RendererGL::scissorRect(int32_t x, int32_t y, int32_t w, int32_t h, float scale, int32_t ox, int32_t oy,
                             int32_t out[4]) {
    const int32_t left = std::max(0, roundAway(float(x - ox) * scale));
    const int32_t top = std::max(0, roundAway(float(y - oy) * scale));
    const int32_t right = std::max(left, roundAway(float(x + w - ox) * scale));
    const int32_t bottom = std::max(top, roundAway(float(y + h - oy) * scale));
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
}

void RendererGL::setScissor(int32_t x, int32_t y, int32_t w, int32_t h, float scale) {
    int32_t r[4];
    scissorRect(x, y, w, h, scale, scissorOriginX_, scissorOriginY_, r);
    if (damageClip_ && !backdropPass_) {
        const DamageRect cut = DamageRect{r[0], r[1], r[2], r[3]}.intersected(*damageClip_);
        r[0] = cut.x, r[1] = cut.y, r[2] = cut.width, r[3] = cut.height;
    }
    // Rows count from the top of the target (see the header).
    gl_.Scissor(r[0], r[1], r[2], r[3]);
    std::memcpy(scissor_, r, sizeof r);
}

void RendererGL::installLayerTargets(DrawContextConfig& config) {
    getRenderGlobals().setTargetFunctions(
        [this](const RenderTargetDesc& desc, uint16_t) { return createRenderTarget(desc); },
        [this](uint16_t target, uint32_t, uint32_t) { destroyRenderTarget(target); },
        [this](uint16_t target) { return renderTargetTexture(target); });
    config.offscreenLayerTarget = reinterpret_cast<void*>(&RendererGL::takeLayerTarget);
    config.offscreenLayerUser = this;
}

bool RendererGL::takeLayerTarget(void*, uint32_t width, uint32_t height, uint32_t flags, uint64_t key,
                                 uint16_t& cacheIndex, uint16_t& texture, bool& reused) {
    return getRenderGlobals().findOrAcquire(width, height, flags, key, cacheIndex, texture, reused);
}

void RendererGL::bindPage(const gl::PageBuffers& page, bool dashed) {
    if (boundPage_ == &page && boundDashed_ == dashed) return;
    gl_.BindBuffer(GL_ARRAY_BUFFER, page.position);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl_.BindBuffer(GL_ARRAY_BUFFER, page.color);
    gl_.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
    gl_.BindBuffer(GL_ARRAY_BUFFER, dashed ? page.distance : page.texcoord);
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    boundPage_ = &page;
    boundDashed_ = dashed;
    ++counters_.bufferBinds;
}

void RendererGL::drawBatches(DrawContext& context, uint32_t first, uint32_t end, uint8_t layer, float scale) {
    ViewportFrame& f = context.frame();
    // The stencil plane holds no mask of these batches yet.
    stencilKnown_ = false;
    const uint32_t layerCount = uint32_t(f.offscreenLayers.size());
    uint32_t cursor = 0;
    for (uint32_t k = first; k < end && k < f.batchCount; ++k) {
        bool skipped = false;
        while (cursor < layerCount) {
            const OffscreenLayer& e = f.offscreenLayers[cursor];
            if (e.parent == layer && k < e.endBatch) {
                if (k == e.firstBatch) {
                    // The child's batches go into its own target only.
                    k = e.endBatch - 1;
                    ++cursor;
                    skipped = true;
                }
                break;
            }
            ++cursor;
        }
        if (skipped) continue;
        if (damageClip_ && layer == 255 && damageTarget_) {
            const std::vector<DamageRect>& bounds = damageTarget_->damage.batchBounds();
            if (k < bounds.size() && !bounds[k].intersects(*damageClip_)) continue;
        }
        drawBatch(context, f.batches[k], scale);
    }
    endStencilClip();
}

bool RendererGL::attachStencil() {
    GLint box[4] = {0, 0, 0, 0};
    gl_.GetIntegerv(GL_VIEWPORT, box);
    const int32_t w = box[0] + box[2], h = box[1] + box[3];
    if (w <= 0 || h <= 0) return false;
    if (!stencilBuffer_) gl_.GenRenderbuffers(1, &stencilBuffer_);
    if (!stencilBuffer_) return false;
    if (w > stencilWidth_ || h > stencilHeight_) {
        stencilWidth_ = std::max(stencilWidth_, w);
        stencilHeight_ = std::max(stencilHeight_, h);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, stencilBuffer_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, stencilWidth_, stencilHeight_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    gl_.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer_);
    if (gl_.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    gl_.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    return false;
}

// The clip shapes a batch is masked by, outermost first: the chain of its
// clip shape's records, or the one range a batch without a record names.
void RendererGL::stencilLevels(const ViewportFrame& f, const GpuBatch& b,
                               std::vector<StencilLevel>& out) const {
    out.clear();
    if (b.stencilShape == 0) {
        out.push_back({b.stencilStart, b.stencilCount});
        return;
    }
    for (uint32_t c = b.stencilShape; c && c <= f.clipShapeCount && out.size() < kMaxClipShapeDepth;
         c = f.clipShapes[c - 1].outer)
        out.push_back({f.clipShapes[c - 1].first, f.clipShapes[c - 1].count});
    std::reverse(out.begin(), out.end());
}

void RendererGL::applyStencilClip(DrawContext& context, const GpuBatch& b, float scale) {
    ViewportFrame& f = context.frame();
    GLint target = 0;
    gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    stencilLevels(f, b, wantedLevels_);
    bool valid = !wantedLevels_.empty();
    for (const StencilLevel& l : wantedLevels_)
        valid = valid && uint64_t(l.first) + l.count <= f.stencilBatchCount;
    // The window's own framebuffer has no stencil plane: drawn unclipped.
    if (!valid || target == 0) {
        endStencilClip();
        return;
    }
    // Levels already in the plane are kept while the batch wants them all
    // (or only the first of them); another branch clears the plane.
    const bool known = stencilKnown_ && stencilTarget_ == GLuint(target);
    size_t kept = 0;
    if (known)
        while (kept < stencilLevels_.size() && kept < wantedLevels_.size() &&
               stencilLevels_[kept] == wantedLevels_[kept])
            ++kept;
    const bool prefix = known && kept == wantedLevels_.size();
    if (!prefix) {
        if (!attachStencil()) {
            endStencilClip();
            return;
        }
        gl_.Enable(GL_STENCIL_TEST);
        gl_.StencilMask(0xFF);
        if (!known || kept < stencilLevels_.size()) {
            gl_.Disable(GL_SCISSOR_TEST);
            gl_.ClearStencil(0);
            gl_.Clear(GL_STENCIL_BUFFER_BIT);
            gl_.Enable(GL_SCISSOR_TEST);
            stencilLevels_.clear();
            kept = 0;
        }
        gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        drawingStencil_ = true;
        for (size_t level = kept; level < wantedLevels_.size(); ++level) {
            // A shape counts only where every shape before it does.
            gl_.StencilFunc(GL_EQUAL, GLint(level), 0xFF);
            const StencilLevel& l = wantedLevels_[level];
            for (uint32_t i = 0; i < l.count; ++i) drawBatch(context, f.stencilBatches[l.first + i], scale);
        }
        drawingStencil_ = false;
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.StencilMask(0);
        stencilTarget_ = GLuint(target);
        stencilKnown_ = true;
        stencilLevels_ = wantedLevels_;
    } else if (!stencilOn_) {
        gl_.Enable(GL_STENCIL_TEST);
    }
    // Inside every wanted shape: the plane reaches the innermost level.
    gl_.StencilFunc(GL_LEQUAL, GLint(wantedLevels_.size()), 0xFF);
    gl_.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    stencilOn_ = true;
}

void RendererGL::endStencilClip() {
    if (!stencilOn_) return;
    gl_.Disable(GL_STENCIL_TEST);
    gl_.StencilMask(0xFF);
    stencilOn_ = false;
}

void RendererGL::releaseStencil() {
    if (stencilBuffer_) gl_.DeleteRenderbuffers(1, &stencilBuffer_);
    stencilBuffer_ = 0;
    stencilWidth_ = stencilHeight_ = 0;
    stencilTarget_ = 0;
    stencilKnown_ = false;
    stencilLevels_.clear();
    stencilOn_ = false;
}

void RendererGL::drawBatch(DrawContext& context, const GpuBatch& b, float scale) {
    ViewportFrame& f = context.frame();
    if (!drawingStencil_) {
        if (b.stencilShape || (b.stencilCount && b.stencilStart != kNoStencilStart))
            applyStencilClip(context, b, scale);
        else
            endStencilClip();
    }
    setScissor(b.scissor[0], b.scissor[1], b.scissor[2], b.scissor[3], scale);
    bindBlend(b.blend);
    uint32_t kind = b.kind;
    int group = 0;
    GLuint texture = 0;
    switch (kind) {
    case kBatchColorTexture:
    case kBatchPattern: {
        uint16_t handle = b.texture;
        if (kind == kBatchPattern) {
            if (b.texture == 0xFFFF || b.texture >= f.patternCount) return;
            const ImagePatternRecord& pattern = f.patterns[b.texture];
            handle = pattern.texture;
            if (handle == 0xFFFF) return;
            for (int r = 0; r < 3; ++r) {
                std::memcpy(vertexConstants_ + 16 + 4 * r, pattern.matrix + 3 * r, 12);
                vertexConstants_[16 + 4 * r + 3] = 0;
            }
            std::memset(vertexConstants_ + 28, 0, 16);
            vertexDirty_ = true;
        }
        if (handle == 0xFFFF) return;
        const TextureEntry* entry = context.textureEntry(handle);
        if (!entry || !entry->gpuTexture) return;
        const auto* t = static_cast<const gl::Texture*>(entry->gpuTexture);
        uint32_t flags = entry->flags;
        if (b.sampling & 0x0F) flags = (flags & ~0x0Fu) | (b.sampling & 0x0F);
        if (b.sampling & 0xF0) flags = (flags & ~0xF0u) | (b.sampling & 0xF0);
        const uint32_t key = samplerKey(flags);
        if (key != boundSampler_) {
            gl_.BindSampler(0, sampler(key));
            boundSampler_ = key;
            ++counters_.samplerChanges;
        }
        texture = t->name;
        if (kind == kBatchColorTexture && entry->format == kTextureA8) group = 1;
        break;
    }
    case kBatchGradient:
    case kBatchBoxShadow: {
        if (b.texture == 0xFFFF || b.texture >= f.paintCount) return;
        const PaintRecord& paint = f.paints[b.texture];
        for (int r = 0; r < 3; ++r) {
            std::memcpy(vertexConstants_ + 16 + 4 * r, paint.matrix + 3 * r, 12);
            vertexConstants_[16 + 4 * r + 3] = 0;
        }
        std::memset(vertexConstants_ + 28, 0, 16);
        const float erf[4] = {paint.extent[0], paint.extent[1], paint.radius, paint.feather};
        std::memcpy(pixelConstants_, erf, 16);
        std::memcpy(pixelConstants_ + 4, paint.inner, 16);
        std::memcpy(pixelConstants_ + 8, paint.outer, 16);
        std::memcpy(pixelConstants_ + 24, paint.stopColors, sizeof paint.stopColors);
        std::memcpy(pixelConstants_ + 56, paint.stopOffsets, sizeof paint.stopOffsets);
        const float stops[4] = {float(paint.stopCount), float(paint.stopFlag), 0, 0};
        std::memcpy(pixelConstants_ + 64, stops, 16);
        if (kind == kBatchBoxShadow) {
            float offsets[2];
            std::memcpy(offsets, b.kindData, 8);
            const float dash[4] = {offsets[0], offsets[1], 0, 0};
            std::memcpy(pixelConstants_ + 12, dash, 16);
        }
        vertexDirty_ = pixelDirty_ = true;
        break;
    }
    case kBatchStencil:
        // A clip mask: only its coverage counts (colour writes are off).
        kind = kBatchColorTexture;
        break;
    case kBatchDashed: {
        float p[3];
        std::memcpy(p, b.kindData, 12);
        const float dash[4] = {p[0], p[1], p[2] * p[0], 0};
        std::memcpy(pixelConstants_ + 12, dash, 16);
        pixelDirty_ = true;
        break;
    }
    default:
        return;
    }
    if (b.roundedClip != 0 && b.roundedClip <= f.roundedClips.size() &&
        cutScissorToClip(f.roundedClips[b.roundedClip - 1], b.blend, kind)) {
        // The scissor is the clip.
    } else if (b.roundedClip != 0 && b.roundedClip <= f.roundedClips.size() && cellProgram(group + 2, kind)) {
        const RoundedClip& clip = f.roundedClips[b.roundedClip - 1];
        const float extent[4] = {clip.cx, clip.cy, clip.hw, clip.hh};
        std::memcpy(pixelConstants_ + 16, extent, 16);
        std::memcpy(pixelConstants_ + 20, clip.radii, 16);
        pixelDirty_ = true;
        group += 2;
    }
    const GLuint program = cellProgram(group, kind);
    if (!program) return;
    // Batches of buffers whose upload failed are not drawn.
    const auto* page = b.page < f.pageBufferSets.size()
                           ? static_cast<const gl::PageBuffers*>(f.pageBufferSets[b.page])
                           : nullptr;
    const gl::IndexRecord* indices =
        f.currentIndexBuffer < indexRecords_.size() ? &indexRecords_[f.currentIndexBuffer] : nullptr;
    const bool dashed = kind == kBatchDashed;
    if (!page || !page->valid || (dashed && !page->distanceValid) || !indices || !indices->valid) {
        ++counters_.skippedDraws;
        return;
    }
    if (clearSolidRect(f, b)) return;
    bindPage(*page, dashed);
    if (boundIndex_ != indices->buffer) {
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
        boundIndex_ = indices->buffer;
    }
    writeConstants();
    if (program != boundProgram_) {
        gl_.UseProgram(program);
        boundProgram_ = program;
        ++counters_.programChanges;
    }
    if (texture && texture != boundTexture_) {
        gl_.BindTexture(GL_TEXTURE_2D, texture);
        boundTexture_ = texture;
        ++counters_.textureChanges;
    }
    gl_.DrawElementsBaseVertex(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(uintptr_t(b.firstIndex) * 2),
                               GLint(b.firstVertex));
    context.addCounter(kStatTriangles, b.indexCount / 3);
    ++counters_.draws;
}

void RendererGL::drawLayerParts(DrawContext& context, uint8_t index, GLuint framebuffer,
                                const std::vector<DamageRect>& parts, float scale) {
    const OffscreenLayer& e = context.frame().offscreenLayers[index];
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.Viewport(0, 0, e.width, e.height);
    resetBoundState();
    gl_.BindVertexArray(vertexArray_);
    gl_.BindSampler(0, sampler(2));
    boundSampler_ = 2;
    setOrthoProjection(0, 0, float(e.width), float(e.height));
    const DamageRect* outer = damageClip_;
    for (const DamageRect& part : parts) {
        clearRect(0, part);
        damageClip_ = &part;
        drawBatches(context, e.firstBatch, e.endBatch, index, scale);
    }
    damageClip_ = outer;
}

void RendererGL::drawLayers(DrawContext& context, float scale) {
    ViewportFrame& f = context.frame();
    // The layers' own damage, when this frame's was found.
    FrameDamage* damage = damageTarget_ && layerDamageFound_ ? &damageTarget_->damage : nullptr;
    TextureCache& cache = getRenderGlobals();
    const SavedState saved = saveState();
    float projection[16];
    std::memcpy(projection, vertexConstants_, sizeof projection);
    for (uint8_t index : f.layerOrder) {
        if (index >= f.offscreenLayers.size()) continue;
        const OffscreenLayer& e = f.offscreenLayers[index];
        if (e.reused) continue;
        const uint16_t targetHandle = cache.targetOf(e.cacheIndex);
        gl::RenderTargetRecord* target = targets_.find(targetHandle);
        if (!target || !target->framebuffer) continue;
        const GLuint framebuffer = target->framebuffer; // the blur may move the table
        const TextureEntry* entry = context.textureEntry(e.texture);
        auto* texels = entry ? static_cast<gl::Texture*>(entry->gpuTexture) : nullptr;
        const LayerDamage* need = damage ? damage->layerDamage(index) : nullptr;
        if (need && need->inPlace) {
            // The target holds the layer's last pixels: only its changed
            // parts are drawn again, each cleared and cut to.
            if (!need->redraw.empty()) drawLayerParts(context, index, framebuffer, need->redraw, scale);
            damage->layerDrawn(index, texels ? textureVersion(this, e.texture).version : 0);
            continue;
        }
        const int passes = (e.flags & 1) ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl_.Viewport(0, 0, e.width, e.height);
            if (pass == 0) {
                clearTarget(0);
            }
            resetBoundState();
            gl_.BindVertexArray(vertexArray_);
            gl_.BindSampler(0, sampler(2));
            boundSampler_ = 2;
            if (pass == 0 && passes == 2) {
                setOrthoProjection(float(e.x), float(e.y), float(e.width), float(e.height));
                scissorOriginX_ = e.x;
                scissorOriginY_ = e.y;
                backdropPass_ = true;
                const uint8_t parent = e.parent;
                const uint32_t parentFirst = e.backdropStart;
                drawBatches(context, parentFirst, e.firstBatch, parent, scale);
                scissorOriginX_ = scissorOriginY_ = 0;
                backdropPass_ = false;
            } else {
                setOrthoProjection(0, 0, float(e.width), float(e.height));
                drawBatches(context, e.firstBatch, e.endBatch, index, scale);
            }
            if (pass == 0 && e.blurRadius > 0.5f) drawLayerBlur(context, index);
        }
        const uint64_t key = ((e.flags & 2) && passes == 1) ? e.key : 0;
        cache.setOwner(e.cacheIndex, key, uint16_t(e.width), uint16_t(e.height));
        // Other texels now: a frame that finds this version finds them.
        if (texels) texels->version = gl::newTextureVersion();
        if (damage) damage->layerDrawn(index, texels ? textureVersion(this, e.texture).version : 0);
    }
    restoreState(saved);
    std::memcpy(vertexConstants_, projection, sizeof projection);
    vertexDirty_ = true;
    resetBoundState();
    gl_.BindVertexArray(vertexArray_);
}

void RendererGL::drawLayerBlur(DrawContext& context, uint32_t layerIndex) {
    const OffscreenLayer& e = context.frame().offscreenLayers[layerIndex];
    if (!ensureBlurPipeline()) return;
    TextureCache& cache = getRenderGlobals();
    const uint16_t aHandle = cache.targetOf(e.cacheIndex);
    uint16_t aw = 0, ah = 0;
    cache.sizeOf(e.cacheIndex, aw, ah);
    if (!targets_.find(aHandle) || aw < 1 || ah < 1) return;
    uint32_t sw = 0, sh = 0;
    TextureCache::blurScratchSize(uint32_t(e.width), uint32_t(e.height), e.blurRadius, sw, sh);
    const uint16_t scratch = cache.acquireScratch(sw, sh);
    if (scratch == 0xFFFF) return;
    // Records are looked up after the scratch target exists: making it may
    // move the table.
    gl::RenderTargetRecord* bTarget = targets_.find(cache.targetOf(scratch));
    gl::RenderTargetRecord* a = targets_.find(aHandle);
    if (!bTarget || !a) return;
    uint16_t bw = 0, bh = 0;
    cache.sizeOf(scratch, bw, bh);
    const LayerBlurParams params{e.blurRadius, e.width, e.height, e.blur[0], e.blur[1], e.blur[2], e.blur[3]};
    BlurPlan plan{};
    if (!TextureCache::planBlur(params, aw, ah, bw, bh, plan)) return;
    if (!a->framebuffer || !bTarget->framebuffer || !a->texture || !bTarget->texture) return;

    gl_.BindVertexArray(emptyArray_);
    gl_.UseProgram(blurProgram_);
    gl_.BindBufferBase(GL_UNIFORM_BUFFER, gl::kBlurBlockBinding, blurBlock_);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindSampler(0, blurSampler_);
    gl_.Disable(GL_BLEND);
    for (uint32_t i = 0; i < plan.passCount; ++i) {
        const BlurPass& pass = plan.passes[i];
        gl_.BindTexture(GL_TEXTURE_2D, 0);
        const gl::RenderTargetRecord* dest = pass.destInB ? bTarget : a;
        const gl::RenderTargetRecord* source = pass.sourceInB ? bTarget : a;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, dest->framebuffer);
        if (pass.clearDest) {
            clearTarget(0);
        }
        float x, y, w, h;
        TextureCache::blurViewport(plan, i, false, x, y, w, h);
        gl_.Viewport(GLint(x), GLint(y), GLsizei(w), GLsizei(h));
        gl_.Scissor(GLint(x), GLint(y), GLsizei(w), GLsizei(h));
        const BlurConstants constants = TextureCache::blurConstants(plan, i, false);
        gl_.BindBuffer(GL_UNIFORM_BUFFER, blurBlock_);
        gl_.BufferData(GL_UNIFORM_BUFFER, sizeof constants, &constants, GL_DYNAMIC_DRAW);
        gl_.BindTexture(GL_TEXTURE_2D, source->texture->name);
        gl_.DrawArrays(GL_TRIANGLES, 0, 3);
        ++counters_.draws;
    }
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, 0);
    gl_.Enable(GL_BLEND);
    gl_.BindVertexArray(vertexArray_);
    resetBoundState();
}

} // namespace qv
