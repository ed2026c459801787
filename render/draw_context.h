#pragma once
// DrawContext: the renderer-independent heart of drawing. It owns the draw
// lists' command streams, the texture table, the texture atlas and its page
// texture, the main path tessellator and the frame statistics, and talks to
// the renderer only through its callback table.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "render/draw_commands.h"
#include "render/handle_set.h"
#include "render/renderer.h"
#include "render/texture_atlas.h"
#include "base/vgu_allocator.h"

namespace qv {

class PathTessellator;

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
    uint32_t counter(uint32_t index) const { return stats_.counters[index]; }
    void addCounter(uint32_t index, int64_t delta);
    uint32_t frameCounter() const { return frame_; }
    void nextFrame();
    void releaseAllTextures();

    PathTessellator* tessellator() { return tessellator_; }
    float tessellationTolerance = 0.25f;
    float hairlineWidth = 1.0f;

private:
    DrawContext() = default;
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
    uint32_t rememberedVertexCount_ = 0;
    uint32_t tessellatorIdleFrames_ = 0;
    std::vector<void*> deleteQueue_;
    std::atomic<int32_t>* gpuJobs_ = nullptr;
    uint32_t atlasAttempts_ = 0;
    uint32_t pendingBatches_ = 0;
    FrameStats stats_{};
    FrameStats published_{};
    uint32_t frame_ = 0;
};

} // namespace qv
