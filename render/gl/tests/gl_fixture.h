#pragma once
// A headless GL renderer with a draw context, a layer pool and one
// viewport whose root layer the test draws into. Without GL the tests are
// skipped with the reason, except in CI, where they must run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/gl/renderer_gl.h"
#include "render/image_buffer.h"
#include "render/layer_pool.h"
#include "render/texture_cache.h"

namespace qv::test {

inline bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

struct Rgba {
    int r, g, b, a;
};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!renderer.createDevice(nullptr, deviceOnly33, deviceRefusesCompute)) {
            if (runningInCI())
                FAIL() << "EGL surfaceless OpenGL 3.3 is not available, and CI must run the GL tests";
            GTEST_SKIP() << "no EGL surfaceless OpenGL 3.3 context (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
        }
        DrawContextConfig config = DrawContextConfig::processDefaults();
        renderer.installLayerTargets(config);
        context = DrawContext::create(nullptr, &config);
        ASSERT_NE(context, nullptr);
        context->setRendererCallbacks(makeRendererCallbacks(&renderer, nullptr, nullptr));
        DrawContext::setCurrent(context);
        pool = std::make_unique<LayerPool>(nullptr);
        pool->attachContext(context);
        LayerPool::setCurrent(pool.get());
        viewport.layer = pool->allocate(0);
        setSize(64, 48);
    }
    void TearDown() override {
        if (!context) return;
        getRenderGlobals().releaseAll();
        if (viewport.rendererRecord) renderer.detachViewport(&viewport);
        pool->releaseAll();
        LayerPool::setCurrent(nullptr);
        context->releaseAllTextures();
        DrawContext::setCurrent(nullptr);
        context->destroy();
        getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
    }

    void setSize(int32_t w, int32_t h) {
        viewport.framebufferWidth = viewport.width = w;
        viewport.framebufferHeight = viewport.height = h;
    }
    DrawList& list() { return pool->slot(viewport.layer); }
    // A 16 x 16 texture drawn at its own size at (4, 4) and at an eighth of
    // it at (30, 4), then captured.
    bool drawWholeAndAnEighth(uint16_t texture) {
        const float whole[4] = {4, 4, 16, 16}, small[4] = {30, 4, 2, 2}, src[4] = {0, 0, 16, 16};
        list().drawImageRect(whole, src, texture);
        list().drawImageRect(small, src, texture);
        return capture();
    }

    // Captures the viewport; pixels come back rows from the top.
    bool capture() {
        ImageBuffer image;
        if (!renderer.captureViewport(&viewport, image)) return false;
        width = image.width();
        height = image.height();
        const auto* p = static_cast<const uint8_t*>(image.pixels());
        pixels.assign(p, p + size_t(width) * height * 4);
        // The frame boundary: the draw context's and the texture cache's.
        context->nextFrame();
        getRenderGlobals().evictUnused();
        return true;
    }
    Rgba at(int x, int y) const {
        const uint8_t* p = pixels.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Set by a derived fixture's constructor: the renderer's test options.
    bool deviceOnly33 = false;
    bool deviceRefusesCompute = false;
    RendererGL renderer;
    DrawContext* context = nullptr;
    std::unique_ptr<LayerPool> pool;
    BackendViewport viewport;
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
};

inline ::testing::AssertionResult near(Rgba got, Rgba want, int tolerance = 2) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want (" << want.r
           << ", " << want.g << ", " << want.b << ", " << want.a << ") within " << tolerance;
}

// A pixel a test expects, and what it stands for.
struct PixelProbe {
    int x, y;
    Rgba colour;
    const char* what;
};

// Begins and applies a clip shape of the rectangle (of nothing for a width
// of 0): what follows until its end is drawn only inside it.
inline void clipToRect(DrawList& list, float x, float y, float w, float h) {
    list.beginClipShape(0);
    list.beginPath();
    if (w > 0) list.rect(x, y, w, h);
    list.fillColor(0xFFFFFFFF, 0);
    list.applyClipShape();
}

} // namespace qv::test
