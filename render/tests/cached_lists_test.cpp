/*
 * Replays a small root list that places a panel list and checks when the panel's geometry is
 * cached, reused, rebuilt, moved to a GPU mesh or given up. A fixture frame runs in two halves:
 * replay() opens it and leaves the batches readable, end() closes it and advances the frame, and a
 * later replay() can then draw from the cache built before. The rebuild counter tells the two ways
 * of drawing apart, since both yield the same batches. Other tests fill a GeometryCache by hand to
 * pin index sizes, byte counts and the handling of offset copies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/geometry_cache.h"
#include "render/tests/recording_renderer.h"
#include "vector/path_tessellator.h"

namespace qv {
namespace {

// A root list that places a cacheable panel list under a translation and
// scale chosen per frame.
struct CacheFixture : test::ContextFixture {
    // The base is constructed before root and panel, so the configuration has to come from a
    // static function and the context is ready when the handles are allocated here. The
    // configuration object is shared by each fixture in the process, so a change to it would carry
    // over into later tests.
    CacheFixture() : ContextFixture(&config()) {
        root.listHandle = context->allocateList(0);
        // The argument ends up in the record's listFlags; the panel passes 3 and gets a geometry
        // cache, while the root passes 0.
        panel.listHandle = context->allocateList(3);
    }
    static const DrawContextConfig& config() {
        static DrawContextConfig c = DrawContextConfig::processDefaults();
        return c;
    }
    // Looks the cache up afresh on each call, because clearing the panel drops it and this then
    // returns null. Don't keep the pointer across a clear.
    GeometryCache* cache() {
        return static_cast<GeometryCache*>(context->listRecord(panel.listHandle)->geometryCache);
    }
    // Replays one frame; leaves it open for inspection.
    ViewportFrame& replay(float dx, float zoom) {
        // Without the clear, the commands of earlier frames would stay in the root and the panel
        // would be placed several times.
        root.clear();
        root.translate(dx, 0);
        root.scale(zoom, zoom);
        context->encodeLayerRef(root.listHandle, panel.listHandle);
        // The frame opened here stays open on return, so each replay() needs a matching end()
        // before the next one.
        context->beginViewportFrame(800, 600, 1);
        context->replayList(root.listHandle);
        return context->frame();
    }
    // Batches and vertex pages are read before this call; what a test needs afterwards it copies
    // out first.
    void end() {
        context->endViewportFrame();
        context->nextFrame();
    }
    // Copies the batch's vertices out of its page. Coordinates are interleaved and firstVertex
    // counts vertices, not floats: with firstVertex 4, vertex 1 is read from floats 10 and 11.
    std::vector<MeshPoint> positions(const GpuBatch& b) {
        const VertexPage& p = context->page(b.page);
        std::vector<MeshPoint> out;
        for (uint32_t v = 0; v < b.vertexCount; ++v)
            out.push_back({p.positions[2 * (b.firstVertex + v)], p.positions[2 * (b.firstVertex + v) + 1]});
        return out;
    }
    DrawList root, panel;
};

// A cache without meshes is still a valid cache: the one rectangle leaves a command offset but no
// mesh, and the second frame draws its 4 corners without a rebuild.
TEST(CachedLists, RectangleOnlyListRecordsNoMeshes) {
    CacheFixture f;
    f.panel.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.replay(0, 1);
    f.end();
    ASSERT_NE(f.cache(), nullptr);
    EXPECT_TRUE(f.cache()->meshes.empty());
    EXPECT_EQ(f.cache()->commandOffsets.size(), 1u);
    // Sampled after the building frame, so the comparison at the end covers the second frame
    // alone.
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
    // Taken as a copy while the frame is open, because the later frames are compared with it point
    // by point.
    const std::vector<MeshPoint> built = f.positions(first.batches[0]);
    f.end();
    const uint32_t rebuilds = f.context->counter(kStatRebuilds);
    ASSERT_FALSE(f.cache()->meshes.empty());
    // Two drawing commands but one item: the fill and the image don't each get an entry.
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
    // The points are the ones built at scale 1, multiplied by the new zoom: a point at x = 40
    // would be drawn at 42. The equal vertex count above shows that the circle was not flattened
    // again.
    EXPECT_NEAR(f.positions(zoomed.batches[0])[0].x, built[0].x * 1.05f, 1e-3);
    f.end();
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds);

    // Zoom by 20%: rebuilt at the new scale.
    f.replay(0, 1.2f);
    f.end();
    // Together with the 5% case this places the limit somewhere between factors of 1.05 and 1.2;
    // the exact value isn't pinned here.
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
    // The panel is the one list here that has a cache, so its bytes are the whole counter and must
    // return to exactly 0 after the clear.
    EXPECT_GT(f.context->counter(kStatCachedBytes), 0u);
    f.panel.clear();
    // The cache goes with the clear itself; no frame has to pass in between.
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
    // The context writes through raw pointers into these vectors, so they get their final size in
    // create() and must not be resized afterwards.
    struct Mesh {
        MeshRequest request;
        std::vector<MeshPoint> positions;
        std::vector<uint32_t> colors;
        std::vector<uint8_t> indices;
        std::vector<MeshPoint> extras;
        // Reads index k at either width. Two-byte indices fill the low half of the zeroed value,
        // which gives the right number on a little-endian machine.
        uint32_t index(uint32_t k) const {
            uint32_t v = 0;
            std::memcpy(&v, indices.data() + k * request.indexSize, request.indexSize);
            return v;
        }
    };
    std::vector<Mesh*> made;
    std::vector<void*> deleted;
    static void* create(void* u, const MeshRequest& r, uint32_t, MeshPiece* out) {
        // Allocated on the heap so that the address stays the same while the made vector grows;
        // that address is also the mesh handle which the tests look for in the batches.
        auto* m = new Mesh{r, std::vector<MeshPoint>(r.vertexCount), std::vector<uint32_t>(r.vertexCount),
                           std::vector<uint8_t>(size_t(r.indexCount) * r.indexSize),
                           std::vector<MeshPoint>(r.extraCount)};
        *out = MeshPiece{m->positions.data(), m->colors.data(), m->indices.data(), m->extras.data()};
        static_cast<MeshMaker*>(u)->made.push_back(m);
        return m;
    }
    // Notes the request without freeing anything, so a test can still read a mesh after its
    // deletion. The destructor frees what was made, whether or not a deletion was asked for.
    static void destroy(void* u, void* m) { static_cast<MeshMaker*>(u)->deleted.push_back(m); }
    ~MeshMaker() {
        for (Mesh* m : made) delete m;
    }
    // Replaces the user pointer as well as the functions. A callback left over from the earlier
    // set would be called with a MeshMaker as its user, so the texture, limit, detach and batch
    // entries are set to null.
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
        // Four corners per rectangle: 2 x 4 = 8 for the colour fills, and 3 x 4 = 12 when the
        // gradient rectangle is uploaded too.
        EXPECT_EQ(mesh.request.vertexCount, withPaint ? 12u : 8u);
        // One colour per mesh, written to each of its vertices; indices
        // count from the mesh's own first vertex.
        EXPECT_EQ(mesh.colors[0], 0xFF0000FFu);
        // Vertex 7 is the last corner of the second rectangle, so the second colour reaches the
        // end of its mesh.
        EXPECT_EQ(mesh.colors[7], 0xFF00FF00u);
        // Each rectangle takes 6 indices, so index 6 is the first one of the second rectangle. It
        // has to point past the first rectangle's vertices 0 to 3.
        EXPECT_GE(mesh.index(6), 4u);
        EXPECT_EQ(f.context->counter(kStatResident), uint32_t(f.cache()->gpuBytes));
        EXPECT_EQ(f.cache()->meshesDropped, !withPaint);
        EXPECT_EQ(f.cache()->meshes.empty(), !withPaint);

        // Shifted by 5 so that the check of transform[4] can tell a transform applied at draw time
        // from one baked into the uploaded vertices.
        ViewportFrame& vf = f.replay(5, 1);
        ASSERT_EQ(vf.batchCount, withPaint ? 2u : 1u);
        const GpuBatch& b = vf.batches[0];
        EXPECT_EQ(b.kind, uint32_t(kBatchRetainedMesh));
        RetainedMeshData d;
        // The batch keeps its kind-specific data as raw bytes, so it is copied into a typed object
        // before being read.
        std::memcpy(&d, b.kindData, sizeof d);
        EXPECT_EQ(d.mesh, maker.made[0]);
        EXPECT_EQ(d.firstIndex, 0u);
        EXPECT_EQ(d.indexCount, 12u) << "the two adjacent colour ranges make one batch";
        EXPECT_EQ(d.transform[4], 5.0f);
        if (withPaint) {
            EXPECT_EQ(vf.batches[1].kind, uint32_t(kBatchGradient));
        }
        f.end();
        // The counter starts with this loop pass's own context, so 1 means that the first frame
        // built the cache and the second reused it.
        EXPECT_EQ(f.context->counter(kStatRebuilds), 1u);

        // maker is declared after f and so destroyed before it. Clearing the panel here makes the
        // context give the mesh back while the user pointer in its callbacks is still alive.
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
    // The cache record itself survives and just loses its GPU mesh, which is why it can still be
    // read here.
    EXPECT_EQ(f.cache()->gpuMesh, nullptr);
}

// Upload on its own: 32-bit indices past 65536 vertices in all; a renderer
// that makes no mesh leaves the pieces as they were.
TEST(CachedLists, UploadPicksTheIndexSizeAndSurvivesARefusal) {
    GeometryCache cache;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    // Each mesh of 40000 points fits 16-bit indices by itself, but the two together have 80000
    // vertices, which forces the 32-bit size.
    std::vector<MeshPoint> points(40000, MeshPoint{1, 2});
    const uint16_t tri[3] = {0, 1, 2};
    const uint32_t white = 0xFFFFFFFF;
    // Appended meshes join the item begun last, so both meshes below count towards item 0.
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
    // Index 3 is the second triangle's first: recorded as 0 within its own mesh, it becomes 0 +
    // 40000 in the joined one.
    EXPECT_EQ(mesh.index(3), 40000u) << "the second mesh's indices start past the first's vertices";
    EXPECT_EQ(cache.meshes[1].firstIndex, 3u);
    // Six indices of 4 bytes, and 12 bytes per vertex (8 for the position, 4 for the colour): 24 +
    // 960000 = 960024.
    EXPECT_EQ(cache.gpuBytes, int32_t(4 * 6 + 12 * 80000));
    // Each mesh frees its 40000 points of 8 bytes and three 2-byte indices, so 2 x 320006 =
    // 640012. The single colour adds nothing to the count.
    EXPECT_EQ(cache.dropCpuMeshes(), size_t(2 * (40000 * 8 + 6)));
    ASSERT_EQ(cache.itemSummaries.size(), 1u);
    // The summary keeps the item's total of 3 + 3 indices, so the range can still be drawn once
    // the meshes are gone.
    EXPECT_EQ(cache.itemSummaries[0].indexCount, 6u);
    EXPECT_EQ(cache.dropCpuMeshes(), 0u);
}

// The corners of every colour batch of the frame, in order.
std::vector<MeshPoint> colourCorners(CacheFixture& f) {
    std::vector<MeshPoint> out;
    ViewportFrame& vf = f.context->frame();
    for (uint32_t i = 0; i < vf.batchCount; ++i) {
        if (vf.batches[i].kind != kBatchColorTexture) continue;
        for (const MeshPoint& p : f.positions(vf.batches[i])) out.push_back(p);
    }
    return out;
}

// A colour fill with k offsets draws k copies of its mesh, each moved by its
// offset through the linear part of the transform; while a list records,
// the mesh is kept once with the offsets, and drawing it from the cache
// gives the same k copies.
TEST(ShiftedCopies, AFillWithOffsetsDrawsAndRecordsOneCopyPerOffset) {
    CacheFixture f;
    const MeshPoint offsets[3] = {{0, 0}, {10, 4}, {-2, 1}};
    const float m[6] = {2, 1, 0.5f, 3, 5, 7};
    std::vector<MeshPoint> drawn, fromCache;
    GeometryCache cache;
    {
        ViewportFrame& vf = f.replay(0, 1);
        // Written straight into the replay state after the root's commands have run, so the fill
        // below sees exactly this matrix: x' = 2x + 0.5y + 5 and y' = x + 3y + 7.
        std::memcpy(f.context->state().m, m, sizeof m);
        // Recording is switched on by hand, so that one fillPath() call both draws into the frame
        // and fills the local cache.
        vf.recording = &cache;
        vf.recordingNesting = vf.nesting;
        f.context->tessellator()->setScale(1, 0.25f, 1);
        f.context->tessellator()->getPath()->rect(0, 0, 1, 1);
        const uint32_t before = vf.batchCount;
        f.context->fillPath(FillStyle{0, 0, 0xFF0000FF, nullptr, 0, offsets, 3}, 0, true);
        // Switched off before the frame ends, so nothing later in the frame is recorded into the
        // local cache.
        vf.recording = nullptr;
        ASSERT_GT(vf.batchCount, before);
        drawn = colourCorners(f);
        f.end();
    }
    ASSERT_EQ(drawn.size(), 12u) << "three copies of the four corners";
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The offset goes through the linear part alone; the translation (5, 7) is already in the
        // corner. For k = 1, (10, 4) gives dx = 20 + 2 = 22 and dy = 10 + 12 = 22, so corner (1,
        // 1) moves from (7.5, 11) to (29.5, 33).
        const float dx = offsets[k].x * m[0] + offsets[k].y * m[2];
        const float dy = offsets[k].x * m[1] + offsets[k].y * m[3];
        // Corner (1, 1) of copy k.
        EXPECT_FLOAT_EQ(drawn[4 * k + 2].x, m[0] + m[2] + m[4] + dx);
        EXPECT_FLOAT_EQ(drawn[4 * k + 2].y, m[1] + m[3] + m[5] + dy);
    }
    ASSERT_EQ(cache.meshes.size(), 1u) << "the mesh is recorded once";
    EXPECT_EQ(cache.meshes[0].extrasOffset, 0u);
    EXPECT_EQ(cache.meshes[0].extrasCount, 3u);
    ASSERT_EQ(cache.extraCount, 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(cache.extras[k].x, offsets[k].x);
        EXPECT_EQ(cache.extras[k].y, offsets[k].y);
    }
    {
        f.replay(0, 1);
        // The same matrix as when recording, because the comparison below is between final
        // positions.
        std::memcpy(f.context->state().m, m, sizeof m);
        uint8_t payload[16] = {};
        const uint32_t colour = 0xFF0000FF;
        // The command's colour sits at byte 4 of the payload; the bytes around it stay zero.
        std::memcpy(payload + 4, &colour, 4);
        f.context->drawCachedCommand(cache, 0, kOpFillColor, payload, 0, 0);
        fromCache = colourCorners(f);
        f.end();
    }
    ASSERT_EQ(fromCache.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(fromCache[i].x, drawn[i].x, 1e-4f) << i;
        EXPECT_NEAR(fromCache[i].y, drawn[i].y, 1e-4f) << i;
    }
}

// The extras grow to max(count + k, twice the capacity); every mesh of the
// last item takes the new run; the upload hands them to the GPU mesh, the
// summaries keep each item's run and the retained-mesh batch carries it.
TEST(ShiftedCopies, ExtrasGrowUploadAndSurviveTheDroppedMeshes) {
    GeometryCache cache;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    const MeshPoint tri[3] = {{0, 0}, {1, 0}, {0, 1}};
    const uint16_t idx[3] = {0, 1, 2};
    const uint32_t white = 0xFFFFFFFF;
    const MeshPoint a[2] = {{1, 2}, {3, 4}}, b[3] = {{5, 6}, {7, 8}, {9, 10}};
    cache.beginItem(identity);
    cache.appendMesh(tri, 3, &white, 1, idx, 3);
    cache.appendMesh(tri, 3, &white, 1, idx, 3);
    cache.appendExtras(a, 2);
    EXPECT_EQ(cache.extraCapacity, 2u);
    cache.appendExtras(a, 0);
    EXPECT_EQ(cache.extraCount, 2u) << "no offsets: nothing appended";
    cache.beginItem(identity);
    cache.appendMesh(tri, 3, &white, 1, idx, 3);
    cache.beginItem(identity);
    cache.appendMesh(tri, 3, &white, 1, idx, 3);
    cache.appendExtras(b, 3);
    EXPECT_EQ(cache.extraCount, 5u);
    EXPECT_EQ(cache.extraCapacity, 5u) << "max(2 + 3, 2 x 2)";
    // A second append to the same item doesn't extend its run: mesh 3 goes from {2, 3} to {5, 1}.
    // The three points of b stay in the array, so the total is 6.
    cache.appendExtras(a, 1);
    EXPECT_EQ(cache.extraCapacity, 10u) << "max(5 + 1, 2 x 5)";
    struct Want {
        uint32_t offset, count;
    } const want[4] = {{0, 2}, {0, 2}, {0, 0}, {5, 1}};
    for (uint32_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(cache.meshes[m].extrasOffset, want[m].offset);
        EXPECT_EQ(cache.meshes[m].extrasCount, want[m].count);
    }
    EXPECT_EQ(cache.extras[3].x, 7.0f);
    EXPECT_EQ(cache.extras[5].x, 1.0f);

    MeshMaker maker;
    RendererCallbacks cb;
    cb.user = &maker;
    cb.createMesh = &MeshMaker::create;
    ASSERT_TRUE(cache.upload(cb));
    const MeshMaker::Mesh& mesh = *maker.made[0];
    EXPECT_EQ(mesh.request.extraCount, 6u);
    ASSERT_EQ(mesh.extras.size(), 6u);
    EXPECT_EQ(mesh.extras[4].y, 10.0f);
    // Twelve 2-byte indices, six offsets of 8 bytes and twelve vertices of 12 bytes: 24 + 48 + 144
    // = 216.
    EXPECT_EQ(cache.gpuBytes, int32_t(2 * 12 + 8 * 6 + 12 * 12));
    cache.dropCpuMeshes();
    EXPECT_EQ(cache.extraCount, 0u);
    EXPECT_EQ(cache.extras, nullptr);
    ASSERT_EQ(cache.itemSummaries.size(), 3u);
    EXPECT_EQ(cache.itemSummaries[0].extrasCount, 2u);
    EXPECT_EQ(cache.itemSummaries[0].indexCount, 6u);
    EXPECT_EQ(cache.itemSummaries[1].extrasCount, 0u);
    EXPECT_EQ(cache.itemSummaries[2].extrasOffset, 5u);
    EXPECT_EQ(cache.itemSummaries[2].extrasCount, 1u);

    CacheFixture f;
    ViewportFrame& vf = f.replay(0, 1);
    const uint32_t before = vf.batchCount;
    // The CPU meshes are gone by now, so these draws rely on the GPU mesh and the item summaries.
    for (uint32_t item = 0; item < 3; ++item) f.context->drawMeshRanges(cache, item);
    ASSERT_EQ(vf.batchCount, before + 3) << "a range with copies is never merged";
    for (uint32_t item = 0; item < 3; ++item) {
        RetainedMeshData d;
        std::memcpy(&d, vf.batches[before + item].kindData, sizeof d);
        EXPECT_EQ(d.repeatBase, cache.itemSummaries[item].extrasOffset) << item;
        EXPECT_EQ(d.repeatCount, cache.itemSummaries[item].extrasCount) << item;
        // Item 0 holds two triangles and the others one each, so the ranges start at 0, 6 and 9.
        EXPECT_EQ(d.firstIndex, 3 * item + (item ? 3 : 0)) << item;
    }
    f.end();
}

} // namespace
} // namespace qv
