#pragma once
// A drawing layer over a test's draw context and GL renderer, so that the
// renderer access wrappers (textures, targets, programs) reach them.
#include "render/draw_context.h"
#include "render/drawing_layer.h"
#include "render/gl/renderer_gl.h"
#include "render/renderer_access.h"

namespace qv::test {

// Textures and render targets of the test's draw context and renderer;
// kind: the renderer kind the layer reports.
class GLDrawingLayer final : public DrawingLayerI {
public:
    bool create(const void*, RendererI*, SubmitJobFn, void*) override { return true; }
    void destroy() override {}
    uint32_t rendererCapabilities() override { return 0; }
    void clearOptionalCapabilities() override {}
    bool renderTargetsFlipY() override { return renderer->renderTargetsFlipY(); }
    void setFlipY(bool) override {}
    void recycleTessellators() override {}
    void releaseTextureCache() override {}
    void releaseAllTextures() override {}
    bool supportsFormat(uint32_t format) override { return format != kTextureFormatBC7; }
    int32_t rendererKind() override { return kind; }
    RendererObjectsI* rendererObjects() override { return renderer; }
    uint16_t createTexture(uint16_t w, uint16_t h, uint32_t flags, uint32_t format,
                           const void* pixels) override {
        return context->createTexture(w, h, flags, format, pixels);
    }
    void releaseTexture(uint16_t handle) override { context->releaseTexture(handle); }
    bool getTextureSize(uint16_t handle, uint16_t& w, uint16_t& h) override {
        return context->getTextureSize(handle, w, h);
    }
    bool updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t w, int32_t h,
                       const void* pixels) override {
        return context->updateTexture(handle, x, y, w, h, pixels);
    }
    // Makes the layer the thread's and the bound renderer's, and back.
    void install(DrawContext* c, RendererGL* r, int32_t k = 4) {
        context = c;
        renderer = r;
        kind = k;
        setThreadDrawingLayer(this);
        bindRendererLayer(this);
    }
    void uninstall() {
        setThreadDrawingLayer(nullptr);
        bindRendererLayer(nullptr);
    }

    DrawContext* context = nullptr;
    RendererGL* renderer = nullptr;
    int32_t kind = 4;
};

} // namespace qv::test
