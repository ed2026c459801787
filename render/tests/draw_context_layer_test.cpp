/*
 * Takes a DrawContextLayer through its whole life against a small fake renderer: creation,
 * forwarded calls, teardown, and the answers it gives once no context exists. Creation also
 * publishes the context as the current one, and destruction withdraws it. The last part repeats
 * creation without a renderer and then installs the layer for the process.
 */
#include "render/draw_context_layer.h"

#include <gtest/gtest.h>

#include "render/draw_context.h"

namespace qv {
namespace {

// Returns fixed, recognisable answers, so a matching value seen through the layer shows that the
// call was forwarded. The two counters record the releases.
class FeatureRenderer final : public RendererI {
public:
    // Any non-null value will do as a handle, since this class doesn't dereference it.
    void* createTexture(const TextureEntry&, const void*) override { return reinterpret_cast<void*>(1); }
    void deleteTexture(void*) override { ++deletes; }
    bool updateTexture(const TextureEntry&, int32_t, int32_t, int32_t, int32_t, uint32_t,
                       const void*) override {
        return true;
    }
    int32_t maxTextureSize() override { return 8192; }
    void renderFrame(DrawContext&) override {}
    void releaseFrameBuffers(DrawContext&) override { ++detaches; }
    void* createCachedGeometry(const MeshRequest&, uint32_t, MeshPiece*) override { return nullptr; }
    void releaseCachedGeometry(void*) override {}
    uint32_t supportedFeatures() override { return 3; }
    bool renderTargetsFlipY() override { return true; }
    bool supportsFormat(uint32_t format) override { return format == 4; }
    int32_t rendererKind() override { return 4; }
    int deletes = 0;
    int detaches = 0;
};

TEST(DrawContextLayer, CreatesPublishesAndTearsDownTheContext) {
    FeatureRenderer renderer;
    DrawContextLayer layer;
    DrawContextConfig config = DrawContextConfig::processDefaults();
    int marker = 0;
    // What matters is a non-null address, so that the clearing below has something to reset.
    config.offscreenLayerTarget = &marker;
    ASSERT_TRUE(layer.create(&config, &renderer, nullptr, nullptr));
    EXPECT_FALSE(layer.create(&config, &renderer, nullptr, nullptr)) << "one context at a time";
    // The refused second create leaves the first context in place and published.
    ASSERT_EQ(DrawContext::current(), layer.context());
    EXPECT_EQ(layer.context()->atlas().maxSide(), 8192);
    EXPECT_EQ(layer.rendererCapabilities(), 3u);
    EXPECT_TRUE(layer.supportsFormat(4));
    EXPECT_EQ(layer.rendererKind(), 4);
    layer.clearOptionalCapabilities();
    EXPECT_EQ(layer.context()->config().offscreenLayerTarget, nullptr);
    layer.setFlipY(layer.renderTargetsFlipY());
    EXPECT_EQ(layer.context()->config().layerTargetsFlipY, 1);
    // Recycling the tessellators advances the frame by exactly one.
    const uint32_t frame = layer.context()->frameCounter();
    layer.recycleTessellators();
    EXPECT_EQ(layer.context()->frameCounter(), frame + 1);

    const uint16_t t = layer.createTexture(16, 8, 0, kTextureRGBA8, nullptr);
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(layer.getTextureSize(t, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_TRUE(layer.updateTexture(t, 0, 0, 1, 1, &marker));
    layer.releaseTexture(t);
    EXPECT_EQ(renderer.deletes, 1);
    layer.releaseAllTextures();
    EXPECT_EQ(renderer.detaches, 1);
    // The texture t was already deleted on its own, so this adds one deletion to the earlier one.
    EXPECT_EQ(renderer.deletes, 2) << "the atlas page texture";
    layer.destroy();
    EXPECT_EQ(DrawContext::current(), nullptr);
    EXPECT_EQ(layer.context(), nullptr);
    // Calls after destroy() stay allowed and return refusal values: 0xFFFF for a handle, false,
    // and 0 for the kind.
    EXPECT_EQ(layer.createTexture(16, 8, 0, kTextureRGBA8, nullptr), 0xFFFF);
    EXPECT_FALSE(layer.getTextureSize(0, w, h));
    EXPECT_EQ(layer.rendererKind(), 0);

    // Without a renderer: a context with no capabilities.
    ASSERT_TRUE(layer.create(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(layer.rendererCapabilities(), 0u);
    EXPECT_FALSE(layer.supportsFormat(1));
    // A null configuration gives the layer 8192 handles, whereas a context fixture built without
    // one has 16.
    EXPECT_EQ(layer.context()->config().textureHandles, 8192) << "the process configuration";
    layer.destroy();

    installDrawContextLayer();
    EXPECT_NE(installedDrawingLayer(), nullptr);
    // The installed layer is process-wide state, so it is taken out again before other tests run.
    installDrawingLayer(nullptr);
}

} // namespace
} // namespace qv
