#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

// Offscreen targets handed out by a table of textures; keys in `held`
// answer as reused.
struct Targets {
    DrawContext* context = nullptr;
    std::vector<uint16_t> textures;
    std::vector<uint64_t> held;
    uint32_t calls = 0;
    static bool take(void* user, uint32_t w, uint32_t h, uint32_t, uint64_t key, uint16_t& index,
                     uint16_t& texture, bool& reused) {
        Targets& t = *static_cast<Targets*>(user);
        ++t.calls;
        // Targets come in power-of-two sizes, larger than the layer.
        uint16_t side = 64;
        while (side < w || side < h) side = uint16_t(side * 2);
        texture = t.context->createTexture(side, side, 0, kTextureRGBA8, nullptr);
        t.textures.push_back(texture);
        index = uint16_t(t.textures.size() - 1);
        reused = std::find(t.held.begin(), t.held.end(), key) != t.held.end();
        return true;
    }
};

EffectLayerParams layerParams(float x, float y, float w, float h, float opacity, uint64_t key = 1,
                              uint8_t offscreenOnly = 0) {
    EffectLayerParams p{};
    const float f[10] = {x, y, w, h, 0, 0, 0, 0, opacity, 0};
    std::memcpy(p.parameters, f, sizeof f);
    std::memcpy(p.parameters + 40, &key, 8);
    p.flag0 = 0;
    p.flag1 = offscreenOnly;
    return p;
}

struct LayerFixture : test::ContextFixture {
    explicit LayerFixture(bool offscreen) : ContextFixture(&config()) {
        targets.context = context;
        if (!offscreen) context->clearOffscreenLayerTarget();
        list.listHandle = context->allocateList(0);
    }
    static const DrawContextConfig& config() {
        static DrawContextConfig c = [] {
            DrawContextConfig d = DrawContextConfig::processDefaults();
            d.offscreenLayerTarget = reinterpret_cast<void*>(&Targets::take);
            d.maxOffscreenLayers = 16;
            return d;
        }();
        return c;
    }
    // Replays the list; the frame stays open for inspection until the
    // fixture ends it.
    ViewportFrame& replay() {
        context->beginViewportFrame(400, 300, 1);
        context->replayList(list.listHandle);
        return context->frame();
    }
    MeshPoint position(const GpuBatch& b, uint32_t v) {
        const VertexPage& p = context->page(b.page);
        return {p.positions[2 * (b.firstVertex + v)], p.positions[2 * (b.firstVertex + v) + 1]};
    }
    MeshPoint uv(const GpuBatch& b, uint32_t v) {
        const VertexPage& p = context->page(b.page);
        return {p.texcoords[2 * (b.firstVertex + v)], p.texcoords[2 * (b.firstVertex + v) + 1]};
    }
    Targets targets;
    DrawList list;
};

TEST(EffectLayers, OffscreenLayerDrawsAtTheOriginAndCompositesOneQuad) {
    LayerFixture f(true);
    const_cast<DrawContextConfig&>(f.context->config()).offscreenLayerUser = &f.targets;
    f.list.beginEffectLayer(layerParams(10, 20, 100, 50, 0.5f));
    f.list.fillRect(10, 20, 5, 5, 0xFFFFFFFF);
    f.list.endEffectLayer();
    ViewportFrame& vf = f.replay();
    ASSERT_EQ(vf.offscreenLayers.size(), 1u);
    const OffscreenLayer& layer = vf.offscreenLayers[0];
    EXPECT_EQ(layer.x, 10);
    EXPECT_EQ(layer.y, 20);
    EXPECT_EQ(layer.width, 100);
    EXPECT_EQ(layer.height, 50);
    EXPECT_EQ(layer.firstBatch, 0u);
    EXPECT_EQ(layer.endBatch, 1u);
    ASSERT_EQ(vf.batchCount, 2u);
    // The content is drawn relative to the layer's corner.
    EXPECT_FLOAT_EQ(f.position(vf.batches[0], 0).x, 0);
    EXPECT_FLOAT_EQ(f.position(vf.batches[0], 0).y, 0);
    // The composite quad covers (10, 20)-(110, 70) of a 128 x 128 target.
    const GpuBatch& quad = vf.batches[1];
    EXPECT_EQ(quad.texture, f.targets.textures[0]);
    EXPECT_EQ(quad.vertexCount, 4u);
    EXPECT_FLOAT_EQ(f.position(quad, 0).x, 10);
    EXPECT_FLOAT_EQ(f.position(quad, 0).y, 20);
    EXPECT_FLOAT_EQ(f.position(quad, 2).x, 110);
    EXPECT_FLOAT_EQ(f.position(quad, 2).y, 70);
    EXPECT_FLOAT_EQ(f.uv(quad, 2).x, 100.0f / 128);
    EXPECT_FLOAT_EQ(f.uv(quad, 2).y, 50.0f / 128);
    EXPECT_EQ(f.context->page(quad.page).colors[quad.firstVertex], 0x80808080u) << "premultiplied opacity";
    EXPECT_EQ(quad.blend[0], 1u);
    // After the layer the state is the caller's again.
    EXPECT_EQ(vf.stateIndex, 0u);
    EXPECT_FLOAT_EQ(f.context->state().m[4], 0);
    f.context->endViewportFrame();
}

TEST(EffectLayers, ReusedTargetSkipsTheContent) {
    LayerFixture f(true);
    const_cast<DrawContextConfig&>(f.context->config()).offscreenLayerUser = &f.targets;
    f.targets.held.push_back(7);
    f.list.beginEffectLayer(layerParams(0, 0, 50, 50, 1, 7));
    f.list.fillRect(0, 0, 5, 5, 0xFFFFFFFF);
    f.list.endEffectLayer();
    f.list.fillRect(100, 100, 5, 5, 0xFF0000FF);
    ViewportFrame& vf = f.replay();
    // The composite quad, then the rectangle after the layer; nothing of
    // the layer's own commands.
    ASSERT_EQ(vf.batchCount, 2u);
    EXPECT_EQ(vf.batches[0].texture, f.targets.textures[0]);
    EXPECT_FLOAT_EQ(f.position(vf.batches[1], 0).x, 100);
    EXPECT_EQ(vf.batches[1].vertexCount, 4u);
    f.context->endViewportFrame();
}

TEST(EffectLayers, SeventeenthOffscreenLayerIsPlain) {
    LayerFixture f(true);
    const_cast<DrawContextConfig&>(f.context->config()).offscreenLayerUser = &f.targets;
    for (int i = 0; i < 17; ++i) {
        f.list.beginEffectLayer(layerParams(float(i) * 20, 0, 10, 10, 1, uint64_t(100 + i)));
        f.list.fillRect(float(i) * 20, 0, 10, 10, 0xFFFFFFFF);
        f.list.endEffectLayer();
    }
    ViewportFrame& vf = f.replay();
    EXPECT_EQ(vf.offscreenLayers.size(), 16u);
    EXPECT_EQ(f.targets.calls, 16u);
    // The plain one draws its rectangle in device coordinates.
    const GpuBatch& last = vf.batches[vf.batchCount - 1];
    EXPECT_FLOAT_EQ(f.position(last, last.vertexCount - 4).x, 320);
    f.context->endViewportFrame();
}

TEST(EffectLayers, NineNestedPlainLayersRestoreTheState) {
    LayerFixture f(false);
    for (int i = 0; i < 9; ++i) {
        f.list.beginEffectLayer(layerParams(0, 0, 100, 100, 0.5f));
        f.list.translate(1, 0);
    }
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    for (int i = 0; i < 9; ++i) f.list.endEffectLayer();
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    ViewportFrame& vf = f.replay();
    EXPECT_EQ(vf.layerDepth, 0u);
    EXPECT_EQ(vf.layersBeyond, 0u);
    EXPECT_EQ(vf.stateIndex, 0u);
    EXPECT_FLOAT_EQ(f.context->state().alpha, 1);
    ASSERT_EQ(vf.batchCount, 1u);
    const GpuBatch& b = vf.batches[0];
    EXPECT_FLOAT_EQ(f.position(b, 0).x, 9) << "inside: nine translations";
    EXPECT_FLOAT_EQ(f.position(b, 4).x, 0) << "after: none";
    // Inside, the opacity of all nine layers multiplies the colour.
    EXPECT_EQ(f.context->page(b.page).colors[b.firstVertex] >> 24, 0u);
    EXPECT_EQ(f.context->page(b.page).colors[b.firstVertex + 4] >> 24, 0xFFu);
    f.context->endViewportFrame();
}

TEST(EffectLayers, OffscreenOnlyLayerWithoutTargetIsSkipped) {
    LayerFixture f(false);
    f.list.linearGradient(0, 0, 1, 1, 0, 0);
    f.list.beginEffectLayer(layerParams(0, 0, 100, 100, 1, 1, 1));
    f.list.linearGradient(0, 0, 1, 1, 0, 0);
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    f.list.endEffectLayer();
    ViewportFrame& vf = f.replay();
    EXPECT_EQ(vf.batchCount, 0u);
    EXPECT_EQ(vf.paintCount, 2u) << "the skipped layer's paints still count";
    f.context->endViewportFrame();
}

} // namespace
} // namespace qv
