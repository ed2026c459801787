/*
 * Keeps what a drawing context holds between frames: textures, the shared atlas, draw list
 * records, renderer callbacks and the tessellators lent to workers. The encode methods append
 * commands to a list's growing byte stream and number its paints as they go, so the order of calls
 * fixes what a handle means. Optional callbacks are tested before they are used, which lets the
 * context work without a renderer. nextFrame does the upkeep between frames and publishes the
 * counters. Jobs on other threads are counted in gpuJobs_, and teardown waits for that count to
 * reach zero before it frees what they use.
 */
#include "render/draw_context.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "vector/path_tessellator.h"

namespace qv {

namespace {
thread_local DrawContext* tlsContext = nullptr;

struct MeshDeletion {
    DrawContext* context;
    void** meshes;
    size_t count;
    RendererCallbacks callbacks;
    std::atomic<int32_t>* counter;
};

// Spins until the jobs are done; a null counter returns at once. The acquire load pairs with the
// decrement at the end of a job, so its writes are visible afterwards. A counted job must not call
// this, as it would wait for itself.
void waitForJobs(std::atomic<int32_t>* counter) {
    while (counter && counter->load(std::memory_order_acquire) != 0) std::this_thread::yield();
}
} // namespace

RendererCallbacks makeRendererCallbacks(RendererI* r, SubmitJobFn submitJob, void* jobUser) {
    RendererCallbacks c;
    c.user = r;
    c.createTexture = [](void* u, const TextureEntry& e, const void* p) {
        return static_cast<RendererI*>(u)->createTexture(e, p);
    };
    c.deleteTexture = [](void* u, void* t) { static_cast<RendererI*>(u)->deleteTexture(t); };
    c.updateTexture = [](void* u, const TextureEntry& e, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t s, const void* p) {
        return static_cast<RendererI*>(u)->updateTexture(e, x, y, w, h, s, p);
    };
    c.queryLimits = [](void* u, const RendererCallbacks&) {
        return static_cast<RendererI*>(u)->maxTextureSize();
    };
    c.renderBatches = [](void* u, DrawContext& ctx) { static_cast<RendererI*>(u)->renderFrame(ctx); };
    c.detach = [](void* u, DrawContext& ctx) { static_cast<RendererI*>(u)->releaseFrameBuffers(ctx); };
    c.createMesh = [](void* u, const MeshRequest& m, uint32_t n, MeshPiece* pieces) {
        return static_cast<RendererI*>(u)->createCachedGeometry(m, n, pieces);
    };
    c.deleteBuffer = [](void* u, void* m) { static_cast<RendererI*>(u)->releaseCachedGeometry(m); };
    c.submitJob = submitJob;
    c.jobUser = jobUser;
    return c;
}

DrawContextConfig DrawContextConfig::processDefaults() {
    DrawContextConfig c{};
    c.maxPaints = 256;
    c.maxImagePatterns = 2048;
    c.scratchBuffers = 8;
    c.stateStackSize = 256;
    c.textureHandles = 8192;
    c.maxDrawLists = 256;
    c.atlasSide = 256;
    c.maxBatchVertices = 32768;
    c.atlasTextureFlags = 166;
    c.maxNesting = 64;
    c.flag = 1;
    c.cacheScaleTolerance = 1.1f;
    c.maxRebuildsPerFrame = 1;
    c.maxOffscreenLayers = 16;
    return c;
}

// Used by create when no configuration is given. A maxRebuildsPerFrame of 0 switches the rebuild
// budget off, where processDefaults allows one rebuild per frame before stale geometry stands in.
DrawContextConfig DrawContextConfig::builtIn() {
    DrawContextConfig c{};
    c.maxPaints = 64;
    c.maxImagePatterns = 64;
    c.scratchBuffers = 8;
    c.stateStackSize = 32;
    c.textureHandles = 16;
    c.maxDrawLists = 256;
    c.atlasSide = 256;
    c.maxBatchVertices = 65536;
    c.atlasTextureFlags = 166;
    c.maxNesting = 16;
    c.flag = 1;
    c.cacheScaleTolerance = 1.1f;
    c.maxRebuildsPerFrame = 0;
    c.maxOffscreenLayers = 16;
    return c;
}

uint32_t textureBytesPerPixel(uint32_t format) {
    switch (format) {
    case 1:
        return 4;
    case 2:
    case 3:
        return 2;
    default:
        return 1;
    }
}

DrawContext* DrawContext::current() {
    return tlsContext;
}
void DrawContext::setCurrent(DrawContext* context) {
    tlsContext = context;
}

// The object lives in memory from the allocator, so it has to end through destroy(), never through
// delete. Returns null when a part cannot be made.
DrawContext* DrawContext::create(vgu::AllocatorI* allocator, const DrawContextConfig* config) {
    if (!allocator) allocator = &vgu::DefaultAllocator::instance();
    void* mem = allocator->reallocate(nullptr, sizeof(DrawContext), 16);
    if (!mem) return nullptr;
    auto* c = new (mem) DrawContext();
    c->allocator_ = allocator;
    c->config_ = config ? *config : DrawContextConfig::builtIn();
    if (c->config_.maxOffscreenLayers > 255) c->config_.maxOffscreenLayers = 255;
    c->gpuJobs_ = new std::atomic<int32_t>(0);
    c->tessellator_ = PathTessellator::create(allocator, c->config_.maxBatchVertices);
    c->textureHandles_.init(c->config_.textureHandles);
    c->listHandles_.init(c->config_.maxDrawLists);
    c->lists_ = static_cast<DrawListRecord*>(allocator->reallocate(
        nullptr, sizeof(DrawListRecord) * std::max<size_t>(1, c->config_.maxDrawLists), 16));
    const int32_t side = c->config_.atlasSide < 32 ? 256 : c->config_.atlasSide;
    c->atlas_ = new (std::nothrow) TextureAtlas(side, side, 256, c->config_.atlasSingleChannel == 0);
    if (!c->tessellator_ || !c->lists_ || !c->atlas_) {
        c->destroy();
        return nullptr;
    }
    std::memset(c->lists_, 0, sizeof(DrawListRecord) * c->config_.maxDrawLists);
    c->createViewportFrame();
    return c;
}

// Half a texel in texture coordinates: a page 256 wide gives 0.5 / 256 = 0.00195. A width of
// 0xFFFF is what registerTexture stores for an unknown size, so it takes the fallback too.
void DrawContext::updateHalfTexel() {
    uint16_t w = 0, h = 0;
    if (atlasTexture_ != kNoHandle && getTextureSize(atlasTexture_, w, h) && w && h && w != 0xFFFF) {
        halfTexelX_ = 0.5f / float(w);
        halfTexelY_ = 0.5f / float(h);
    } else {
        halfTexelX_ = halfTexelY_ = 0.5f / 65535.0f;
    }
}

void DrawContext::createAtlasTexture() {
    atlasTexture_ =
        createTexture(uint16_t(atlas_->width()), uint16_t(atlas_->height()), config_.atlasTextureFlags,
                      atlas_->fourBytes() ? kTextureRGBA8 : kTextureA8, nullptr);
    updateHalfTexel();
}

void DrawContext::setRendererCallbacks(const RendererCallbacks& callbacks) {
    callbacks_ = callbacks;
    // A renderer that reports no limit leaves the atlas at its default.
    if (callbacks_.queryLimits) {
        const int32_t side = callbacks_.queryLimits(callbacks_.user, callbacks_);
        if (side > 0) atlas_->setMaxSide(side);
    }
    if (atlasTexture_ != kNoHandle) releaseTexture(atlasTexture_);
    createAtlasTexture();
}

// The table grows by four entries or more: with length 4, handle 4 gives max(5, 8) = 8. Growing
// can move it, so TextureEntry pointers may not survive a call. If memory runs out the handle is
// given back.
uint16_t DrawContext::takeTextureEntry() {
    const uint16_t h = textureHandles_.take();
    if (h == kNoHandle) return kNoHandle;
    if (h >= textureTableLength_) {
        const uint32_t length = std::max<uint32_t>(h + 1u, textureTableLength_ + 4);
        auto* grown = static_cast<TextureEntry*>(allocate(textures_, sizeof(TextureEntry) * length, 16));
        if (!grown) {
            textureHandles_.release(h);
            return kNoHandle;
        }
        for (uint32_t i = textureTableLength_; i < length; ++i) new (&grown[i]) TextureEntry();
        textures_ = grown;
        textureTableLength_ = length;
    }
    return h;
}

uint16_t DrawContext::createTexture(uint16_t width, uint16_t height, uint32_t flags, uint32_t format,
                                    const void* pixels) {
    const uint16_t h = takeTextureEntry();
    if (h == kNoHandle) return kNoHandle;
    TextureEntry& e = textures_[h];
    e = TextureEntry{width, height, flags, format, nullptr, true};
    if (callbacks_.createTexture) e.gpuTexture = callbacks_.createTexture(callbacks_.user, e, pixels);
    return h;
}

// Takes in a texture made elsewhere: owned is false, so releaseTexture frees the handle but leaves
// the GPU texture alone, and the size is stored as 0xFFFF for unknown.
uint16_t DrawContext::registerTexture(uint32_t flags, uint32_t format, void* gpuTexture) {
    const uint16_t h = takeTextureEntry();
    if (h == kNoHandle) return kNoHandle;
    textures_[h] = TextureEntry{0xFFFF, 0xFFFF, flags, format, gpuTexture, false};
    return h;
}

void DrawContext::releaseTexture(uint16_t handle) {
    if (handle == kNoHandle || handle >= textureTableLength_) return;
    TextureEntry& e = textures_[handle];
    if (e.owned && e.gpuTexture && callbacks_.deleteTexture)
        callbacks_.deleteTexture(callbacks_.user, e.gpuTexture);
    e = TextureEntry{};
    textureHandles_.release(handle);
}

// The pointer holds only until the table next grows. A released handle inside the table yields an
// empty entry, not null.
const TextureEntry* DrawContext::textureEntry(uint16_t handle) const {
    return handle < textureTableLength_ ? &textures_[handle] : nullptr;
}

bool DrawContext::getTextureSize(uint16_t handle, uint16_t& width, uint16_t& height) const {
    if (handle == kNoHandle || handle >= textureTableLength_) {
        width = height = 0xFFFF;
        return false;
    }
    width = textures_[handle].width;
    height = textures_[handle].height;
    return true;
}

// The rows in pixels are taken to be as wide as the whole texture: a 16-pixel-wide update of a
// 256-wide texture in format 1 still steps 1024 bytes per row.
bool DrawContext::updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                const void* pixels) {
    if (handle == kNoHandle || handle >= textureTableLength_) return false;
    const TextureEntry& e = textures_[handle];
    if (e.format == kTextureBC7 || !callbacks_.updateTexture) return false;
    return callbacks_.updateTexture(callbacks_.user, e, x, y, width, height,
                                    textureBytesPerPixel(e.format) * e.width, pixels);
}

void DrawContext::uploadAtlas() {
    // A growth since the page texture was made leaves it smaller than the
    // page: replace it first (the new texture is made from the whole page).
    updateAtlasTextures();
    const AtlasDirtyRect d = atlas_->dirtyRect();
    if (d.empty()) return;
    atlas_->clearDirty();
    if (atlasTexture_ == kNoHandle || atlasTexture_ >= textureTableLength_ || !callbacks_.updateTexture)
        return;
    const TextureEntry& e = textures_[atlasTexture_];
    if (e.format == kTextureBC7) return;
    // The rows are read with the page's own stride.
    const int32_t x1 = std::min(d.maxX, int32_t(e.width)), y1 = std::min(d.maxY, int32_t(e.height));
    if (x1 <= d.minX || y1 <= d.minY) return;
    const int32_t bpp = atlas_->bytesPerPixel();
    // Byte position of the rectangle's corner in the page: with minX 8, minY 2, a width of 256 and
    // 4 bytes per pixel it is (8 + 512) * 4 = 2080.
    const uint8_t* pixels =
        atlas_->pageBuffer() + (size_t(d.minX) + size_t(d.minY) * size_t(atlas_->width())) * bpp;
    callbacks_.updateTexture(callbacks_.user, e, d.minX, d.minY, x1 - d.minX, y1 - d.minY,
                             uint32_t(atlas_->width() * bpp), pixels);
}

// Draws what has been batched so far while the atlas still holds the content it refers to. The
// atlas is uploaded before the batches are handed over, so that they sample finished pixels.
// midFrameHandOver_ marks the span.
void DrawContext::flushForAtlasChange() {
    midFrameHandOver_ = true;
    uploadAtlas();
    handOverBatches();
    if (pendingBatches_ && callbacks_.renderBatches) {
        callbacks_.renderBatches(callbacks_.user, *this);
        pendingBatches_ = 0;
    }
    midFrameHandOver_ = false;
}

// Every call adds to the counts, but an empty rectangle leaves the bounds alone. The first real
// one sets them and later ones widen them: 0,0 10x10 joined with 20,5 10x10 gives 0,0 30x15.
void DrawContext::noteDamage(uint32_t pixels, uint32_t rects, bool whole, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
    FrameDamageFigures& d = damage_;
    d.pixels += pixels;
    d.rects += rects;
    d.whole = d.whole || whole;
    ++d.viewports;
    if (width <= 0 || height <= 0) return;
    if (d.bounds[2] <= 0 || d.bounds[3] <= 0) {
        d.bounds[0] = x, d.bounds[1] = y, d.bounds[2] = width, d.bounds[3] = height;
        return;
    }
    const int32_t l = std::min(d.bounds[0], x), t = std::min(d.bounds[1], y);
    const int32_t r = std::max(d.bounds[0] + d.bounds[2], x + width);
    const int32_t b = std::max(d.bounds[1] + d.bounds[3], y + height);
    d.bounds[0] = l, d.bounds[1] = t, d.bounds[2] = r - l, d.bounds[3] = b - t;
}

uint16_t DrawContext::allocateList(uint32_t listFlags) {
    const uint16_t h = listHandles_.take();
    if (h == kNoHandle) return h;
    DrawListRecord& r = lists_[h];
    std::memset(&r, 0, sizeof r);
    r.openEffectLayer = kNoEffectLayer;
    r.listFlags = listFlags;
    return h;
}

// The cache goes first, while the record is still whole, and the handle last, once nothing of the
// old list is left in the record. Calling allocate with size 0 frees a buffer.
void DrawContext::releaseList(uint16_t handle) {
    if (!isListLive(handle)) return;
    DrawListRecord& r = lists_[handle];
    releaseCache(r);
    addCounter(kStatCmdReserved, -int64_t(r.commandCapacity));
    addCounter(kStatCmdUsed, -int64_t(r.commandUsed));
    if (r.commands) allocate(r.commands, 0, 16);
    if (r.glyphs) allocate(r.glyphs, 0, 0);
    std::memset(&r, 0, sizeof r);
    r.openEffectLayer = kNoEffectLayer;
    listHandles_.release(handle);
}

// Keeps both buffers and listFlags, so recording the list again needs no new memory until it
// outgrows them. The cached geometry has to go, as it describes the old commands.
void DrawContext::clearList(uint16_t handle) {
    if (!isListLive(handle)) return;
    DrawListRecord& r = lists_[handle];
    releaseCache(r);
    addCounter(kStatCmdUsed, -int64_t(r.commandUsed));
    r.commandUsed = 0;
    r.glyphUsed = 0;
    r.paintCount = 0;
    r.patternCount = 0;
    r.usesClipShape = 0;
    r.openEffectLayer = kNoEffectLayer;
}

// A payload of 18 bytes is rounded to 32 and takes 48 with its header. The padding is not cleared.
// The returned pointer holds only until the next append, which may move the stream.
uint8_t* DrawContext::appendCommand(DrawListRecord& r, uint32_t opcode, uint32_t payloadSize) {
    const uint32_t rounded = (payloadSize + 15u) & ~15u;
    const uint32_t need = rounded + kCommandHeaderSize;
    if (uint64_t(r.commandUsed) + need > r.commandCapacity) {
        // At least doubles the buffer: capacity 0 goes to 256, 256 goes to 512, and a larger
        // command grows it by its own size. The check below keeps the capacity within 32 bits.
        const uint32_t growth = std::max({need, 256u, r.commandCapacity});
        if (uint64_t(r.commandCapacity) + growth > 0xFFFFFFF0u) return nullptr;
        // A worker may be copying this stream for a tessellation job; the
        // buffer moves only outside such a copy.
        std::lock_guard<std::mutex> lock(copyMutex_);
        auto* grown = static_cast<uint8_t*>(allocate(r.commands, size_t(r.commandCapacity) + growth, 16));
        if (!grown) return nullptr;
        r.commands = grown;
        r.commandCapacity += growth;
        addCounter(kStatCmdReserved, growth);
    }
    uint8_t* header = r.commands + r.commandUsed;
    writeField<uint32_t>(header, 0, opcode);
    writeField<uint32_t>(header, 4, rounded);
    r.commandUsed += need;
    addCounter(kStatCmdUsed, need);
    return header + kCommandHeaderSize;
}

uint8_t* DrawContext::encode(uint16_t list, uint32_t opcode, uint32_t payloadSize) {
    DrawListRecord* r = listRecord(list);
    return r ? appendCommand(*r, opcode, payloadSize) : nullptr;
}

// The handle is the running index with bit 16 set for list-relative: the third paint of a list
// gets 0x10002, which replay adds to a base.
PaintHandle DrawContext::encodePaint(uint16_t list, uint32_t opcode, const void* payload, uint32_t size) {
    DrawListRecord* r = listRecord(list);
    if (!r) return kNoPaint;
    uint8_t* p = appendCommand(*r, opcode, size);
    if (!p) return kNoPaint;
    std::memcpy(p, payload, size);
    // Patterns and paints are numbered apart. The count moves only after the command is in the
    // stream, so indices keep matching the commands.
    uint16_t& count = opcode == kOpImagePattern ? r->patternCount : r->paintCount;
    const PaintHandle handle = uint32_t(count) | (1u << 16);
    ++count;
    return handle;
}

// Keeps the first 8 stops and drops the rest; if colours or offsets are null there are none. Three
// stops make a payload of 24 + 24 = 48 bytes.
PaintHandle DrawContext::encodeGradientStops(uint16_t list, float sx, float sy, float ex, float ey,
                                             const uint32_t* colors, const float* offsets, uint32_t count,
                                             uint8_t flag) {
    DrawListRecord* r = listRecord(list);
    if (!r) return kNoPaint;
    const uint32_t n = (colors && offsets) ? std::min<uint32_t>(count, 8) : 0;
    uint8_t* p = appendCommand(*r, kOpLinearGradientStops, 24 + 8 * n);
    if (!p) return kNoPaint;
    writeField(p, 0, sx), writeField(p, 4, sy), writeField(p, 8, ex), writeField(p, 12, ey);
    writeField<uint32_t>(p, 16, n);
    writeField<uint32_t>(p, 20, flag);
    for (uint32_t i = 0; i < n; ++i) {
        writeField(p, 24 + 8 * i, colors[i]);
        writeField(p, 28 + 8 * i, offsets[i]);
    }
    return uint32_t(r->paintCount++) | (1u << 16);
}

void DrawContext::encodeBoxShadow(uint16_t list, const float* f, uint32_t colour, uint8_t inset,
                                  const float* inner) {
    DrawListRecord* r = listRecord(list);
    if (!r) return;
    uint8_t* p = appendCommand(*r, kOpBoxShadow, 52);
    if (!p) return;
    for (uint32_t i = 0; i < 6; ++i) writeField(p, 4 * i, f[i]);
    writeField(p, 24, colour);
    writeField<uint32_t>(p, 28, inset);
    for (uint32_t i = 0; i < 5; ++i) writeField(p, 32 + 4 * i, inner[i]);
    // The shadow uses up a paint index although no handle is returned, so the paints encoded after
    // it are numbered one higher.
    ++r->paintCount;
}

void DrawContext::encodeGlyphs(uint16_t list, float x, float y, const void* font, const GlyphRecord* glyphs,
                               uint32_t count, uint32_t colour) {
    DrawListRecord* r = listRecord(list);
    if (!r || count == 0 || !glyphs || count > 0x1FFFFFFF) return;
    const uint32_t bytes = 8 * count;
    if (uint64_t(r->glyphUsed) + bytes > r->glyphCapacity) {
        const uint32_t growth = std::max({bytes, 128u, r->glyphCapacity});
        auto* grown = static_cast<uint8_t*>(allocate(r->glyphs, size_t(r->glyphCapacity) + growth, 0));
        if (!grown) return;
        r->glyphs = grown;
        r->glyphCapacity += growth;
    }
    // The command stores a byte offset, since the glyph buffer can move. glyphUsed advances only
    // once the command is in, so after a failed append the next run overwrites these records.
    const uint32_t offset = r->glyphUsed;
    std::memcpy(r->glyphs + offset, glyphs, bytes);
    uint8_t* p = appendCommand(*r, kOpGlyphs, 28);
    if (!p) return;
    r->glyphUsed += bytes;
    // Only the pointer is stored, so the font has to live as long as the list can be replayed.
    std::memcpy(p, &font, sizeof(void*) <= 8 ? sizeof(void*) : 8);
    writeField(p, 8, x), writeField(p, 12, y);
    writeField(p, 16, colour);
    writeField(p, 20, offset);
    writeField(p, 24, count);
}

// Open layers form a stack kept in the stream itself: each payload holds the offset of the layer
// around it, and openEffectLayer points to the innermost. Offsets are used because the stream can
// move. Clearing bit 0 takes the whole list out of geometry caching.
void DrawContext::beginEffectLayer(uint16_t list, const uint8_t record56[56]) {
    DrawListRecord* r = listRecord(list);
    if (!r) return;
    r->listFlags &= ~1u;
    uint8_t* p = appendCommand(*r, kOpBeginEffectLayer, kEffectPayloadSize);
    if (!p) return;
    std::memcpy(p, record56, 56);
    writeField<uint32_t>(p, kEffectEndOffset, 0);
    writeField<uint32_t>(p, kEffectEnclosing, r->openEffectLayer);
    writeField<uint32_t>(p, kEffectUsesStencil, 0);
    writeField<uint16_t>(p, kEffectPaintCount, r->paintCount);
    writeField<uint16_t>(p, kEffectPatternCount, r->patternCount);
    r->openEffectLayer = uint32_t(p - r->commands);
}

void DrawContext::endEffectLayer(uint16_t list) {
    DrawListRecord* r = listRecord(list);
    if (!r || r->openEffectLayer == kNoEffectLayer) return;
    if (!appendCommand(*r, kOpEndEffectLayer, 0)) return;
    // Looked up after the append, which may have moved the stream.
    uint8_t* p = r->commands + r->openEffectLayer;
    writeField<uint32_t>(p, kEffectEndOffset, r->commandUsed);
    // The field held the paint count at the start and now gets the difference: 2 at the start and
    // 5 here leave 3 paints inside the layer.
    writeField<uint16_t>(p, kEffectPaintCount,
                         uint16_t(r->paintCount - readField<uint16_t>(p, kEffectPaintCount)));
    writeField<uint16_t>(p, kEffectPatternCount,
                         uint16_t(r->patternCount - readField<uint16_t>(p, kEffectPatternCount)));
    r->openEffectLayer = readField<uint32_t>(p, kEffectEnclosing);
}

// Marks the list and the innermost open layer, but not the layers around it. encodeLayerRef reads
// the list's mark when another list draws this one.
void DrawContext::beginClipShape(uint16_t list, uint32_t mode) {
    DrawListRecord* r = listRecord(list);
    if (!r) return;
    r->usesClipShape = 1;
    if (r->openEffectLayer != kNoEffectLayer)
        writeField<uint32_t>(r->commands + r->openEffectLayer, kEffectUsesStencil, 1);
    if (uint8_t* p = appendCommand(*r, kOpBeginClipShape, 4)) writeField(p, 0, mode);
}

// The referenced list's clip mark is read at this moment, so that list has to be recorded first
// for its clip shapes to count.
void DrawContext::encodeLayerRef(uint16_t list, uint16_t referenced) {
    DrawListRecord* r = listRecord(list);
    if (!r) return;
    if (r->openEffectLayer != kNoEffectLayer && referenced != kNoHandle && isListLive(referenced) &&
        lists_[referenced].usesClipShape)
        writeField<uint32_t>(r->commands + r->openEffectLayer, kEffectUsesStencil, 1);
    if (uint8_t* p = appendCommand(*r, kOpDrawLayer, 2)) writeField(p, 0, referenced);
}

void DrawContext::encodeMesh(uint16_t list, const float* positions, const float* uvs, uint32_t n,
                             const uint32_t* colors, uint32_t c, const uint16_t* indices, uint32_t m,
                             uint16_t texture) {
    DrawListRecord* r = listRecord(list);
    if (!r || (n && !positions) || (c && !colors) || (m && !indices)) return;
    const uint32_t uvCount = uvs ? n : 0;
    // The 18 is four 4-byte counts and the texture handle. Four vertices with uvs, one colour and
    // six indices make 32 + 32 + 4 + 12 + 18 = 98 bytes. The sum is 64-bit so that large counts
    // reach the limit instead of wrapping.
    const uint64_t size = 8ull * n + 8ull * uvCount + 4ull * c + 2ull * m + 18;
    if (size > 0x7FFFFFFF) return;
    uint8_t* p = appendCommand(*r, kOpMesh, uint32_t(size));
    if (!p) return;
    uint32_t o = 0;
    writeField(p, o, n), o += 4;
    std::memcpy(p + o, positions, 8ull * n), o += 8 * n;
    writeField(p, o, uvCount), o += 4;
    if (uvCount) std::memcpy(p + o, uvs, 8ull * uvCount), o += 8 * uvCount;
    writeField(p, o, c), o += 4;
    if (c) std::memcpy(p + o, colors, 4ull * c), o += 4 * c;
    writeField(p, o, m), o += 4;
    if (m) std::memcpy(p + o, indices, 2ull * m), o += 2 * m;
    writeField(p, o, texture);
}

// One entry is left out of the depth: a stack of 32 allows 31 saves, and stacks of 0 or 1 allow
// none.
uint32_t DrawContext::maxSaveDepth() const {
    const uint32_t entries = config_.stateStackSize;
    return std::min<uint32_t>(255, entries > 1 ? entries - 1 : 0);
}

void DrawContext::queueMeshDeletion(void* mesh) {
    if (!mesh) return;
    if (!callbacks_.submitJob) {
        if (callbacks_.deleteBuffer) callbacks_.deleteBuffer(callbacks_.user, mesh);
        return;
    }
    deleteQueue_.push_back(mesh);
}

void DrawContext::deleteMeshesJob(void* argument) {
    auto* job = static_cast<MeshDeletion*>(argument);
    for (size_t i = 0; i < job->count; ++i) job->callbacks.deleteBuffer(job->callbacks.user, job->meshes[i]);
    // The counter is copied out before the job is deleted. Lowering it is the very last step,
    // because a waiting destroy() may then free the counter.
    std::atomic<int32_t>* counter = job->counter;
    delete[] job->meshes;
    delete job;
    counter->fetch_sub(1, std::memory_order_acq_rel);
}

// Teardown passes false, so that the meshes are gone before the callbacks are dropped. If the job
// cannot be allocated, the loop at the end deletes them here.
void DrawContext::deleteQueuedMeshes(bool allowJob) {
    if (deleteQueue_.empty()) return;
    if (!callbacks_.deleteBuffer) {
        deleteQueue_.clear();
        return;
    }
    if (allowJob && callbacks_.submitJob) {
        auto* job = new (std::nothrow) MeshDeletion{this, new (std::nothrow) void*[deleteQueue_.size()],
                                                    deleteQueue_.size(), callbacks_, gpuJobs_};
        if (job && job->meshes) {
            std::copy(deleteQueue_.begin(), deleteQueue_.end(), job->meshes);
            // The queue is emptied and the count raised before submitting, as the job may run at
            // once on another thread.
            deleteQueue_.clear();
            gpuJobs_->fetch_add(1, std::memory_order_acq_rel);
            if (!callbacks_.submitJob(callbacks_.jobUser, &DrawContext::deleteMeshesJob, job))
                deleteMeshesJob(job); // refused: run it here
            return;
        }
        if (job) delete[] job->meshes;
        delete job;
    }
    for (void* m : deleteQueue_) callbacks_.deleteBuffer(callbacks_.user, m);
    deleteQueue_.clear();
}

PathTessellator* DrawContext::acquireWorkerTessellator() {
    std::lock_guard<std::mutex> lock(tessellatorMutex_);
    // Searches from the newest entry, so the older ones stay idle long enough to be recycled when
    // few workers are busy.
    for (size_t i = workerTessellators_.size(); i-- > 0;)
        if (workerTessellators_[i].idle) {
            workerTessellators_[i].idle = false;
            return workerTessellators_[i].tessellator;
        }
    PathTessellator* t = PathTessellator::create(allocator_, config_.maxBatchVertices);
    if (t) workerTessellators_.push_back({t, frameStamp_.load(std::memory_order_relaxed), false});
    return t;
}

void DrawContext::releaseWorkerTessellator(PathTessellator* tessellator) {
    std::lock_guard<std::mutex> lock(tessellatorMutex_);
    for (WorkerTessellator& w : workerTessellators_)
        if (w.tessellator == tessellator) {
            w.idle = true;
            w.lastUse = frameStamp_.load(std::memory_order_relaxed);
        }
}

size_t DrawContext::workerTessellatorCount() {
    std::lock_guard<std::mutex> lock(tessellatorMutex_);
    return workerTessellators_.size();
}

void DrawContext::recycleWorkerTessellators() {
    std::lock_guard<std::mutex> lock(tessellatorMutex_);
    auto kept = workerTessellators_.begin();
    for (WorkerTessellator& w : workerTessellators_) {
        // With a last use in frame 100 the tessellator goes in frame 219, as 219 - 100 + 1 = 120.
        // One in use is kept however old its stamp is. The kept entries are moved down over the
        // gaps.
        if (w.idle && frame_ - w.lastUse + 1 >= 120)
            w.tessellator->destroy();
        else
            *kept++ = w;
    }
    workerTessellators_.erase(kept, workerTessellators_.end());
}

// Does not look at idle, so it may run only once no job can hold a tessellator; destroy() waits
// for the jobs first.
void DrawContext::destroyWorkerTessellators() {
    std::lock_guard<std::mutex> lock(tessellatorMutex_);
    for (WorkerTessellator& w : workerTessellators_) w.tessellator->destroy();
    workerTessellators_.clear();
}

void DrawContext::nextFrame() {
    if (vframe_) trimPools();
    recycleWorkerTessellators();
    // The concave-fill buffers of the main tessellator: freed after 120
    // frames in a row without a concave fill. (Its vertex count is back at 0
    // after every call, so it would not tell a busy tessellator from an
    // idle one.)
    if (tessellator_) {
        const uint32_t fills = tessellator_->concaveFillCount();
        if (fills != rememberedConcaveFills_) {
            rememberedConcaveFills_ = fills;
            tessellatorIdleFrames_ = 0;
        } else if (tessellator_->getBufferCapacity() != 0 && ++tessellatorIdleFrames_ >= 120) {
            tessellator_->releaseBuffers();
            tessellatorIdleFrames_ = 0;
        }
        stats_.counters[kStatScratchBytes] = tessellator_->getBufferCapacity();
    }
    deleteQueuedMeshes(true);
    atlasAttempts_ = 0;
    uint16_t tw = 0, th = 0;
    if (atlasTexture_ != kNoHandle && getTextureSize(atlasTexture_, tw, th) &&
        (tw < atlas_->width() || th < atlas_->height())) {
        releaseTexture(atlasTexture_);
        atlasTexture_ = kNoHandle;
    }
    if (atlasTexture_ == kNoHandle && callbacks_.createTexture) createAtlasTexture();
    updateHalfTexel();
    atlas_->tickOldPage();
    // The figures are copied out before the per-frame counters among them go back to 0; the other
    // counters carry over.
    published_ = stats_;
    for (uint32_t i : {3u, 5u, 6u, 7u, 9u, 11u, 12u}) stats_.counters[i] = 0;
    publishedDamage_ = damage_;
    damage_ = FrameDamageFigures{};
    ++frame_;
    frameStamp_.store(frame_, std::memory_order_relaxed);
}

// The order matters: jobs end first, then textures and meshes are deleted while the callbacks are
// still there, and the callbacks are cleared last. releaseCachedMeshes may only queue the meshes,
// so deleteQueuedMeshes(false) has to follow it.
void DrawContext::releaseAllTextures() {
    waitForJobs(gpuJobs_);
    settlePendingJobs();
    if (callbacks_.deleteTexture) {
        if (atlasTexture_ != kNoHandle) releaseTexture(atlasTexture_);
        atlasTexture_ = kNoHandle;
        while (textureHandles_.liveCount()) releaseTexture(textureHandles_.dense(0));
    }
    releaseCachedMeshes();
    deleteQueuedMeshes(false);
    if (callbacks_.detach) callbacks_.detach(callbacks_.user, *this);
    callbacks_ = RendererCallbacks{};
}

// Also undoes a create that failed halfway, hence the null tests. Jobs are waited for before
// anything is freed, and the callbacks stay set throughout so that meshes and textures can still
// be deleted through them.
void DrawContext::destroy() {
    waitForJobs(gpuJobs_);
    if (lists_) {
        settlePendingJobs();
        releaseCachedMeshes();
    }
    destroyViewportFrame();
    deleteQueuedMeshes(false);
    if (callbacks_.detach) callbacks_.detach(callbacks_.user, *this);
    delete atlas_;
    atlas_ = nullptr;
    while (textureHandles_.liveCount()) releaseTexture(textureHandles_.dense(0));
    if (textures_) allocate(textures_, 0, 16);
    if (lists_) {
        while (listHandles_.liveCount()) releaseList(listHandles_.dense(0));
        allocate(lists_, 0, 16);
    }
    if (tessellator_) tessellator_->destroy();
    waitForJobs(gpuJobs_);
    destroyWorkerTessellators();
    delete gpuJobs_;
    // Copied out because the destructor ends the member before the memory is given back.
    vgu::AllocatorI* allocator = allocator_;
    this->~DrawContext();
    allocator->reallocate(this, 0, 16);
}

} // namespace qv
