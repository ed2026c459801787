#include <gtest/gtest.h>

#include <cstring>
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

// A renderer that makes GPU meshes: CPU arrays standing in for buffers.
struct MeshMaker {
    struct Mesh {
        MeshRequest request;
        std::vector<MeshPoint> positions;
        std::vector<uint32_t> colors;
        std::vector<uint8_t> indices;
        uint32_t index(uint32_t k) const {
            uint32_t v = 0;
            std::memcpy(&v, indices.data() + k * request.indexSize, request.indexSize);
            return v;
        }
    };
    std::vector<Mesh*> made;
    std::vector<void*> deleted;
    static void* create(void* u, const MeshRequest& r, uint32_t, MeshPiece* out) {
        auto* m = new Mesh{r, std::vector<MeshPoint>(r.vertexCount), std::vector<uint32_t>(r.vertexCount),
                           std::vector<uint8_t>(size_t(r.indexCount) * r.indexSize)};
        *out = MeshPiece{m->positions.data(), m->colors.data(), m->indices.data()};
        static_cast<MeshMaker*>(u)->made.push_back(m);
        return m;
    }
    static void destroy(void* u, void* m) { static_cast<MeshMaker*>(u)->deleted.push_back(m); }
    ~MeshMaker() {
        for (Mesh* m : made) delete m;
    }
    void install(DrawContext& c) {
        RendererCallbacks cb = c.callbacks();
        cb.user = this;
        cb.createTexture = nullptr;
        cb.deleteTexture = nullptr;
        cb.updateTexture = nullptr;
        cb.queryLimits = nullptr;
        cb.detach = nullptr;
        cb.renderBatches = nullptr;
        cb.createMesh = &create;
        cb.deleteBuffer = &destroy;
        c.setRendererCallbacks(cb);
    }
};

// With a renderer that makes meshes, a cached list goes to one GPU mesh and
// its colour fills and strokes are drawn as index ranges of it; a list
// without paint fills keeps only those ranges, one with them keeps its CPU
// pieces for the paint fills.
TEST(CachedLists, ColourGeometryIsDrawnFromTheUploadedMesh) {
    for (const bool withPaint : {false, true}) {
        SCOPED_TRACE(withPaint ? "with a gradient fill" : "colour only");
        CacheFixture f;
        MeshMaker maker;
        maker.install(*f.context);
        f.panel.beginPath();
        f.panel.rect(0, 0, 10, 10);
        f.panel.fillColor(0xFF0000FF, 0);
        f.panel.beginPath();
        f.panel.rect(20, 0, 10, 10);
        f.panel.fillColor(0xFF00FF00, 0);
        if (withPaint) {
            const PaintHandle g = f.panel.linearGradient(0, 0, 10, 0, 0xFF000000, 0xFFFFFFFF);
            f.panel.beginPath();
            f.panel.rect(40, 0, 10, 10);
            f.panel.fillPaint(g, 0);
        }
        f.replay(0, 1);
        f.end();
        ASSERT_EQ(maker.made.size(), 1u) << "uploaded once, after the first build";
        const MeshMaker::Mesh& mesh = *maker.made[0];
        EXPECT_EQ(mesh.request.indexSize, 2u);
        EXPECT_EQ(mesh.request.vertexCount, withPaint ? 12u : 8u);
        // One colour per mesh, written to each of its vertices; indices
        // count from the mesh's own first vertex.
        EXPECT_EQ(mesh.colors[0], 0xFF0000FFu);
        EXPECT_EQ(mesh.colors[7], 0xFF00FF00u);
        EXPECT_GE(mesh.index(6), 4u);
        EXPECT_EQ(f.context->counter(kStatResident), uint32_t(f.cache()->gpuBytes));
        EXPECT_EQ(f.cache()->meshesDropped, !withPaint);
        EXPECT_EQ(f.cache()->meshes.empty(), !withPaint);

        ViewportFrame& vf = f.replay(5, 1);
        ASSERT_EQ(vf.batchCount, withPaint ? 2u : 1u);
        const GpuBatch& b = vf.batches[0];
        EXPECT_EQ(b.kind, uint32_t(kBatchRetainedMesh));
        RetainedMeshData d;
        std::memcpy(&d, b.kindData, sizeof d);
        EXPECT_EQ(d.mesh, maker.made[0]);
        EXPECT_EQ(d.firstIndex, 0u);
        EXPECT_EQ(d.indexCount, 12u) << "the two adjacent colour ranges make one batch";
        EXPECT_EQ(d.transform[4], 5.0f);
        if (withPaint) {
            EXPECT_EQ(vf.batches[1].kind, uint32_t(kBatchGradient));
        }
        f.end();
        EXPECT_EQ(f.context->counter(kStatRebuilds), 1u);

        f.panel.clear();
        EXPECT_EQ(maker.deleted, std::vector<void*>{maker.made[0]})
            << "the list's clearing gives the mesh up";
        EXPECT_EQ(f.context->counter(kStatResident), 0u);
    }
}

// At shutdown the renderer still deletes the meshes of lists that live on.
TEST(CachedLists, ReleasingTheTexturesDeletesTheCachedMeshes) {
    CacheFixture f;
    MeshMaker maker;
    maker.install(*f.context);
    f.panel.beginPath();
    f.panel.circle(20, 20, 10);
    f.panel.fillColor(0xFF0000FF, 0);
    f.replay(0, 1);
    f.end();
    ASSERT_EQ(maker.made.size(), 1u);
    f.context->releaseAllTextures();
    EXPECT_EQ(maker.deleted, std::vector<void*>{maker.made[0]});
    EXPECT_EQ(f.cache()->gpuMesh, nullptr);
}

// Upload on its own: 32-bit indices past 65536 vertices in all; a renderer
// that makes no mesh leaves the pieces as they were.
TEST(CachedLists, UploadPicksTheIndexSizeAndSurvivesARefusal) {
    GeometryCache cache;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::vector<MeshPoint> points(40000, MeshPoint{1, 2});
    const uint16_t tri[3] = {0, 1, 2};
    const uint32_t white = 0xFFFFFFFF;
    cache.beginItem(identity);
    cache.appendMesh(points.data(), uint32_t(points.size()), &white, 1, tri, 3);
    cache.appendMesh(points.data(), uint32_t(points.size()), &white, 1, tri, 3);
    RendererCallbacks none;
    EXPECT_FALSE(cache.upload(none));
    EXPECT_EQ(cache.gpuMesh, nullptr);
    MeshMaker maker;
    RendererCallbacks cb;
    cb.user = &maker;
    cb.createMesh = &MeshMaker::create;
    ASSERT_TRUE(cache.upload(cb));
    const MeshMaker::Mesh& mesh = *maker.made[0];
    EXPECT_EQ(mesh.request.indexSize, 4u);
    EXPECT_EQ(mesh.index(3), 40000u) << "the second mesh's indices start past the first's vertices";
    EXPECT_EQ(cache.meshes[1].firstIndex, 3u);
    EXPECT_EQ(cache.gpuBytes, int32_t(4 * 6 + 12 * 80000));
    EXPECT_EQ(cache.dropCpuMeshes(), size_t(2 * (40000 * 8 + 6)));
    ASSERT_EQ(cache.itemRanges.size(), 1u);
    EXPECT_EQ(cache.itemRanges[0].indexCount, 6u);
    EXPECT_EQ(cache.dropCpuMeshes(), 0u);
}

} // namespace
} // namespace qv
