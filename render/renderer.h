#pragma once
// The renderer as the drawing code sees it. The draw context never calls a
// graphics API; it calls the renderer through RendererCallbacks, which
// makeRendererCallbacks builds from a RendererI and a job entry.
#include <cstdint>

namespace qv {

class DrawContext;
class ImageBuffer;
struct BackendViewport;
struct TextureEntry;
struct RendererCallbacks;

// One GPU mesh request of a cached list (filled by the geometry cache):
// vertexCount positions (two f32 each) and colours (u32 each), indexCount
// indices of indexSize bytes (2 or 4). The renderer answers its mesh and,
// in the piece, where the three arrays are to be written.
struct MeshRequest {
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t indexSize;
    uint32_t extraCount; // offsets of shifted copies (two floats each)
};
struct MeshPiece {
    void* vertices;
    void* colors;
    void* indices;
    void* extras; // room for extraCount offsets
};

class RendererI {
public:
    virtual ~RendererI() = default;
    virtual void* createTexture(const TextureEntry& entry, const void* pixels) = 0;
    virtual void deleteTexture(void* texture) = 0;
    virtual bool updateTexture(const TextureEntry& entry, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t rowStride, const void* pixels) = 0;
    virtual int32_t maxTextureSize() = 0;
    virtual void renderFrame(DrawContext& context) = 0;
    virtual void releaseFrameBuffers(DrawContext& context) = 0;
    virtual void* createCachedGeometry(const MeshRequest& request, uint32_t pieceCount,
                                       MeshPiece* pieces) = 0;
    virtual void releaseCachedGeometry(void* mesh) = 0;

    // Capabilities; a renderer that does not answer offers none of them.
    // Feature bit 2 (value 4): offscreen layer targets.
    virtual uint32_t supportedFeatures() { return 0; }
    virtual bool renderTargetsFlipY() { return false; }
    virtual bool supportsFormat(uint32_t format) { return format == 0 || format == 1; }
    virtual int32_t rendererKind() { return 0; }
    // The viewport's frame drawn off screen and read back as RGBA8, rows
    // from the top; false when the renderer cannot capture.
    virtual bool captureViewport(BackendViewport* /*viewport*/, ImageBuffer& /*out*/) { return false; }
};

// Runs function(argument) on a worker; false when it could not be queued.
using SubmitJobFn = bool (*)(void* user, void (*function)(void*), void* argument);

struct RendererCallbacks {
    void* user = nullptr;
    void* (*createTexture)(void* user, const TextureEntry& entry, const void* pixels) = nullptr;
    void (*deleteTexture)(void* user, void* texture) = nullptr;
    bool (*updateTexture)(void* user, const TextureEntry& entry, int32_t x, int32_t y, int32_t width,
                          int32_t height, uint32_t rowStride, const void* pixels) = nullptr;
    int32_t (*queryLimits)(void* user, const RendererCallbacks& callbacks) = nullptr;
    void (*renderBatches)(void* user, DrawContext& context) = nullptr;
    void (*detach)(void* user, DrawContext& context) = nullptr;
    void* (*createMesh)(void* user, const MeshRequest& request, uint32_t pieceCount,
                        MeshPiece* pieces) = nullptr;
    void (*deleteBuffer)(void* user, void* mesh) = nullptr;
    // The job entry: given by whoever owns the thread pool, so the drawing
    // code does not depend on the process environment. Its first argument
    // is jobUser.
    SubmitJobFn submitJob = nullptr;
    void* jobUser = nullptr;
};

// The callback table of a renderer object; submitJob and jobUser are the
// caller's job entry (null for none: work is then done inline).
RendererCallbacks makeRendererCallbacks(RendererI* renderer, SubmitJobFn submitJob, void* jobUser);

} // namespace qv
