#pragma once
// A drawing layer for the display widgets' tests: textures live in a draw
// context (the recording list's), and every create, update and release is
// logged with its size or region and the first pixel handed over.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/draw_context.h"
#include "render/drawing_layer.h"
#include "render/renderer_access.h"

namespace qv::test {

class TextureLayer : public DrawingLayerI {
public:
    struct Call {
        char kind; // 'c' create, 'u' update, 'r' release
        uint16_t handle;
        int32_t x, y, width, height;
        uint32_t format;
        uint32_t firstPixel;
    };
    explicit TextureLayer(DrawContext* context) : context_(context) { setThreadDrawingLayer(this); }
    ~TextureLayer() override { setThreadDrawingLayer(nullptr); }

    bool create(const void*, RendererI*, SubmitJobFn, void*) override { return true; }
    void destroy() override {}
    uint32_t rendererCapabilities() override { return 0; }
    void clearOptionalCapabilities() override {}
    bool renderTargetsFlipY() override { return false; }
    void setFlipY(bool) override {}
    void recycleTessellators() override {}
    void releaseTextureCache() override {}
    void releaseAllTextures() override {}
    bool supportsFormat(uint32_t) override { return true; }
    int32_t rendererKind() override { return 0; }
    uint16_t createTexture(uint16_t w, uint16_t h, uint32_t flags, uint32_t format,
                           const void* pixels) override {
        const uint16_t handle = context_->createTexture(w, h, flags, format, pixels);
        calls.push_back({'c', handle, 0, 0, w, h, format, first(pixels)});
        return handle;
    }
    void releaseTexture(uint16_t handle) override {
        calls.push_back({'r', handle, 0, 0, 0, 0, 0, 0});
        context_->releaseTexture(handle);
    }
    bool getTextureSize(uint16_t handle, uint16_t& w, uint16_t& h) override {
        return context_->getTextureSize(handle, w, h);
    }
    bool updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t w, int32_t h,
                       const void* pixels) override {
        calls.push_back({'u', handle, x, y, w, h, 0, first(pixels)});
        return context_->updateTexture(handle, x, y, w, h, pixels);
    }
    size_t count(char kind) const {
        size_t n = 0;
        for (const Call& c : calls) n += c.kind == kind;
        return n;
    }

    std::vector<Call> calls;

private:
    static uint32_t first(const void* pixels) {
        uint32_t v = 0;
        if (pixels) std::memcpy(&v, pixels, 4);
        return v;
    }
    DrawContext* context_;
};

} // namespace qv::test
