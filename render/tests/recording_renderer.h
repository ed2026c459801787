#pragma once
// A renderer for tests that keeps every call the draw context makes.
#include <cstdint>
#include <string>
#include <vector>

#include "render/draw_context.h"
#include "render/renderer.h"

namespace qv::test {

class RecordingRenderer final : public RendererI {
public:
    struct Update {
        int32_t x, y, w, h;
        uint32_t stride;
        const void* pixels;
        uint16_t textureWidth;
    };

    void* createTexture(const TextureEntry& e, const void*) override {
        calls.push_back("create " + std::to_string(e.width) + "x" + std::to_string(e.height));
        return reinterpret_cast<void*>(uintptr_t(++nextTexture));
    }
    void deleteTexture(void* t) override {
        calls.push_back("delete");
        deleted.push_back(t);
    }
    bool updateTexture(const TextureEntry& e, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t stride,
                       const void* pixels) override {
        calls.push_back("update");
        updates.push_back({x, y, w, h, stride, pixels, e.width});
        return true;
    }
    int32_t maxTextureSize() override { return maxSide; }
    void renderFrame(DrawContext&) override { calls.push_back("render"); }
    void releaseFrameBuffers(DrawContext&) override { calls.push_back("detach"); }
    void* createCachedGeometry(const MeshRequest&, uint32_t, MeshPiece*) override { return nullptr; }
    void releaseCachedGeometry(void* mesh) override { deletedMeshes.push_back(mesh); }

    int32_t maxSide = 4096;
    uintptr_t nextTexture = 0x1000;
    std::vector<std::string> calls;
    std::vector<void*> deleted;
    std::vector<void*> deletedMeshes;
    std::vector<Update> updates;
};

// A draw context of the given configuration, current on this thread for
// the fixture's lifetime.
struct ContextFixture {
    explicit ContextFixture(const DrawContextConfig* config = nullptr, bool withRenderer = true) {
        context = DrawContext::create(nullptr, config);
        if (withRenderer) context->setRendererCallbacks(makeRendererCallbacks(&renderer, nullptr, nullptr));
        DrawContext::setCurrent(context);
    }
    ~ContextFixture() {
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    RecordingRenderer renderer;
    DrawContext* context = nullptr;
};

} // namespace qv::test
