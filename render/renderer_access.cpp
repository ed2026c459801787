/*
 * Forwards texture and renderer-object calls through two separately bound layer pointers.
 * Creating, updating, measuring and releasing textures uses the calling thread's layer, while
 * format support, renderer queries and renderer objects use the bound renderer's layer. The
 * pointers are looked up anew on each call, so a new binding takes effect with the next one. A
 * missing layer gives a fallback answer instead of a failure the caller must handle first.
 */
#include "render/renderer_access.h"

#include <algorithm>
#include <cstddef>

namespace qv {

namespace {
// One per thread and null until set, so a thread that was not given a layer gets the fallback
// answers for textures.
thread_local DrawingLayerI* tDrawing = nullptr;
// One for the whole process, not owned here and read without a lock.
DrawingLayerI* gRendererLayer = nullptr;

DrawingLayerI* rendererLayer() {
    return gRendererLayer;
}
} // namespace

DrawingLayerI* threadDrawingLayer() {
    return tDrawing;
}
void setThreadDrawingLayer(DrawingLayerI* layer) {
    tDrawing = layer;
}
DrawingLayerI* boundRendererLayer() {
    return gRendererLayer;
}
void bindRendererLayer(DrawingLayerI* layer) {
    gRendererLayer = layer;
}

uint16_t createTexture(uint16_t width, uint16_t height, const void* pixels, uint32_t format, uint32_t flags) {
    // BC7 stores blocks of 4 x 4 texels, so a 10 x 8 texture is refused because 10 leaves 2 over.
    // Support is asked of the renderer's layer although the texture is made by the thread's layer,
    // so this format also needs a bound renderer; other formats go on unchecked.
    if (format == kTextureFormatBC7) {
        if (!pixels || width % 4 != 0 || height % 4 != 0) return kInvalidTexture;
        DrawingLayerI* r = rendererLayer();
        if (!r || !r->supportsFormat(format)) return kInvalidTexture;
    }
    DrawingLayerI* layer = threadDrawingLayer();
    if (!layer) return kInvalidTexture;
    return layer->createTexture(width, height, flags, format, pixels);
}

uint16_t createTextureOfSize(uint64_t size, const void* pixels, uint32_t format, uint32_t flags) {
    // 0x0000004000000080 unpacks to a width of 128 and a height of 64. The range is checked before
    // the narrowing, which would otherwise turn 65536 into 0.
    uint64_t w = size & 0xFFFFFFFFu, h = size >> 32;
    if (w > 0xFFFF || h > 0xFFFF) return kInvalidTexture; // beyond any texture the context can hold
    return createTexture(uint16_t(w), uint16_t(h), pixels, format, flags);
}

// Answers true in every case, so the result does not tell whether a texture was freed.
bool releaseTexture(uint16_t handle) {
    DrawingLayerI* layer = threadDrawingLayer();
    if (layer && handle != kInvalidTexture) layer->releaseTexture(handle);
    return true;
}

TextureSize textureSize(uint16_t handle) {
    TextureSize size;
    DrawingLayerI* layer = threadDrawingLayer();
    // A failed query returns a fresh (0, 0), so nothing the layer may have written into size gets
    // out.
    if (handle == kInvalidTexture || !layer || !layer->getTextureSize(handle, size.width, size.height))
        return {};
    return size;
}

bool updateTextureRegion(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                         const void* pixels) {
    DrawingLayerI* layer = threadDrawingLayer();
    if (!layer || handle == kInvalidTexture) return false;
    return layer->updateTexture(handle, x, y, width, height, pixels);
}

bool rendererSupportsFormat(uint32_t format) {
    DrawingLayerI* r = rendererLayer();
    return r && r->supportsFormat(format);
}

int32_t rendererKind() {
    DrawingLayerI* r = rendererLayer();
    return r ? r->rendererKind() : 0;
}

bool renderTargetsFlipY() {
    DrawingLayerI* r = rendererLayer();
    return r && r->renderTargetsFlipY();
}

namespace {
// Null both without a bound renderer and when its layer has no renderer objects; the callers below
// treat the two alike.
RendererObjectsI* objects() {
    DrawingLayerI* r = rendererLayer();
    return r ? r->rendererObjects() : nullptr;
}
} // namespace

uint16_t createRenderTarget(const RenderTargetDesc& desc) {
    RendererObjectsI* o = objects();
    return o ? o->createRenderTarget(desc) : kInvalidRendererHandle;
}
bool destroyRenderTarget(uint16_t handle) {
    RendererObjectsI* o = objects();
    return o && o->destroyRenderTarget(handle);
}
bool resizeRenderTarget(uint16_t handle, uint32_t width, uint32_t height) {
    RendererObjectsI* o = objects();
    return o && o->resizeRenderTarget(handle, width, height);
}
// The fallback is the invalid texture handle, which textureSize answers with (0, 0), so the result
// can be passed on without a check.
uint16_t renderTargetTexture(uint16_t handle) {
    RendererObjectsI* o = objects();
    return o ? o->renderTargetTexture(handle) : kInvalidTexture;
}
void drawRenderTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float x, float y) {
    RendererObjectsI* o = objects();
    if (!o) return;
    // One zero side replaces both: 200 x 0 becomes the target's full size, not 200 by the target's
    // height.
    if (size.width == 0 || size.height == 0) size = o->renderTargetSize(handle);
    o->drawRenderTarget(list, handle, size, x, y);
}
bool readRenderTarget(uint16_t handle, std::vector<uint8_t>& rgba) {
    rgba.clear();
    RendererObjectsI* o = objects();
    if (!o) return false;
    const RenderTargetSize size = o->renderTargetSize(handle);
    const size_t row = size_t(size.width) * 4;
    // The row swaps below index by the size asked beforehand, so the byte count must match it: a
    // 200 x 100 target has rows of 800 bytes, 80000 in all. A failed read or a mismatch leaves
    // rgba empty.
    if (!o->readRenderTarget(handle, rgba) || row == 0 || rgba.size() != row * size.height) {
        rgba.clear();
        return false;
    }
    // Swaps rows in place from the outside in. With 5 rows, 0 changes with 4 and 1 with 3, and row
    // 2 stays.
    if (renderTargetsFlipY())
        for (size_t top = 0, bottom = size.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rgba.begin() + std::ptrdiff_t(top * row),
                             rgba.begin() + std::ptrdiff_t((top + 1) * row),
                             rgba.begin() + std::ptrdiff_t(bottom * row));
    return true;
}
uint16_t createShaderProgram(const ShaderProgramDesc& desc) {
    RendererObjectsI* o = objects();
    return o ? o->createShaderProgram(desc) : kInvalidRendererHandle;
}
bool destroyShaderProgram(uint16_t handle) {
    RendererObjectsI* o = objects();
    return o && o->destroyShaderProgram(handle);
}
void runShaderPass(const ShaderPassDesc& desc) {
    if (RendererObjectsI* o = objects()) o->runShaderPass(desc);
}
uint16_t createUniformBuffer(uint32_t size) {
    RendererObjectsI* o = objects();
    return o ? o->createUniformBuffer(size) : kInvalidRendererHandle;
}
// Returns nothing, so a caller cannot tell that the data was dropped for want of a renderer.
void updateUniformBuffer(uint16_t handle, const void* data, uint32_t size, uint32_t offset) {
    if (RendererObjectsI* o = objects()) o->updateUniformBuffer(handle, data, size, offset);
}
bool destroyUniformBuffer(uint16_t handle) {
    RendererObjectsI* o = objects();
    return o && o->destroyUniformBuffer(handle);
}
uint16_t createComputeShader(const ComputeShaderDesc& desc) {
    RendererObjectsI* o = objects();
    return o ? o->createComputeShader(desc) : kInvalidRendererHandle;
}
void dispatchCompute(const ComputeDispatchDesc& desc) {
    if (RendererObjectsI* o = objects()) o->dispatchCompute(desc);
}
// As with the other destroy calls, false may mean that no renderer is bound or that the renderer
// released nothing.
bool destroyComputeShader(uint16_t handle) {
    RendererObjectsI* o = objects();
    return o && o->destroyComputeShader(handle);
}

} // namespace qv
