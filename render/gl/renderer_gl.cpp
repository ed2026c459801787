// The GL renderer's device, viewports, capture and textures.
#include "render/gl/renderer_gl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/logger.h"
#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/image_buffer.h"
#include "render/layer_pool.h"
#include "render/reduced_levels.h"

namespace qv {

namespace {

bool hasGLExtension(const gl::Functions& gl, const char* name) {
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

struct UploadFormat {
    GLint internal;
    GLenum layout;
    uint32_t bytesPerPixel; // 0: block compressed
};

UploadFormat uploadFormat(uint32_t format) {
    switch (format) {
    case kTextureA8:
        return {GL_R8, GL_RED, 1};
    case kTexture16B:
        return {GL_RG8, GL_RG, 2};
    case kTextureBC7:
        return {GL_COMPRESSED_RGBA_BPTC_UNORM, GL_RGBA, 0};
    default:
        return {GL_RGBA8, GL_RGBA, 4};
    }
}

} // namespace

void RendererGL::clearTarget(uint32_t colour) {
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.ClearColor(float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                   float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    gl_.Enable(GL_SCISSOR_TEST);
}

GLuint RendererGL::textureName(uint16_t handle) {
    const DrawContext* context = DrawContext::current();
    const TextureEntry* e = context && handle != 0xFFFF ? context->textureEntry(handle) : nullptr;
    return e && e->gpuTexture ? static_cast<const gl::Texture*>(e->gpuTexture)->name : 0;
}

RendererGL::~RendererGL() {
    if (!ready_) return;
    egl_.makeCurrent(nullptr);
    destroyPipeline();
    releaseObjects();
    for (gl::IndexRecord& r : indexRecords_)
        if (r.buffer) gl_.DeleteBuffers(1, &r.buffer);
    if (captureFramebuffer_) gl_.DeleteFramebuffers(1, &captureFramebuffer_);
    egl_.close();
}

bool RendererGL::createDevice(void* xDisplay, bool only33, bool refuseCompute) {
    if (ready_) return true;
    refuseCompute_ = refuseCompute;
    if (!egl_.open(xDisplay, only33)) return false;
    if (!gl_.load(&gl::EglDevice::procAddress)) {
        egl_.close();
        return false;
    }
    GLint side = 0;
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    maxTexture_ = std::min<GLint>(16384, side > 0 ? side : 16384);
    compute_ = glVersion() >= 43 && gl_.DispatchCompute && gl_.MemoryBarrier;
    if (compute_) {
        gl_.GetIntegerv(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, &maxVertexStorage_);
        gl_.GetIntegerv(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS, &maxFragmentStorage_);
        gl_.GetIntegerv(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, &maxComputeStorage_);
    }
    bptc_ = glVersion() >= 42 || hasGLExtension(gl_, "GL_ARB_texture_compression_bptc");
    programCache_.open(gl_, glVersion() >= 41 || hasGLExtension(gl_, "GL_ARB_get_program_binary"));
    const auto* name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    copyPresent_ = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
    ready_ = true;
    if (!createPipeline()) {
        destroyPipeline();
        ready_ = false;
        egl_.close();
        return false;
    }
    return true;
}

bool RendererGL::supportsFormat(uint32_t format) {
    return format == kTextureBC7 ? ready_ && bptc_ : true;
}

int32_t RendererGL::maxTextureSize() {
    return maxTexture_;
}

namespace {

// The number of levels down to 1 x 1.
GLint levelCount(uint32_t width, uint32_t height) {
    GLint n = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++n;
    return n;
}

// BC7 blocks of a w x h texture (multiples of 4) decoded to RGBA rows
// through the image services' decoder, for a texture held decoded. Null
// without a decoder, for a bad size, when the memory cannot be had or the
// decoder fails; the decoder writes every byte, so nothing is cleared first.
std::unique_ptr<uint8_t[]> decodeBlocks(const void* blocks, int32_t w, int32_t h) {
    const ImageServices& s = imageServices();
    if (!s.decodeBc7Blocks || !blocks || w <= 0 || h <= 0 || (w & 3) || (h & 3)) return nullptr;
    std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4]);
    if (rgba && !s.decodeBc7Blocks(blocks, w, h, rgba.get())) rgba.reset();
    return rgba;
}

// The bytes of a texture's level 0 as handed over: whole blocks for BC7,
// packed rows otherwise.
size_t levelZeroBytes(const TextureEntry& entry) {
    if (entry.format == kTextureBC7)
        return size_t((entry.width + 3) / 4) * size_t((entry.height + 3) / 4) * 16;
    return size_t(entry.width) * size_t(entry.height) * textureBytesPerPixel(entry.format);
}

} // namespace

void* RendererGL::createTexture(const TextureEntry& entry, const void* pixels) {
    if (!ready_) return nullptr;
    if (entry.format == kTextureBC7 && !bptc_) return nullptr;
    // Reduced levels are built from texels: BC7 blocks are decoded first
    // (the GPU cannot make levels of a compressed texture), and the levels
    // are built here rather than by glGenerateMipmap, which on a software
    // rasteriser compiles drawing code for every format it reduces.
    const bool mipmapped = (entry.flags & kTextureMipmaps) && pixels;
    // What came with level 0: the reduced levels, and for blocks perhaps
    // their decoded texels before them; uploaded as they are.
    const bool levelsGiven = mipmapped && (entry.flags & kTextureLevelsFollow);
    const uint8_t* given =
        levelsGiven ? static_cast<const uint8_t*>(pixels) + levelZeroBytes(entry) : nullptr;
    std::unique_ptr<uint8_t[]> decoded;
    bool texelsHeld = false;
    if (mipmapped && entry.format == kTextureBC7) {
        if (given && (entry.flags & kTextureTexelsFollow)) {
            pixels = given;
            given += size_t(entry.width) * size_t(entry.height) * 4;
            texelsHeld = true;
        } else {
            decoded = decodeBlocks(pixels, entry.width, entry.height);
            if (decoded) pixels = decoded.get();
            texelsHeld = decoded != nullptr;
        }
    }
    const uint32_t held = texelsHeld ? uint32_t(kTextureRGBA8) : entry.format;
    const bool levels = mipmapped && held != kTextureBC7;
    if (held != kTextureRGBA8) given = nullptr;
    const UploadFormat f = uploadFormat(held);
    GLuint name = 0;
    gl_.GenTextures(1, &name);
    if (!name) {
        std::printf("Error %08lX after %s\n", static_cast<unsigned long>(gl_.GetError()), "glGenTextures");
        return nullptr;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, name);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                      levels ? levelCount(entry.width, entry.height) - 1 : 0);
    if (held == kTextureA8) {
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        gl_.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    if (f.bytesPerPixel == 0) {
        const GLsizei bytes = GLsizei((entry.width / 4) * 16) * GLsizei((entry.height + 3) / 4);
        if (pixels)
            gl_.CompressedTexImage2D(GL_TEXTURE_2D, 0, GLenum(f.internal), entry.width, entry.height, 0,
                                     bytes, pixels);
        else
            gl_.TexImage2D(GL_TEXTURE_2D, 0, f.internal, entry.width, entry.height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, nullptr);
    } else {
        gl_.TexImage2D(GL_TEXTURE_2D, 0, f.internal, entry.width, entry.height, 0, f.layout, GL_UNSIGNED_BYTE,
                       pixels);
        if (levels && given)
            uploadGivenLevels(given, entry.width, entry.height);
        else if (levels)
            uploadLevels(held, static_cast<const uint8_t*>(pixels), entry.width, entry.height);
    }
    const GLenum error = gl_.GetError();
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    boundTexture_ = 0;
    if (error != GL_NO_ERROR) {
        std::printf("Error %08lX after %s\n", static_cast<unsigned long>(error),
                    f.bytesPerPixel ? "glTexImage2D" : "glCompressedTexImage2D");
        gl_.DeleteTextures(1, &name);
        return nullptr;
    }
    sampler(samplerKey(entry.flags));
    auto* texture = new gl::Texture;
    texture->name = name;
    texture->format = held;
    texture->width = entry.width;
    texture->height = entry.height;
    texture->mipmapped = levels;
    return texture;
}

void RendererGL::uploadGivenLevels(const uint8_t* texels, int32_t width, int32_t height) {
    GLint level = 0;
    for (int32_t w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        gl_.TexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        texels += size_t(w) * size_t(h) * 4;
    }
}

// Levels 1 and on of the bound texture from its level 0 (rows of width
// texels): RGBA8 ones built on the CPU, others (or where the memory for
// them cannot be had) made by the GPU.
void RendererGL::uploadLevels(uint32_t format, const uint8_t* texels, int32_t width, int32_t height) {
    ReducedLevels reduced;
    if (format != kTextureRGBA8 || !reduced.build(texels, width, height)) {
        gl_.GenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    GLint level = 0;
    for (const ReducedLevel& l : reduced.levels())
        gl_.TexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       l.texels);
}

void RendererGL::deleteTexture(void* texture) {
    if (!texture) return;
    auto* t = static_cast<gl::Texture*>(texture);
    if (ready_) {
        if (boundTexture_ == t->name) boundTexture_ = 0;
        gl_.DeleteTextures(1, &t->name);
    }
    delete t;
}

// A whole texture (or one whose smaller levels follow) changes its
// version; a part goes into its touches, a texel wider all round.
void RendererGL::noteTexelWrite(gl::Texture& t, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (t.mipmapped || t.width == 0 || t.height == 0 ||
        (x <= 0 && y <= 0 && x + width >= t.width && y + height >= t.height)) {
        t.version = gl::newTextureVersion();
        return;
    }
    const float w = float(t.width), h = float(t.height);
    t.touches.push_back(
        {{float(x - 1) / w, float(y - 1) / h, float(x + width + 1) / w, float(y + height + 1) / h},
         newContentSerial()});
    if (t.touches.size() > 32) {
        t.forgotten = t.touches.front().serial;
        t.touches.erase(t.touches.begin());
    }
}

bool RendererGL::updateTexture(const TextureEntry& entry, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t rowStride, const void* pixels) {
    if (!ready_ || width <= 0 || height <= 0 || !entry.gpuTexture || !pixels) return false;
    auto* t = static_cast<gl::Texture*>(entry.gpuTexture);
    // Blocks for a texture held decoded are decoded the same way.
    std::unique_ptr<uint8_t[]> decoded;
    if (entry.format == kTextureBC7 && t->format != kTextureBC7) {
        std::vector<uint8_t> packed;
        const size_t rowBytes = size_t((width + 3) / 4) * 16, rows = size_t((height + 3) / 4);
        packed.resize(rowBytes * rows);
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(packed.data() + r * rowBytes,
                        static_cast<const uint8_t*>(pixels) + r * (rowStride ? rowStride : rowBytes),
                        rowBytes);
        decoded = decodeBlocks(packed.data(), width, height);
        if (!decoded) return false;
        pixels = decoded.get();
        rowStride = uint32_t(width) * 4;
    }
    noteTexelWrite(*t, x, y, width, height);
    const UploadFormat f = uploadFormat(t->format);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, t->name);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.bytesPerPixel == 0) {
        // Blocks of 4 x 4 texels, 16 bytes each, rows of blocks `rowStride` apart.
        const GLsizei rowBytes = GLsizei((width + 3) / 4) * 16;
        const GLsizei rows = (height + 3) / 4;
        std::vector<uint8_t> packed;
        const void* data = pixels;
        if (rowStride != 0 && rowStride != uint32_t(rowBytes)) {
            packed.resize(size_t(rowBytes) * rows);
            for (GLsizei r = 0; r < rows; ++r)
                std::memcpy(packed.data() + size_t(r) * rowBytes,
                            static_cast<const uint8_t*>(pixels) + size_t(r) * rowStride, size_t(rowBytes));
            data = packed.data();
        }
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl_.CompressedTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GLenum(f.internal),
                                    rowBytes * rows, data);
    } else {
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowStride / f.bytesPerPixel));
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.layout, GL_UNSIGNED_BYTE, pixels);
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // A whole new image brings its own levels; a part has the GPU
        // make them again from the texels it holds.
        const bool whole = x == 0 && y == 0 && width == t->width && height == t->height &&
                           (rowStride == 0 || rowStride == uint32_t(width) * f.bytesPerPixel);
        if (t->mipmapped) {
            if (whole)
                uploadLevels(t->format, static_cast<const uint8_t*>(pixels), width, height);
            else
                gl_.GenerateMipmap(GL_TEXTURE_2D);
        }
    }
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    boundTexture_ = 0;
    return true;
}

void RendererGL::attachViewport(BackendViewport* viewport) {
    if (!viewport || viewport->rendererRecord) return;
    auto* record = new gl::ViewportRecord;
    record->width = viewport->framebufferWidth;
    record->height = viewport->framebufferHeight;
    record->transparent = (viewport->flags & kViewportTransparency) != 0;
    viewport->rendererRecord = record;
    if (!ready_) return;
    if (!egl_.headless() && viewport->nativeHandle)
        record->surface =
            egl_.createWindowSurface(static_cast<unsigned long>(viewport->nativeHandle), record->transparent);
    gl::Texture* texture = nullptr;
    const uint16_t w = uint16_t(std::clamp(record->width, 1, maxTexture_));
    const uint16_t h = uint16_t(std::clamp(record->height, 1, maxTexture_));
    if (makeTargetTexture(w, h, kTextureRGBA8, texture, record->framebuffer)) {
        record->color = texture->name;
        delete texture;
    }
}

void RendererGL::detachViewport(BackendViewport* viewport) {
    if (!viewport || !viewport->rendererRecord) return;
    auto* record = static_cast<gl::ViewportRecord*>(viewport->rendererRecord);
    viewport->rendererRecord = nullptr;
    if (ready_) {
        egl_.destroyWindowSurface(record->surface);
        egl_.makeCurrent(nullptr);
        if (record->framebuffer) gl_.DeleteFramebuffers(1, &record->framebuffer);
        if (record->color) gl_.DeleteTextures(1, &record->color);
        releaseStage(*record);
    }
    delete record;
}

void RendererGL::platformSetWindowSize(BackendViewport* viewport, uint64_t packedSize) {
    if (!viewport || !viewport->rendererRecord) return;
    auto* record = static_cast<gl::ViewportRecord*>(viewport->rendererRecord);
    const int32_t width = int32_t(uint32_t(packedSize)), height = int32_t(uint32_t(packedSize >> 32));
    if (width == record->width && height == record->height) return;
    record->width = width;
    record->height = height;
    record->damage.invalidate();
    record->history.clear();
    record->presentWhole = true;
    if (!ready_ || !record->color) return;
    gl_.Flush();
    resetBoundState();
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, record->color);
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::clamp(width, 1, maxTexture_),
                   std::clamp(height, 1, maxTexture_), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLenum error = gl_.GetError();
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    if (error != GL_NO_ERROR) {
        debugLine("glTexImage2D FAILED hr=%08lX reason=%08lX size=%dx%d\n", static_cast<unsigned long>(error),
                  static_cast<unsigned long>(error), width, height);
        jx::reportError("Error: RendererGL:platformSetWindowSize failed creating buffers.");
    }
}

void RendererGL::renderViewport(BackendViewport* viewport) {
    if (!ready_ || !viewport) return;
    LayerPool* pool = LayerPool::current();
    DrawContext* context = DrawContext::current();
    const int32_t w = viewport->framebufferWidth, h = viewport->framebufferHeight;
    if (!pool || !context || !pool->isLive(viewport->layer) || w <= 0 || h <= 0) return;
    setViewportProjection(float(w), float(h));
    const SavedState saved = saveState();
    renderList(pool->slot(viewport->layer).listHandle, w, h, 1.0f);
    restoreState(saved);
}

void RendererGL::drawViewport(BackendViewport* viewport, uint64_t) {
    if (!ready_ || !viewport || !viewport->rendererRecord) return;
    auto* record = static_cast<gl::ViewportRecord*>(viewport->rendererRecord);
    if (!record->framebuffer) return;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, record->framebuffer);
    const DamageRect whole{0, 0, viewport->framebufferWidth, viewport->framebufferHeight};
    const bool clears = record->transparent || (viewport->clearColor >> 24);
    if (!damageRedraw_ || !clears) record->damage.invalidate();
    if (!clears) {
        // Without a clear each frame draws over the last: only a whole
        // frame does that the same way.
        renderViewport(viewport);
        record->drawn.assign(1, whole);
        record->changed = true;
        noteDamage(record->drawn, true);
        return;
    }
    damageTarget_ = record;
    damageClear_ = record->transparent ? 0 : viewport->clearColor;
    damageHandOvers_ = 0;
    damageWhole_ = false;
    record->drawn.clear();
    renderViewport(viewport);
    damageTarget_ = nullptr;
    if (damageHandOvers_ == 0) {
        // Nothing was drawn: the frame is its clear colour.
        clearTarget(damageClear_);
        record->damage.invalidate();
        record->drawn.assign(1, whole);
        damageWhole_ = true;
    }
    record->changed = !record->drawn.empty();
    noteDamage(record->drawn, damageWhole_);
}

void RendererGL::noteDamage(const std::vector<DamageRect>& drawn, bool whole) {
    if (DrawContext* context = DrawContext::current()) {
        int64_t pixels = 0;
        DamageRect bounds;
        for (const DamageRect& r : drawn) {
            pixels += r.area();
            bounds = bounds.united(r);
        }
        context->noteDamage(uint32_t(std::min<int64_t>(pixels, 0xFFFFFFFF)), uint32_t(drawn.size()), whole,
                            bounds.x, bounds.y, bounds.width, bounds.height);
    }
}

void RendererGL::wholeRedraw(BackendViewport* viewport) {
    if (!viewport || !viewport->rendererRecord) return;
    auto* record = static_cast<gl::ViewportRecord*>(viewport->rendererRecord);
    record->damage.invalidate();
    record->presentWhole = true;
}

const std::vector<DamageRect>* RendererGL::lastDamage(const BackendViewport* viewport) {
    if (!viewport || !viewport->rendererRecord) return nullptr;
    return &static_cast<const gl::ViewportRecord*>(viewport->rendererRecord)->drawn;
}

std::vector<DamageRect> RendererGL::presentRects(gl::ViewportRecord& record) {
    const DamageRect whole{0, 0, record.width, record.height};
    const int32_t age = egl_.bufferAge(record.surface);
    if (record.presentWhole || age <= 0 || size_t(age) > record.history.size() + 1) return {whole};
    // A back buffer `age` frames old lacks the changes of those frames.
    std::vector<DamageRect> rects;
    for (const DamageRect& r : record.drawn) rects.push_back(r.intersected(whole));
    for (int32_t i = 0; i + 1 < age; ++i)
        for (const DamageRect& r : record.history[size_t(i)]) rects.push_back(r.intersected(whole));
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const DamageRect& r) { return r.empty(); }),
                rects.end());
    if (rects.size() > 2 * FrameDamage::kMaxRects) {
        DamageRect bounds;
        for (const DamageRect& r : rects) bounds = bounds.united(r);
        rects.assign(1, bounds);
    }
    return rects;
}

void RendererGL::presentViewport(BackendViewport* viewport, uint64_t, bool sync) {
    if (!ready_ || !viewport || !viewport->rendererRecord) return;
    auto* record = static_cast<gl::ViewportRecord*>(viewport->rendererRecord);
    if (viewport->windowLostPixels) {
        viewport->windowLostPixels = 0;
        record->presentWhole = true;
    }
    if (!record->surface || !record->framebuffer || !egl_.makeCurrent(record->surface)) return;
    // The window already shows this frame.
    if (!record->presentWhole && !record->changed) return;
    const GLint h = record->height;
    const std::vector<DamageRect> rects = presentRects(*record);
    std::vector<gl::SurfaceRect> region;
    for (const DamageRect& r : rects) region.push_back({r.x, r.y, r.width, r.height});
    egl_.setDamageRegion(record->surface, region.data(), int32_t(region.size()), h);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER,
                        copyPresent_ ? stagePresent(*record, rects) : record->framebuffer);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A context first made current without a surface draws to GL_NONE in
    // the window's framebuffer until told otherwise.
    gl_.DrawBuffer(GL_BACK);
    gl_.Disable(GL_SCISSOR_TEST);
    // Memory row 0 is the top; the window's row 0 is the bottom.
    for (const DamageRect& r : rects)
        gl_.BlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, h - r.y, r.x + r.width,
                            h - r.y - r.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.Enable(GL_SCISSOR_TEST);
    // The swap shows what this frame changed, or everything after a loss.
    std::vector<gl::SurfaceRect> shown;
    if (!record->presentWhole)
        for (const DamageRect& r : record->drawn) shown.push_back({r.x, r.y, r.width, r.height});
    // A lost context is reported every frame and nothing is rebuilt.
    const int32_t error = egl_.swap(record->surface, sync ? 1 : 0, shown.data(), int32_t(shown.size()), h);
    if (gl::EglDevice::isContextLost(error))
        debugLine("Present device lost hr=%08lX reason=%08lX\n", static_cast<unsigned long>(error),
                  static_cast<unsigned long>(error));
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    record->presentWhole = false;
    record->history.push_front(record->drawn);
    while (record->history.size() > 4) record->history.pop_back();
}

void RendererGL::releaseStage(gl::ViewportRecord& record) {
    if (record.stageFramebuffer) gl_.DeleteFramebuffers(1, &record.stageFramebuffer);
    if (record.stageTexture) gl_.DeleteTextures(1, &record.stageTexture);
    record.stageFramebuffer = record.stageTexture = 0;
    record.stageWidth = record.stageHeight = 0;
}

GLuint RendererGL::stagePresent(gl::ViewportRecord& record, const std::vector<DamageRect>& rects) {
    const int32_t w = std::clamp(record.width, 1, maxTexture_), h = std::clamp(record.height, 1, maxTexture_);
    if (record.stageWidth != w || record.stageHeight != h) {
        releaseStage(record);
        gl::Texture* texture = nullptr;
        if (!makeTargetTexture(uint16_t(w), uint16_t(h), kTextureRGBA8, texture, record.stageFramebuffer,
                               true))
            return record.framebuffer;
        record.stageTexture = texture->name;
        delete texture;
        record.stageWidth = w;
        record.stageHeight = h;
    }
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, record.framebuffer);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, record.stageTexture);
    for (const DamageRect& r : rects) {
        const DamageRect inside = r.intersected({0, 0, w, h});
        if (inside.empty()) continue;
        const size_t texels = size_t(inside.width) * size_t(inside.height);
        record.stageTexels.resize(texels);
        uint32_t* rows = record.stageTexels.data();
        gl_.ReadPixels(inside.x, inside.y, inside.width, inside.height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
        // Red and blue change places: R, G, B, A in memory becomes B, G, R, A.
        for (size_t i = 0; i < texels; ++i) {
            const uint32_t v = rows[i];
            rows[i] = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
        }
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, inside.x, inside.y, inside.width, inside.height, GL_BGRA,
                          GL_UNSIGNED_BYTE, rows);
    }
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    boundTexture_ = 0;
    return record.stageFramebuffer;
}

void RendererGL::warmPresent() {
    if (!ready_ || egl_.headless()) return;
    // A side that is not a power of two, as a window's seldom is (a
    // software driver may build its blit apart for power-of-two sources);
    // the pbuffer has the opaque window's configuration, so its pixels are
    // laid out as the window's.
    constexpr uint16_t kSide = 3;
    gl::EglWindowSurface* surface = egl_.createOffscreenSurface(false, kSide, kSide);
    if (!surface) return;
    gl::Texture* source = nullptr;
    GLuint read = 0;
    GLint drawn = 0, readFrom = 0, scissor = 0;
    gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    gl_.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFrom);
    gl_.GetIntegerv(GL_SCISSOR_TEST, &scissor);
    if (egl_.makeCurrent(surface) && makeTargetTexture(kSide, kSide, kTextureRGBA8, source, read, true)) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, read);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl_.DrawBuffer(GL_BACK);
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.BlitFramebuffer(0, 0, kSide, kSide, 0, kSide, kSide, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_.Finish();
        if (scissor) gl_.Enable(GL_SCISSOR_TEST);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFrom));
        gl_.DeleteFramebuffers(1, &read);
        gl_.DeleteTextures(1, &source->name);
        delete source;
    }
    // Current again without a surface, as before.
    egl_.makeCurrent(nullptr);
    egl_.destroyWindowSurface(surface);
}

void RendererGL::endFrame() {
    if (DrawContext* context = DrawContext::current()) context->nextFrame();
}

bool RendererGL::captureViewport(BackendViewport* viewport, ImageBuffer& out) {
    if (!ready_ || !viewport) return false;
    const int32_t w = viewport->framebufferWidth, h = viewport->framebufferHeight;
    if (w <= 0 || h <= 0 || w > maxTexture_ || h > maxTexture_) return false;
    gl::Texture* texture = nullptr;
    GLuint framebuffer = 0;
    if (!makeTargetTexture(uint16_t(w), uint16_t(h), kTextureRGBA8, texture, framebuffer)) return false;
    const SavedState saved = saveState();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    clearTarget((viewport->clearColor >> 24) ? viewport->clearColor : 0xFF000000u);
    renderViewport(viewport);
    bool ok = out.resize(ImageBuffer::packSize(w, h), ImageBuffer::kFormatRGBA8);
    if (ok) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels());
    }
    restoreState(saved);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.framebuffer));
    gl_.DeleteFramebuffers(1, &framebuffer);
    gl_.DeleteTextures(1, &texture->name);
    delete texture;
    return ok;
}

} // namespace qv
