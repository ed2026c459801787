#pragma once
// RendererGL: the GPU renderer on OpenGL (4.3 core, or 3.3 core without
// storage buffers and compute), through EGL.
//
// Every viewport and render target is drawn into a framebuffer object with
// clip-space y negated, so memory row 0 is the top row: viewports,
// scissors, texture coordinates, blur rectangles and captures all count
// rows from the top, and a window is presented by a y-flipped blit.
//
// Using it from the X window layer:
//   1. `createDevice(display)` with the UI thread's X `Display*` (null for
//      headless use: the surfaceless platform, framebuffer objects only).
//   2. Create each viewport window with the visual `windowVisualId(alpha)`
//      names (alpha for a viewport flagged kViewportTransparency; it also
//      needs a 32-bit ARGB colormap), and store the window's XID in the
//      viewport's `nativeHandle`.
//   3. `attachViewport(viewport)` makes the window's surface, and after it
//      the back end's frame calls `platformSetWindowSize`, `drawViewport`
//      and `presentViewport` (blit and eglSwapBuffers with the sync
//      argument as swap interval).
//   4. `detachViewport(viewport)` before the X window is destroyed.
// All calls come from the UI thread that created the device (or took it
// over from the thread that did: `releaseThread`, `takeOverOnThisThread`).
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/backend_framework.h"
#include "render/frame_damage.h"
#include "render/gl/egl_device.h"
#include "render/gl/gl_functions.h"
#include "render/gl/gl_program_cache.h"
#include "render/renderer.h"
#include "render/renderer_objects.h"

namespace qv {

class DrawContext;
struct DrawContextConfig;
class ImageBuffer;
struct GpuBatch;
struct RoundedClip;

namespace gl {

// A number no texture content had before (a texture's version).
inline uint64_t newTextureVersion() {
    return newContentSerial();
}

// The renderer's part of a draw-context texture. `version` changes
// whenever all its texels may (a whole upload, drawing into a render
// target); uploads of a part are listed in `touches` instead (the latest
// 32; `forgotten` is the newest dropped), so a frame redraws only what
// samples them.
struct Texture {
    GLuint name = 0;
    uint32_t format = 1; // of the texels held: BC7 blocks asked for reduced levels are held decoded
    uint16_t width = 0, height = 0;
    bool mipmapped = false;
    uint64_t version = newTextureVersion();
    std::vector<TexelTouch> touches;
    uint64_t forgotten = 0;
};

// One built-in program: a vertex stage of its kind and a pixel stage of
// its kind and group.
struct PipelineCell {
    GLuint program = 0;
    // A cell of a built-in kind, compiled when first drawn with (or tried
    // and failed: `program` stays 0).
    bool offered = false, compiled = false;
};

// The GPU buffers of one vertex page; `valid` is cleared for an array whose
// upload failed, and batches of such a page are not drawn.
struct PageBuffers {
    GLuint position = 0, texcoord = 0, color = 0, distance = 0;
    uint32_t capacity = 0;
    bool valid = false, distanceValid = false;
};
struct IndexRecord {
    GLuint buffer = 0;
    uint32_t capacity = 0;
    bool valid = false;
};

// A viewport's frame target and window surface. The target keeps the last
// frame whole, so a frame draws into it only the rectangles that changed
// (`drawn`); the window's back buffer, which may be older, takes the
// changes of as many frames as it is old (`history`, newest first).
struct ViewportRecord {
    GLuint framebuffer = 0, color = 0;
    int32_t width = 0, height = 0;
    bool transparent = false;
    EglWindowSurface* surface = nullptr;
    FrameDamage damage;
    std::vector<DamageRect> drawn;
    std::deque<std::vector<DamageRect>> history;
    // The window shows nothing of ours yet, or lost it (attached, resized,
    // exposed): the next present shows the whole target.
    bool presentWhole = true;
    // The last frame drew something to present.
    bool changed = true;
    // Where a present copies through (RendererGL::stagePresent): a target
    // laid out as the window's back buffer, and the texels on their way.
    GLuint stageFramebuffer = 0, stageTexture = 0;
    int32_t stageWidth = 0, stageHeight = 0;
    std::vector<uint32_t> stageTexels;
};

struct RenderTargetRecord {
    Texture* texture = nullptr;
    GLuint framebuffer = 0;
    uint16_t width = 0, height = 0;
    uint32_t format = 1;
    uint8_t stencil = 0;
    uint32_t sampling = 0;
    uint16_t textureHandle = 0xFFFF;
};
struct ProgramRecord {
    GLuint program = 0;
    GLuint uniformBuffer = 0;
    uint16_t uniformSize = 0;
    uint8_t textureCount = 0, bufferCount = 0, blendMode = 0, vertexResources = 0;
};
struct StorageRecord {
    GLuint buffer = 0;
    uint32_t size = 0;
};
struct ComputeRecord {
    GLuint program = 0;
    uint8_t textureCount = 0, bufferCount = 0;
};

// Records addressed by 16-bit handles (index + 1), freed indices reused
// most recent first.
template <typename T> struct HandleTable {
    std::vector<T> records;
    std::vector<uint16_t> freeList;
    uint16_t add(const T& record) {
        if (!freeList.empty()) {
            const uint16_t index = freeList.back();
            freeList.pop_back();
            records[index] = record;
            return uint16_t(index + 1);
        }
        if (records.size() >= 0xFFFE) return 0xFFFF;
        records.push_back(record);
        return uint16_t(records.size());
    }
    T* find(uint16_t handle) {
        if (handle == 0 || handle == 0xFFFF || handle > records.size()) return nullptr;
        return &records[handle - 1];
    }
    void remove(uint16_t handle) {
        records[handle - 1] = T{};
        freeList.push_back(uint16_t(handle - 1));
    }
};

} // namespace gl

class RendererGL final : public RendererI, public RendererViewportI, public RendererObjectsI {
public:
    static constexpr int32_t kKindGLSL = 4;

    RendererGL() = default;
    ~RendererGL() override;
    RendererGL(const RendererGL&) = delete;
    RendererGL& operator=(const RendererGL&) = delete;

    // Opens EGL (xDisplay: the X Display*, or null headless), loads the
    // entry points and builds the pipeline; false leaves a renderer that
    // does nothing and answers its failure values.
    // only33: a 3.3 context even where 4.3 exists (tests of the fallback).
    // refuseCompute: storage buffers stay, compute programs are refused
    // (tests of what runs without them).
    bool createDevice(void* xDisplay = nullptr, bool only33 = false, bool refuseCompute = false);
    bool hasDevice() const { return ready_; }
    // Where linked programs are kept between runs (set before
    // `createDevice`; "" keeps none): a program whose file is there and
    // good is given to the driver as it was linked, without compiling.
    void setProgramCacheFolder(std::string folder) { programCache_.setFolder(std::move(folder)); }
    const gl::ProgramBinaryCache& programCache() const { return programCache_; }
    // A device may be created on one thread and used on another: the
    // creating thread lets its context go, and the thread that takes the
    // renderer over makes it current before any other call (false: it
    // cannot, and the renderer must not be used there).
    void releaseThread() { egl_.releaseCurrent(); }
    bool takeOverOnThisThread() { return ready_ && egl_.makeCurrent(nullptr); }
    // Has the driver build, on the calling thread, the blit an opaque
    // window's present runs (a software driver compiles it at its first
    // use, for the pixel layouts it meets): the same flipped blit into a
    // small pbuffer of the window's configuration, waited for. No window
    // is touched; bindings are restored and the context is left current
    // without a surface, as it was.
    void warmPresent();
    uint32_t windowVisualId(bool alpha) const { return egl_.windowVisualId(alpha); }
    int32_t glVersion() const { return egl_.majorVersion() * 10 + egl_.minorVersion(); }
    const gl::Functions& functions() const { return gl_; }

    // RendererI.
    void* createTexture(const TextureEntry& entry, const void* pixels) override;
    void deleteTexture(void* texture) override;
    bool updateTexture(const TextureEntry& entry, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t rowStride, const void* pixels) override;
    int32_t maxTextureSize() override;
    void renderFrame(DrawContext& context) override;
    void releaseFrameBuffers(DrawContext& context) override;
    void* createCachedGeometry(const MeshRequest&, uint32_t, MeshPiece*) override { return nullptr; }
    void releaseCachedGeometry(void*) override {}
    uint32_t supportedFeatures() override { return 7; }
    bool renderTargetsFlipY() override { return false; }
    bool supportsFormat(uint32_t format) override;
    int32_t rendererKind() override { return kKindGLSL; }

    // The frame of a viewport: its root layer into the bound framebuffer;
    // the off-screen capture of it into RGBA pixels, rows from the top.
    void renderViewport(BackendViewport* viewport);
    bool captureViewport(BackendViewport* viewport, ImageBuffer& out) override;

    // RendererViewportI (the back end's frame).
    void attachViewport(BackendViewport* viewport) override;
    void detachViewport(BackendViewport* viewport) override;
    void platformSetWindowSize(BackendViewport* viewport, uint64_t packedSize) override;
    void drawViewport(BackendViewport* viewport, uint64_t nativeHandle) override;
    void presentViewport(BackendViewport* viewport, uint64_t nativeHandle, bool sync) override;
    void endFrame() override;

    // Damage: a viewport frame draws only the rectangles whose drawing
    // changed since its last frame (on by default); off, every frame draws
    // the whole viewport. `wholeRedraw` makes the viewport's next frame
    // and present whole (its window lost its pixels).
    void setDamageRedraw(bool on) { damageRedraw_ = on; }
    bool damageRedraw() const { return damageRedraw_; }
    static void wholeRedraw(BackendViewport* viewport);
    // The rectangles the viewport's last frame drew (rows from the top).
    static const std::vector<DamageRect>* lastDamage(const BackendViewport* viewport);

    // RendererObjectsI.
    uint16_t createRenderTarget(const RenderTargetDesc& desc) override;
    bool destroyRenderTarget(uint16_t handle) override;
    bool resizeRenderTarget(uint16_t handle, uint32_t width, uint32_t height) override;
    uint16_t renderTargetTexture(uint16_t handle) override;
    RenderTargetSize renderTargetSize(uint16_t handle) override;
    void drawRenderTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float x, float y) override;
    void renderToTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float scale,
                        uint32_t clearColor, bool forceClear) override;
    uint16_t createShaderProgram(const ShaderProgramDesc& desc) override;
    bool destroyShaderProgram(uint16_t handle) override;
    void runShaderPass(const ShaderPassDesc& desc) override;
    uint16_t createUniformBuffer(uint32_t size) override;
    void updateUniformBuffer(uint16_t handle, const void* data, uint32_t size, uint32_t offset) override;
    bool destroyUniformBuffer(uint16_t handle) override;
    uint16_t createComputeShader(const ComputeShaderDesc& desc) override;
    void dispatchCompute(const ComputeDispatchDesc& desc) override;
    bool destroyComputeShader(uint16_t handle) override;
    // Reads a storage buffer back (tests and analysers); false for an
    // invalid handle or a range past the end.
    bool readStorageBuffer(uint16_t handle, uint32_t offset, void* out, uint32_t length);

    // Pixels of a render target, RGBA rows from the top.
    bool readRenderTarget(uint16_t handle, std::vector<uint8_t>& rgba) override;
    // Values of an accumulation (format 16A) target, rows from the top;
    // false for targets of other formats.
    bool readRenderTargetFloat(uint16_t handle, std::vector<float>& values);

    // Offscreen effect layers: points the process's texture cache at this
    // renderer's render targets and the configuration's offscreen-layer
    // entry at the cache (set before the draw context is created).
    void installLayerTargets(DrawContextConfig& config);
    static bool takeLayerTarget(void* user, uint32_t width, uint32_t height, uint32_t flags, uint64_t key,
                                uint16_t& cacheIndex, uint16_t& texture, bool& reused);

    // The scissor rectangle {left, top, width, height} of a batch scissor
    // at a scale, relative to an origin (a backdrop pass's layer corner).
    static void scissorRect(int32_t x, int32_t y, int32_t w, int32_t h, float scale, int32_t originX,
                            int32_t originY, int32_t out[4]);

    // Inspection for tests and benchmarks.
    static uint32_t samplerKey(uint32_t flags);
    // The four blend codes as one key; codes beyond 10 count as "one".
    static uint32_t blendKey(const uint32_t codes[4]);
    uint32_t pageCapacity(const DrawContext& context, uint32_t page) const;
    GLuint renderTargetFramebuffer(uint16_t handle);
    struct Counters {
        uint32_t draws = 0, programChanges = 0, blendChanges = 0, samplerChanges = 0, textureChanges = 0,
                 bufferBinds = 0, skippedDraws = 0;
        // Of the draws, the batches of opaque one-colour rectangles on whole
        // pixels, cleared instead of drawn.
        uint32_t clears = 0;
        // Batches under a clip that is a rectangle on whole pixels, drawn with
        // the scissor cut to it instead of the clipping programs.
        uint32_t scissoredClips = 0;
    };
    const Counters& counters() const { return counters_; }
    void resetCounters() { counters_ = Counters{}; }
    // Makes every vertex and index upload fail as a failed mapping would.
    void simulateMapFailures(bool fail) { failMaps_ = fail; }
    // The last blend factors bound, as GL enums (src rgb, dst rgb, src a, dst a).
    const GLenum* lastBlendFactors() const { return lastBlend_; }

private:
    // Pipeline (gl_pipeline.cpp).
    bool createPipeline();
    void destroyPipeline();
    // The program of a cell, compiled on its first use; 0 for a cell no
    // built-in program fills or one that failed to compile.
    GLuint cellProgram(int group, uint32_t kind);
    GLuint compileProgram(const char* vertex, const char* fragment, const char* what);
    GLuint compileStage(GLenum stage, const char* const* parts, int32_t count);
    void setDefaultState(int32_t width, int32_t height);
    void setOrthoProjection(float x, float y, float w, float h);
    void setViewportProjection(float w, float h);
    GLuint sampler(uint32_t key);
    void bindBlend(const uint32_t codes[4]);
    void writeConstants();
    bool ensureBlurPipeline();
    void resetBoundState();
    void debugLine(const char* format, ...);
    void reportGLError(const char* what);

    // Frame drawing (gl_frame.cpp).
    void uploadFrame(DrawContext& context);
    void drawBatches(DrawContext& context, uint32_t first, uint32_t end, uint8_t layer, float scale);
    void drawBatch(DrawContext& context, const GpuBatch& batch, float scale);
    // Clip shapes: the batch's clip masks go into the stencil plane of the
    // bound target, one level a shape (outermost first, each counted only
    // inside the ones before it), and the batch draws only where the plane
    // reaches the innermost level.
    struct StencilLevel {
        uint32_t first, count;
        bool operator==(const StencilLevel&) const = default;
    };
    void applyStencilClip(DrawContext& context, const GpuBatch& batch, float scale);
    void stencilLevels(const ViewportFrame& f, const GpuBatch& batch, std::vector<StencilLevel>& out) const;
    bool attachStencil();
    void endStencilClip();
    void releaseStencil();
    void drawLayers(DrawContext& context, float scale);
    // Clears and draws again the parts (in the layer's pixels) of layer
    // `index` in its target.
    void drawLayerParts(DrawContext& context, uint8_t index, GLuint framebuffer,
                        const std::vector<DamageRect>& parts, float scale);
    void drawLayerBlur(DrawContext& context, uint32_t layerIndex);
    void setScissor(int32_t x, int32_t y, int32_t w, int32_t h, float scale);
    // The frame's batches that are one opaque rectangle of one colour over
    // the white texel with its edges on whole pixels. One that covers the
    // whole target within its scissor (a window's or a layer's background)
    // is cleared instead of drawn: the same pixels, which a software
    // rasteriser fills many times faster. Found while the vertices are at
    // hand.
    void findSolidRects(DrawContext& context);
    bool clearSolidRect(const ViewportFrame& frame, const GpuBatch& batch);
    // A clip of square corners with its edges on whole pixels covers each
    // pixel centre wholly or not at all: where the blend leaves the target
    // as it is for a source made transparent, the scissor is cut to it and
    // the batch drawn without the clipping program (on a software
    // rasteriser a program compiled at its first use, and dearer per
    // pixel). False, nothing changed, for any other clip.
    bool cutScissorToClip(const RoundedClip& clip, const uint32_t blend[4], uint32_t kind);
    void bindPage(const gl::PageBuffers& page, bool dashed);
    void drawDamaged(DrawContext& context, const gl::ViewportRecord& record);
    void noteDamage(const std::vector<DamageRect>& drawn, bool whole);
    void beginDamageHandOver(DrawContext& context);
    void clearRect(uint32_t colour, const DamageRect& rect);
    static TextureState textureVersion(void* user, uint16_t handle);
    static void noteTexelWrite(gl::Texture& texture, int32_t x, int32_t y, int32_t width, int32_t height);
    void uploadLevels(uint32_t format, const uint8_t* texels, int32_t width, int32_t height);
    // Levels 1 and on of the bound texture as given (RGBA8, each right
    // after the one above).
    void uploadGivenLevels(const uint8_t* texels, int32_t width, int32_t height);
    // The damaged rectangles of a viewport's target read back, put in the
    // window's byte order and written to its staging target, whose
    // framebuffer is returned (the target's own when none can be made).
    GLuint stagePresent(gl::ViewportRecord& record, const std::vector<DamageRect>& rects);
    void releaseStage(gl::ViewportRecord& record);
    // Presenting (renderer_gl.cpp): the rectangles the back buffer lacks.
    std::vector<DamageRect> presentRects(gl::ViewportRecord& record);
    void renderList(uint16_t list, int32_t width, int32_t height, float scale);

    // Objects (gl_objects.cpp).
    void createProgramStates();
    void releaseObjects();
    // windowOrder: RGBA8 laid out as a window's back buffer is (blue,
    // green, red, alpha in memory), so that presenting it copies rows
    // where a conversion would need a drawing program compiled first.
    bool makeTargetTexture(uint16_t width, uint16_t height, uint32_t format, gl::Texture*& texture,
                           GLuint& framebuffer, bool windowOrder = false);
    void bindTexture(GLuint unit, GLuint name);
    void readTargetPixels(const gl::RenderTargetRecord& r, GLenum layout, GLenum type, void* out);
    // The GL name of a draw-context texture handle, 0 for none.
    static GLuint textureName(uint16_t handle);
    // Clears the bound framebuffer, scissor aside, to a colour (red low byte).
    void clearTarget(uint32_t colour);

    struct SavedState {
        GLint framebuffer = 0;
        GLint viewport[4] = {};
        GLint scissor[4] = {};
    };
    SavedState saveState();
    void restoreState(const SavedState& s);

    gl::EglDevice egl_;
    gl::Functions gl_;
    gl::ProgramBinaryCache programCache_;
    bool ready_ = false;
    bool compute_ = false;
    bool refuseCompute_ = false;
    bool bptc_ = false;
    // A software rasteriser: a blit from a target to the window runs a
    // drawing program (compiled on its first use, tens of milliseconds of
    // one core) to put red and blue in the window's order, so presents
    // copy through a target laid out as the window's back buffer instead.
    bool copyPresent_ = false;
    GLint maxTexture_ = 16384;
    GLint maxVertexStorage_ = 0, maxFragmentStorage_ = 0, maxComputeStorage_ = 0;

    // Built-in pipeline: 4 groups x 8 kinds.
    gl::PipelineCell cells_[4][8] = {};
    GLuint vertexBlock_ = 0, pixelBlock_ = 0;
    GLuint vertexArray_ = 0, emptyArray_ = 0;
    float vertexConstants_[32] = {}; // projection, paint matrix
    float pixelConstants_[68] = {};  // seventeen float4: paint, dash, clip, gradient stops
    bool vertexDirty_ = true, pixelDirty_ = true;
    GLuint samplers_[16] = {};
    // Bound-state cache.
    GLuint boundProgram_ = 0;
    uint32_t boundBlend_ = 0xFFFFFFFF;
    uint32_t boundSampler_ = 0xFFFFFFFF;
    GLuint boundTexture_ = 0;
    const gl::PageBuffers* boundPage_ = nullptr;
    bool boundDashed_ = false;
    GLuint boundIndex_ = 0;
    GLenum lastBlend_[4] = {};
    // One stencil plane, grown to the largest target it was attached to
    // (attachments of a framebuffer may be larger than its colour plane).
    GLuint stencilBuffer_ = 0;
    int32_t stencilWidth_ = 0, stencilHeight_ = 0;
    // The masks now in the stencil plane: target and levels (unknown until
    // the plane is cleared for the batches being drawn).
    GLuint stencilTarget_ = 0;
    bool stencilKnown_ = false;
    std::vector<StencilLevel> stencilLevels_, wantedLevels_;
    bool stencilOn_ = false, drawingStencil_ = false;

    // Blur.
    GLuint blurProgram_ = 0, blurBlock_ = 0, blurSampler_ = 0;
    bool blurUnavailable_ = false;
    int32_t scissorOriginX_ = 0, scissorOriginY_ = 0;
    bool backdropPass_ = false;
    // The last scissor setScissor gave GL {left, top, width, height}.
    int32_t scissor_[4] = {};
    // Per batch of the frame being drawn: the opaque rectangle of one
    // colour it is (in the vertices' pixels; none when x1 <= x0) and its
    // colour (red low byte).
    struct SolidRect {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint32_t colour = 0;
    };
    std::vector<SolidRect> solidRects_;

    // Frame buffers of the draw context's index buffers.
    std::vector<gl::IndexRecord> indexRecords_;
    const DrawContext* indexOwner_ = nullptr;

    gl::HandleTable<gl::RenderTargetRecord> targets_;
    gl::HandleTable<gl::ProgramRecord> programs_;
    gl::HandleTable<gl::StorageRecord> storage_;
    gl::HandleTable<gl::ComputeRecord> compute_shaders_;
    GLuint programSamplers_[2] = {};
    bool programStates_ = false;
    GLuint captureFramebuffer_ = 0;
    Counters counters_;
    bool failMaps_ = false;

    // The viewport frame being drawn with damage, and its hand-overs.
    bool damageRedraw_ = true;
    gl::ViewportRecord* damageTarget_ = nullptr;
    uint32_t damageClear_ = 0;
    uint32_t damageHandOvers_ = 0;
    bool damageWhole_ = false;
    // The damage of the frame being drawn was found, its layers' too.
    bool layerDamageFound_ = false;
    // The rectangle every scissor of the root's batches is cut to.
    const DamageRect* damageClip_ = nullptr;
};

} // namespace qv
