#include <gtest/gtest.h>

#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/geometry_cache.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

// A root list that places a cacheable panel list under a translation and
// scale chosen per frame.
struct CacheFixture : test::ContextFixture {
    CacheFixture() : ContextFixture(&config()) {
        root.listHandle = context->allocateList(0);
        panel.listHandle = context->allocateList(3);
    }
    static const DrawContextConfig& config() {
        static DrawContextConfig c = DrawContextConfig::processDefaults();
        return c;
    }
    GeometryCache* cache() {
        return static_cast<GeometryCache*>(context->listRecord(panel.listHandle)->geometryCache);
    }
    // Replays one frame; leaves it open for inspection.
    ViewportFrame& replay(float dx, float zoom) {
        root.clear();
        root.translate(dx, 0);
        root.scale(zoom, zoom);
        context->encodeLayerRef(root.listHandle, panel.listHandle);
        context->beginViewportFrame(800, 600, 1);
        context->replayList(root.listHandle);
        return context->frame();
    }
    void end() {
        context->endViewportFrame();
        context->nextFrame();
    }
    std::vector<MeshPoint> positions(const GpuBatch& b) {
        const VertexPage& p = context->page(b.page);
        std::vector<MeshPoint> out;
        for (uint32_t v = 0; v < b.vertexCount; ++v)
            out.push_back({p.positions[2 * (b.firstVertex + v)], p.positions[2 * (b.firstVertex + v) + 1]});
        return out;
    }
    DrawList root, panel;
};

TEST(CachedLists, RectangleOnlyListRecordsNoMeshes) {
    CacheFixture f;
    f.panel.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.replay(0, 1);
    f.end();
    ASSERT_NE(f.cache(), nullptr);
    EXPECT_TRUE(f.cache()->meshes.empty());
    EXPECT_EQ(f.cache()->commandOffsets.size(), 1u);
    const uint32_t rebuilds = f.context->counter(kStatRebuilds);
    ViewportFrame& vf = f.replay(0, 1);
    ASSERT_EQ(vf.batchCount, 1u);
    EXPECT_EQ(vf.batches[0].vertexCount, 4u) << "drawn from the cache";
    f.end();
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds);
}

TEST(CachedLists, ScaleToleranceDecidesReuseOrRebuild) {
    CacheFixture f;
    f.panel.beginPath();
    f.panel.circle(50, 50, 40);
    f.panel.fillColor(0xFF00FF00, 0);
    f.panel.drawImage(imageRefForTexture(f.context->createTexture(16, 16, 0, kTextureRGBA8, nullptr)), 0, 0,
                      16, 16, 0xFFFFFFFF, 0);
    ViewportFrame& first = f.replay(0, 1);
    ASSERT_EQ(first.batchCount, 2u);
    const std::vector<MeshPoint> built = f.positions(first.batches[0]);
    f.end();
    const uint32_t rebuilds = f.context->counter(kStatRebuilds);
    ASSERT_FALSE(f.cache()->meshes.empty());
    EXPECT_EQ(f.cache()->items.size(), 1u);

    // Moved by 30 pixels: the cached geometry, moved with it, and the image.
    ViewportFrame& moved = f.replay(30, 1);
    ASSERT_EQ(moved.batchCount, 2u) << "the texture image is drawn on cached frames";
    const std::vector<MeshPoint> shifted = f.positions(moved.batches[0]);
    ASSERT_EQ(shifted.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_NEAR(shifted[i].x, built[i].x + 30, 1e-3);
        EXPECT_NEAR(shifted[i].y, built[i].y, 1e-3);
    }
    f.end();
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds);

    // Zoom by 5%: within the tolerance, reused at the new scale.
    ViewportFrame& zoomed = f.replay(0, 1.05f);
    EXPECT_EQ(zoomed.batches[0].vertexCount, built.size());
    EXPECT_NEAR(f.positions(zoomed.batches[0])[0].x, built[0].x * 1.05f, 1e-3);
    f.end();
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds);

    // Zoom by 20%: rebuilt at the new scale.
    f.replay(0, 1.2f);
    f.end();
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds + 1);
    EXPECT_FLOAT_EQ(f.cache()->buildScale, 1.2f);
}

TEST(CachedLists, ClearingTheListDropsItsCache) {
    CacheFixture f;
    f.panel.beginPath();
    f.panel.rect(0, 0, 10, 10);
    f.panel.fillColor(0xFFFFFFFF, 0);
    f.replay(0, 1);
    f.end();
    ASSERT_NE(f.cache(), nullptr);
    EXPECT_GT(f.context->counter(kStatCachedBytes), 0u);
    f.panel.clear();
    EXPECT_EQ(f.cache(), nullptr);
    EXPECT_EQ(f.context->counter(kStatCachedBytes), 0u);
    // New content after the clear is drawn, not the old geometry.
    f.panel.fillRect(100, 100, 1, 1, 0xFFFFFFFF);
    ViewportFrame& vf = f.replay(0, 1);
    ASSERT_EQ(vf.batchCount, 1u);
    EXPECT_FLOAT_EQ(f.positions(vf.batches[0])[0].x, 100);
    f.end();
}

} // namespace
} // namespace qv
