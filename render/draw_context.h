#pragma once
// DrawContext: the renderer-independent heart of drawing. It owns the draw
// lists' command streams, the texture table, the texture atlas and its page
// texture, the main path tessellator and the frame statistics, and talks to
// the renderer only through its callback table.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/vgu_allocator.h"
#include "render/draw_commands.h"
#include "render/gpu_batches.h"
#include "render/handle_set.h"
#include "render/renderer.h"
#include "render/texture_atlas.h"

namespace qv {

class PathTessellator;
class Font;
struct FontGlyph;

struct DrawContextConfig {
    uint16_t maxPaints;
    uint16_t maxImagePatterns;
    uint16_t scratchBuffers;
    uint16_t stateStackSize;
    uint16_t textureHandles;
    uint16_t maxDrawLists;
    uint16_t atlasSide;
    uint32_t maxBatchVertices;
    uint32_t atlasTextureFlags;
    uint32_t maxNesting;
    uint8_t flag;
    uint8_t atlasSingleChannel;
    float cacheScaleTolerance;
    uint32_t maxRebuildsPerFrame;
    void* offscreenLayerTarget; // the offscreen target entry (replay side)
    void* offscreenLayerUser;
    uint16_t maxOffscreenLayers;
    uint8_t layerTargetsFlipY;

    // What the process environment passes.
    static DrawContextConfig processDefaults();
    // What applies when no configuration is given at all.
    static DrawContextConfig builtIn();
};

enum TextureFormat : uint32_t {
    kTextureA8 = 0,
    kTextureRGBA8 = 1,
    kTexture16A = 2,
    kTexture16B = 3,
    kTextureBC7 = 4,
};
uint32_t textureBytesPerPixel(uint32_t format);

struct TextureEntry {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t flags = 0;
    uint32_t format = 0;
    void* gpuTexture = nullptr;
    bool owned = false;
};

struct FrameStats {
    uint32_t counters[19];
};

// What the renderer drew of the viewports of one frame: the pixels of the
// damaged rectangles, how many rectangles, whether a viewport was drawn
// whole, and the bounds of every rectangle (x, y, width, height).
struct FrameDamageFigures {
    uint32_t pixels = 0, rects = 0, viewports = 0;
    bool whole = false;
    int32_t bounds[4] = {};
};

enum FrameCounter : uint32_t {
    kStatCmdReserved = 0,
    kStatCmdUsed = 1,
    kStatPoolBytes = 2,
    kStatVertexUpload = 3,
    kStatIndexBytes = 4,
    kStatIndexUpload = 5,
    kStatDraws = 6,
    kStatTriangles = 7,
    kStatRebuilds = 8,
    kStatMeshUpload = 9,
    kStatResident = 10,
    kStatRetainedBatches = 11,
    kStatStaleLists = 12,
    kStatCachedBytes = 13,
    kStatCachedCommands = 14,
    kStatAsyncJobs = 15,
    kStatAsyncAdopted = 16,
    kStatTableBytes = 17,
    kStatScratchBytes = 18,
};

class DrawContext {
public:
    // config null: the built-in configuration. Null on allocation failure.
    static DrawContext* create(vgu::AllocatorI* allocator, const DrawContextConfig* config);
    void destroy();

    // The calling thread's draw context (through which DrawList reaches
    // its encoder).
    static DrawContext* current();
    static void setCurrent(DrawContext* context);

    void setRendererCallbacks(const RendererCallbacks& callbacks);
    const RendererCallbacks& callbacks() const { return callbacks_; }

    // Textures.
    uint16_t createTexture(uint16_t width, uint16_t height, uint32_t flags, uint32_t format,
                           const void* pixels);
    uint16_t registerTexture(uint32_t flags, uint32_t format, void* gpuTexture);
    void releaseTexture(uint16_t handle);
    bool getTextureSize(uint16_t handle, uint16_t& width, uint16_t& height) const;
    bool isValidTexture(uint16_t handle) const { return handle != kNoHandle; }
    bool updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                       const void* pixels);
    const TextureEntry* textureEntry(uint16_t handle) const;
    uint16_t liveTextureCount() const { return textureHandles_.liveCount(); }
    // The i-th live handle, i below liveTextureCount (an order that changes
    // as textures come and go).
    uint16_t liveTextureHandle(uint16_t i) const { return textureHandles_.dense(i); }

    // Atlas.
    TextureAtlas& atlas() { return *atlas_; }
    uint16_t atlasPageTexture() const { return atlasTexture_; }
    float halfTexelX() const { return halfTexelX_; }
    float halfTexelY() const { return halfTexelY_; }
    void uploadAtlas();
    void flushForAtlasChange();

    // Lists and their command streams.
    uint16_t allocateList(uint32_t listFlags);
    void releaseList(uint16_t handle);
    void clearList(uint16_t handle);
    bool isListLive(uint16_t handle) const { return listHandles_.isLive(handle); }
    DrawListRecord* listRecord(uint16_t handle) { return isListLive(handle) ? &lists_[handle] : nullptr; }
    const DrawListRecord* listRecord(uint16_t handle) const {
        return isListLive(handle) ? &lists_[handle] : nullptr;
    }
    // Reserves one command at the end of the stream and writes its header;
    // the payload's address, or null when the buffer could not grow.
    uint8_t* appendCommand(DrawListRecord& record, uint32_t opcode, uint32_t payloadSize);
    // Appends a command with the given payload bytes; false when the list
    // is not live or the buffer could not grow.
    uint8_t* encode(uint16_t list, uint32_t opcode, uint32_t payloadSize);

    // Encoding operations with bookkeeping of their own.
    PaintHandle encodePaint(uint16_t list, uint32_t opcode, const void* payload, uint32_t size);
    PaintHandle encodeGradientStops(uint16_t list, float sx, float sy, float ex, float ey,
                                    const uint32_t* colors, const float* offsets, uint32_t count,
                                    uint8_t flag);
    void encodeBoxShadow(uint16_t list, const float* fields7, uint32_t colour, uint8_t inset,
                         const float* inner5);
    void encodeGlyphs(uint16_t list, float x, float y, const void* font, const GlyphRecord* glyphs,
                      uint32_t count, uint32_t colour);
    void beginEffectLayer(uint16_t list, const uint8_t record56[56]);
    void endEffectLayer(uint16_t list);
    void beginClipShape(uint16_t list, uint32_t mode);
    void encodeLayerRef(uint16_t list, uint16_t referencedList);
    void encodeMesh(uint16_t list, const float* positions, const float* uvs, uint32_t vertexCount,
                    const uint32_t* colors, uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                    uint16_t texture);

    uint32_t getBatchVertexLimit() const { return config_.maxBatchVertices; }
    // Deepest save nesting a list may record: the state stack's entries
    // after the base entry, within the 8-bit depth.
    uint32_t maxSaveDepth() const;
    const DrawContextConfig& config() const { return config_; }
    // Without offscreen layer targets effect layers draw in place.
    void clearOffscreenLayerTarget() {
        config_.offscreenLayerTarget = nullptr;
        config_.offscreenLayerUser = nullptr;
    }
    void setLayerTargetsFlipY(bool flip) { config_.layerTargetsFlipY = flip ? 1 : 0; }

    // GPU meshes of dropped cached geometry; deleted at the frame boundary
    // by one job (or at once without a job entry).
    void queueMeshDeletion(void* mesh);
    size_t pendingMeshDeletions() const { return deleteQueue_.size(); }

    const FrameStats& getFrameStats() const { return published_; }
    // The renderer's damage of each viewport frame it drew, published with
    // the counters at the frame boundary.
    void noteDamage(uint32_t pixels, uint32_t rects, bool whole, int32_t x, int32_t y, int32_t width,
                    int32_t height);
    const FrameDamageFigures& getFrameDamage() const { return publishedDamage_; }
    // True while batches are handed over before the frame's end (an
    // atlas change), when the rest of the frame is still to come.
    bool handingOverMidFrame() const { return midFrameHandOver_; }
    uint32_t counter(uint32_t index) const { return stats_.counters[index]; }
    void addCounter(uint32_t index, int64_t delta) {
        const int64_t v = int64_t(stats_.counters[index]) + delta;
        stats_.counters[index] = uint32_t(v > 0 ? v : 0);
    }
    uint32_t frameCounter() const { return frame_; }
    void nextFrame();
    void releaseAllTextures();

    PathTessellator* tessellator() { return tessellator_; }
    // Worker side of asynchronous tessellation: an idle worker tessellator
    // (or a new one), given back after the job with the current frame as its
    // last use; the job counter's decrement; the mutex under which a job
    // copies a list's stream (the encoder takes it to move a buffer).
    PathTessellator* acquireWorkerTessellator();
    void releaseWorkerTessellator(PathTessellator* tessellator);
    void jobFinished() { gpuJobs_->fetch_sub(1, std::memory_order_acq_rel); }
    int32_t runningJobs() const { return gpuJobs_->load(std::memory_order_acquire); }
    std::mutex& commandCopyMutex() { return copyMutex_; }
    size_t workerTessellatorCount();
    float tessellationTolerance = 0.25f;
    float hairlineWidth = 1.0f;

    // Viewport frames, batches and emission (geometry_emission.cpp).
    void beginViewportFrame(uint16_t width, uint16_t height, float scale);
    void endViewportFrame();
    // Room for vertexCount vertices and indexCount indices at the end of the
    // last batch when it can take them (nothing broke it, the same kind,
    // texture and rounded clip, room in its page and its index buffer), else
    // in a new batch; null when there is no room at all.
    GpuBatch* reserveBatch(uint32_t vertexCount, uint32_t indexCount, uint32_t kind, uint16_t texture) {
        ViewportFrame& f = *vframe_;
        if (!f.breakMain && f.batchCount) {
            GpuBatch& last = f.batches[f.batchCount - 1];
            VertexPage& p = f.pages[f.pageCount - 1];
            IndexBuffer& ib = f.indexBuffers[f.currentIndexBuffer];
            if (last.kind == kind && last.texture == texture && last.roundedClip == f.roundedCurrent &&
                p.used + vertexCount <= config_.maxBatchVertices && ib.used + indexCount <= ib.capacity) {
                p.used += vertexCount;
                ib.used += indexCount;
                if (ib.peak < ib.used) ib.peak = ib.used;
                if (ib.frameUse < ib.used) ib.frameUse = ib.used;
                return &last;
            }
        }
        return reserveNewBatch(vertexCount, indexCount, kind, texture);
    }
    GpuBatch* reserveNewBatch(uint32_t vertexCount, uint32_t indexCount, uint32_t kind, uint16_t texture);
    GpuBatch* reserveStencilBatch(uint32_t vertexCount, uint32_t indexCount);
    uint32_t reserveIndices(uint32_t count);
    // With a transform (a, b, c, d, e, f), the positions are moved by it as
    // they are copied.
    void emitColored(const MeshPoint* positions, uint32_t n, const uint32_t* colors, uint32_t colorCount,
                     const uint16_t* indices, uint32_t indexCount, const float* transform = nullptr);
    void emitGradient(uint32_t slot, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                      uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                      const float* transform = nullptr);
    void emitPattern(uint32_t slot, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                     uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                     const float* transform = nullptr);
    void emitStencil(const MeshPoint* positions, uint32_t n, const uint16_t* indices, uint32_t indexCount,
                     const float* transform = nullptr);
    void emitDashed(const MeshPoint* positions, uint32_t n, const uint32_t* colors, uint32_t colorCount,
                    const uint16_t* indices, uint32_t indexCount, const float* distances, float p0, float p1,
                    float p2);
    void writeVertexColors(uint32_t* destination, const uint32_t* colors, uint32_t colorCount,
                           uint32_t n) const;
    MeshPoint* pointScratch(uint32_t n);
    // Room for count more image quads in the frame's gathered quads.
    void reserveQuads(uint32_t count) {
        if (vframe_->quads.size() < vframe_->quadCount + count) growQuads(count);
    }
    void growQuads(uint32_t count);
    // At a frame boundary: after 120 frames in a row whose pools hold more
    // blocks than one and a half times the last frame's use (plus two), or
    // whose idle index buffers are far larger than last used, the free
    // blocks beyond that allowance are freed and those buffers shrunk.
    void trimPools();
    // Replaces a page texture smaller than the atlas page (after a growth).
    void updateAtlasTextures();
    // The renderer gives a drawn page's blocks and its index buffer back.
    void releasePageBlocks(uint32_t page);
    void releaseIndexBuffer(uint32_t index);
    ViewportFrame& frame() { return *vframe_; }
    // False once the frame is gone (the renderer is detached last in destroy).
    bool hasFrame() const { return vframe_ != nullptr; }
    const VertexPage& page(uint32_t index) const { return vframe_->pages[index]; }
    const IndexBuffer& currentIndices() const { return vframe_->indexBuffers[vframe_->currentIndexBuffer]; }
    ReplayState& state() { return vframe_->states[vframe_->stateIndex]; }

    // Replay (draw_list_replay.cpp).
    void replayList(uint16_t list);
    void fillPath(const FillStyle& style, uint32_t flags, bool allowCapture);
    void strokePath(const FillStyle& style, float width, uint32_t flags, const float* dash,
                    bool allowCapture);
    void fillRect(float x, float y, float w, float h, uint32_t colour);
    void strokeRect(float x, float y, float w, float h, uint32_t colour, float lineWidth);
    void drawMesh(const float* positions, const float* uvs, uint32_t vertexCount, const uint32_t* colors,
                  uint32_t colorCount, const uint16_t* indices, uint32_t indexCount, uint16_t texture);
    void drawBoxShadow(const uint8_t* payload);
    // Opcodes 40 (two colours) and 41 (a gradient paint).
    void drawColumnStrip(const uint8_t* payload, uint32_t size, bool paintForm, uint32_t paintBase);
    bool clipRect(float x, float y, float w, float h);
    void pushRoundedClip(float cx, float cy, float hw, float hh, const float radii[4]);
    void popRoundedClip();
    void saveState();
    void restoreState();
    uint16_t linearGradient(float sx, float sy, float ex, float ey, uint32_t inner, uint32_t outer);
    uint16_t linearGradientStops(float sx, float sy, float ex, float ey, const uint32_t* colors,
                                 const float* offsets, uint32_t count, uint8_t flag);
    uint16_t boxGradient(float x, float y, float w, float h, float radius, float feather, uint32_t inner,
                         uint32_t outer);
    uint16_t radialGradient(float cx, float cy, float r0, float r1, uint32_t inner, uint32_t outer);
    uint16_t imagePattern(float x, float y, float w, float h, float angle, uint16_t texture);

    // Effect layers (effect_layers.cpp). beginEffectLayer answers whether
    // the layer's commands are to be skipped.
    bool beginEffectLayer(const uint8_t* payload, uint32_t size);
    void endEffectLayerReplay();
    void drawLayerTexture(const OffscreenLayer& layer, float opacity);

    // Cached lists (cached_lists.cpp).
    void replayCacheable(DrawListRecord& record);
    // One try per built geometry at a GPU mesh (when the renderer makes
    // them and no clip shape is involved); a list without paint fills and
    // strokes then keeps only the mesh's index ranges.
    void uploadCachedMesh(const DrawListRecord& record, GeometryCache& cache);
    // Gives the cache's GPU mesh up (deleted on a worker when jobs run).
    void releaseCachedMesh(GeometryCache& cache);
    // Every live list's GPU mesh given up (shutdown, while the renderer is
    // still there to delete them).
    void releaseCachedMeshes();
    // A recorded colour fill or stroke drawn from the GPU mesh: one
    // retained-mesh batch per index range (with its shifted copies: extras
    // [repeatBase, +repeatCount) of the mesh), contiguous ranges without
    // copies merged.
    void drawMeshRanges(const GeometryCache& cache, uint32_t item);
    void appendRetainedRange(void* mesh, uint32_t firstIndex, uint32_t indexCount, uint32_t repeatBase,
                             uint32_t repeatCount);
    void releaseCache(DrawListRecord& record);
    void drawCachedCommand(const GeometryCache& cache, uint32_t item, uint32_t opcode, const uint8_t* payload,
                           uint32_t paintBase, uint32_t patternBase);
    void walkList(const DrawListRecord& record, const GeometryCache* cached, bool recording);
    GeometryCache* captureFor(bool allowCapture);

    // Image quads (image_quads.cpp).
    void flushQuads(uint32_t count, uint32_t colour, uint16_t texture);
    void drawAtlasImage(uint16_t region, float x, float y, float w, float h, uint32_t colour, uint16_t flags,
                        bool flush);
    void drawAtlasImageRegion(uint16_t region, float x, float y, float w, float h, float sx, float sy,
                              float sw, float sh, uint32_t colour, uint16_t flags, bool flush);
    void drawAtlasNineSlice(uint16_t region, float x, float y, float w, float h, uint16_t l, uint16_t t,
                            uint16_t r, uint16_t b, uint32_t colour, bool frameOnly, uint16_t flags,
                            bool flush);
    void drawTexture(uint16_t texture, float x, float y, float w, float h, uint32_t colour, uint16_t flags,
                     bool flush);
    void drawTextureRegion(uint16_t texture, float x, float y, float w, float h, float sx, float sy, float sw,
                           float sh, uint32_t colour, uint16_t flags, bool flush);
    void drawTextureNineSlice(uint16_t texture, float x, float y, float w, float h, uint16_t l, uint16_t t,
                              uint16_t r, uint16_t b, uint32_t colour, bool frameOnly, uint16_t flags,
                              bool flush);
    void drawTextureNineSliceInsets(uint16_t texture, float x, float y, float w, float h,
                                    const uint16_t source[4], const uint16_t border[4], uint32_t colour,
                                    bool frameOnly, uint16_t flags, bool flush);

    // Glyph runs (glyph_runs.cpp, opcode 73): glyphs at pen positions
    // relative to (x, y), from the atlas, placed there on demand.
    void drawGlyphRun(Font* font, const GlyphRecord* glyphs, uint32_t count, float x, float y,
                      uint32_t colour);

private:
    // Walking a list's commands (draw_list_replay.cpp).
    struct WalkCommand {
        uint32_t op = 0, size = 0;
        const uint8_t* p = nullptr;
    };
    struct WalkState {
        uint32_t paintBase, patternBase; // relative paint handles count from these
        bool culling;                    // clips that show nothing skip the draws under them
        bool skip;
    };
    class ListCursor;
    // Every command but path building, transforms, rectangle runs and effect
    // layer starts (walkList takes those); `next` is the look-ahead command,
    // null at the end.
    void replayCommand(WalkState& walk, const WalkCommand& command, const WalkCommand* next,
                       const DrawListRecord& record);
    void replayFillOrStroke(uint32_t op, const uint8_t* payload, uint32_t paintBase, uint32_t patternBase);
    void replayFillRect(const uint8_t* payload);
    void replayClipShape(uint32_t op, const uint8_t* payload);
    void beginClipShapeReplay(uint32_t mode);
    void endClipShapeReplay();
    void replayStateCommand(WalkState& walk, uint32_t op, const uint8_t* payload);
    void replayGlyphs(const DrawListRecord& record, const uint8_t* payload, uint32_t size);
    // Counts a skipped effect layer's paints and patterns as taken; the
    // stream offset its commands end at (0: unknown).
    uint32_t skipEffectLayer(const uint8_t* payload, uint32_t size);
    bool scissorEmpty();

    DrawContext() = default;
    bool rasterizeAndPlace(Font& font, uint16_t handle, FontGlyph& glyph, bool& gaveUp,
                           const std::function<void()>& flushGathered);
    // Reorganises the atlas for a glyph that does not fit (within the
    // frame's attempts); false when the run must give up.
    bool makeAtlasRoom();
    ~DrawContext() = default;
    void* allocate(void* ptr, size_t size, size_t alignment) {
        return allocator_->reallocate(ptr, size, alignment);
    }
    uint16_t takeTextureEntry();
    void createAtlasTexture();
    void updateHalfTexel();
    void deleteQueuedMeshes(bool allowJob);
    static void deleteMeshesJob(void* argument);

    vgu::AllocatorI* allocator_ = nullptr;
    DrawContextConfig config_{};
    RendererCallbacks callbacks_{};
    HandleSet textureHandles_;
    TextureEntry* textures_ = nullptr;
    uint32_t textureTableLength_ = 0;
    HandleSet listHandles_;
    DrawListRecord* lists_ = nullptr;
    TextureAtlas* atlas_ = nullptr;
    uint16_t atlasTexture_ = kNoHandle;
    float halfTexelX_ = 0.5f / 65535.0f;
    float halfTexelY_ = 0.5f / 65535.0f;
    PathTessellator* tessellator_ = nullptr;
    uint32_t rememberedConcaveFills_ = 0;
    uint32_t tessellatorIdleFrames_ = 0;
    uint32_t poolExcessFrames_ = 0;
    std::vector<void*> deleteQueue_;
    std::atomic<int32_t>* gpuJobs_ = nullptr;
    uint32_t atlasAttempts_ = 0;
    uint32_t pendingBatches_ = 0;
    FrameStats stats_{};
    ViewportFrame* vframe_ = nullptr;
    std::mutex poolMutex_;
    std::mutex copyMutex_;
    std::mutex tessellatorMutex_;
    struct WorkerTessellator {
        PathTessellator* tessellator;
        uint32_t lastUse;
        bool idle;
    };
    std::vector<WorkerTessellator> workerTessellators_;
    std::atomic<uint32_t> frameStamp_{0};
    void recycleWorkerTessellators();
    void destroyWorkerTessellators();
    void settlePendingJobs();
    bool submitTessellation(DrawListRecord& record, GeometryCache& cache);
    bool adoptOrSettle(GeometryCache& cache, float scale);
    std::mutex& poolMutex() { return poolMutex_; }
    void createViewportFrame();
    void handOverBatches();
    // The clip shapes still open over a hand-over in mid-frame: their
    // stencil geometry is kept and drawn into the fresh batches.
    struct KeptClipShapes;
    void keepOpenClipShapes(KeptClipShapes& kept);
    void redrawOpenClipShapes(const KeptClipShapes& kept);
    void replayMesh(const uint8_t* payload, uint32_t size);
    void replayGradientStops(const uint8_t* payload, uint32_t size);
    void replayImage(uint32_t opcode, const uint8_t* payload, uint32_t size, bool flush);
    void destroyViewportFrame();
    void startPage();
    void takeIndexBuffer();
    void* takeBlock(BlockPool& pool, size_t bytes);
    void giveBlock(BlockPool& pool, void* block);
    void emitInto(GpuBatch& b, const MeshPoint* positions, uint32_t n, const uint16_t* indices,
                  uint32_t indexCount, bool whiteTexel, const uint32_t* colors, uint32_t colorCount,
                  const float* transform = nullptr);
    uint32_t atlasPageHandle() const;
    FrameStats published_{};
    FrameDamageFigures damage_{}, publishedDamage_{};
    bool midFrameHandOver_ = false;
    uint32_t frame_ = 0;
};

} // namespace qv
