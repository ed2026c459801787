#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/knob_panel.h"
#include "render/tests/recording_renderer.h"
#include "vector/stroker.h"

namespace qv {
namespace {

// What the renderer received at each hand-over: the batch records and, per
// batch, its vertices (positions, texture coordinates, colours) and its
// batch-relative indices. The pages and the index buffer are given back
// afterwards, as a renderer does once it has drawn them.
struct Capture {
    struct Batch {
        GpuBatch record;
        std::vector<MeshPoint> positions;
        std::vector<MeshPoint> uvs;
        std::vector<uint32_t> colors;
        std::vector<uint16_t> indices;
    };
    std::vector<std::vector<Batch>> frames;
    std::vector<std::vector<ClipShapeRecord>> clipShapes; // of each hand-over

    static void render(void* user, DrawContext& c) {
        Capture& self = *static_cast<Capture*>(user);
        ViewportFrame& f = c.frame();
        std::vector<Batch> out;
        for (uint32_t i = 0; i < f.batchCount; ++i) {
            Batch b;
            b.record = f.batches[i];
            const VertexPage& p = c.page(b.record.page);
            for (uint32_t v = 0; v < b.record.vertexCount; ++v) {
                const uint32_t at = b.record.firstVertex + v;
                b.positions.push_back({p.positions[2 * at], p.positions[2 * at + 1]});
                b.uvs.push_back({p.texcoords[2 * at], p.texcoords[2 * at + 1]});
                b.colors.push_back(p.colors[at]);
            }
            const IndexBuffer& ib = c.currentIndices();
            b.indices.assign(ib.indices + b.record.firstIndex,
                             ib.indices + b.record.firstIndex + b.record.indexCount);
            out.push_back(std::move(b));
        }
        self.frames.push_back(std::move(out));
        self.clipShapes.emplace_back(f.clipShapes.begin(), f.clipShapes.begin() + f.clipShapeCount);
        for (uint32_t i = 0; i < f.pageCount; ++i) c.releasePageBlocks(i);
        c.releaseIndexBuffer(f.currentIndexBuffer);
    }
};

struct ReplayFixture : test::ContextFixture {
    explicit ReplayFixture(const DrawContextConfig* config = nullptr) : ContextFixture(config) {
        RendererCallbacks cb = makeRendererCallbacks(&renderer, nullptr, nullptr);
        cb.renderBatches = nullptr;
        context->setRendererCallbacks(cb);
        // Batches go to the capture; everything else to the recording renderer.
        RendererCallbacks withCapture = context->callbacks();
        withCapture.renderBatches = [](void* u, DrawContext& c) {
            Capture::render(static_cast<ReplayFixture*>(u)->captureTarget, c);
        };
        withCapture.user = this;
        withCapture.createTexture = [](void* u, const TextureEntry& e, const void* px) {
            return static_cast<ReplayFixture*>(u)->renderer.createTexture(e, px);
        };
        withCapture.deleteTexture = [](void* u, void* t) {
            static_cast<ReplayFixture*>(u)->renderer.deleteTexture(t);
        };
        withCapture.updateTexture = [](void* u, const TextureEntry& e, int32_t x, int32_t y, int32_t w,
                                       int32_t h, uint32_t stride, const void* px) {
            return static_cast<ReplayFixture*>(u)->renderer.updateTexture(e, x, y, w, h, stride, px);
        };
        withCapture.queryLimits = nullptr;
        withCapture.createMesh = nullptr;
        withCapture.deleteBuffer = nullptr;
        withCapture.detach = nullptr;
        context->setRendererCallbacks(withCapture);
        captureTarget = &capture;
        list.listHandle = context->allocateList(0);
    }
    // Replays the list as one viewport frame; the batches of that frame.
    std::vector<Capture::Batch> frame(uint16_t width = 400, uint16_t height = 300) {
        const size_t before = capture.frames.size();
        context->beginViewportFrame(width, height, 1.0f);
        context->replayList(list.listHandle);
        context->endViewportFrame();
        context->nextFrame();
        return capture.frames.size() > before ? capture.frames.back() : std::vector<Capture::Batch>{};
    }
    Capture capture;
    Capture* captureTarget = nullptr;
    DrawList list;
};

TEST(GpuBatches, IndexCapacityGrowsFrom32ThenByHalf) {
    ReplayFixture f;
    f.context->beginViewportFrame(100, 100, 1);
    EXPECT_EQ(f.context->reserveIndices(6), 0u);
    EXPECT_EQ(f.context->currentIndices().capacity, 32u);
    EXPECT_EQ(f.context->reserveIndices(40), 6u);
    EXPECT_EQ(f.context->currentIndices().capacity, 48u);
    EXPECT_EQ(f.context->currentIndices().used, 46u);
    f.context->endViewportFrame();
}

TEST(GpuBatches, VertexColoursTakeTheDrawingAlpha) {
    ReplayFixture f;
    f.context->beginViewportFrame(100, 100, 1);
    f.context->state().alpha = 0.5f;
    const uint32_t one = 0xFF102030;
    uint32_t out[3];
    f.context->writeVertexColors(out, &one, 1, 3);
    for (uint32_t c : out) EXPECT_EQ(c, 0x7F102030u);
    const uint32_t per[3] = {0xFF000001, 0x80000002, 0x00FFFFFF};
    f.context->writeVertexColors(out, per, 3, 3);
    EXPECT_EQ(out[0], 0x7F000001u);
    EXPECT_EQ(out[1], 0x40000002u);
    EXPECT_EQ(out[2], 0x00FFFFFFu);
    f.context->endViewportFrame();

    // Through the replay: a fill rectangle under multiplyAlpha(0.5).
    f.list.multiplyAlpha(0.5f);
    f.list.fillRect(0, 0, 10, 10, 0xFF102030);
    const auto batches = f.frame();
    ASSERT_EQ(batches.size(), 1u);
    for (uint32_t c : batches[0].colors) EXPECT_EQ(c, 0x7F102030u);
}

TEST(GpuBatches, EqualStateMergesAndStateChangesBreak) {
    ReplayFixture f;
    // Two rectangles in a row: one batch with the summed counts.
    f.list.fillRect(0, 0, 10, 10, 0xFF0000FF);
    f.list.fillRect(20, 0, 10, 10, 0xFF00FF00);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.vertexCount, 8u);
    EXPECT_EQ(b[0].record.indexCount, 12u);
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(b[0].indices, indices);
    EXPECT_FLOAT_EQ(b[0].positions[5].x, 30.0f);

    // Save, blend change, restore: three batches; the restored one has the
    // default blend again.
    f.list.clear();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.list.save();
    f.list.setBlendMode(5);
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.list.restore();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    b = f.frame();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NE(b[1].record.blend[0], b[0].record.blend[0]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b[2].record.blend[k], b[0].record.blend[k]);

    // Save and restore with nothing changed leave the batch whole.
    f.list.clear();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.list.save();
    f.list.translate(5, 5);
    f.list.restore();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    EXPECT_EQ(f.frame().size(), 1u);

    // A sampling change breaks.
    f.list.clear();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    f.list.setImageSampling(1);
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    b = f.frame();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].record.sampling, 1u);
}

// A run of rectangles is drawn without going round the dispatch for each;
// the same rectangles with state commands that change nothing between
// them (each then takes the dispatch) give the same batches, vertices and
// indices, whatever follows the run.
TEST(GpuBatches, RectangleRunsMatchRectanglesDispatchedOneByOne) {
    ReplayFixture f;
    int32_t x, y;
    const uint16_t region = f.context->atlas().allocateRegion(8, 8, 1, 1, kAtlasGrowNone, x, y);
    auto record = [&](bool apart) {
        DrawList& l = f.list;
        l.clear();
        l.translate(3, 4);
        l.rotate(0.3f);
        for (int k = 0; k < 11; ++k) {
            if (apart && k) {
                l.save();
                l.restore();
            }
            l.fillRect(8 + float(k) * 8, 92, 2, 6, 0xFFA0A0A0 + uint32_t(k));
        }
        l.drawImage(imageRefForRegion(region), -4, -4, 8, 8, 0xFFFFFFFF, 0); // an image after the run
        l.fillRect(0, 0, 5, 5, 0xFF102030);
        l.setBlendMode(5); // a run broken by a state change
        l.fillRect(1, 1, 5, 5, 0xFF102030);
        l.fillRect(2, 2, 5, 5, 0xFF102031);
        return f.frame();
    };
    const auto a = record(false), b = record(true);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 2u); // the image joins the rectangles; the blend mode breaks
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].record.kind, b[i].record.kind) << i;
        EXPECT_EQ(a[i].record.vertexCount, b[i].record.vertexCount) << i;
        EXPECT_EQ(a[i].indices, b[i].indices) << i;
        EXPECT_EQ(a[i].colors, b[i].colors) << i;
        ASSERT_EQ(a[i].positions.size(), b[i].positions.size()) << i;
        for (size_t v = 0; v < a[i].positions.size(); ++v) {
            EXPECT_EQ(a[i].positions[v].x, b[i].positions[v].x) << i << " " << v;
            EXPECT_EQ(a[i].positions[v].y, b[i].positions[v].y) << i << " " << v;
            EXPECT_EQ(a[i].uvs[v].x, b[i].uvs[v].x) << i << " " << v;
        }
    }
}

TEST(GpuBatches, FullPageStartsNewPageAndBatch) {
    DrawContextConfig config = DrawContextConfig::processDefaults();
    config.maxBatchVertices = 64;
    ReplayFixture f(&config);
    for (int i = 0; i < 17; ++i) f.list.fillRect(float(i), 0, 1, 1, 0xFFFFFFFF);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].record.page, 0u);
    EXPECT_EQ(b[0].record.vertexCount, 64u);
    EXPECT_EQ(b[1].record.page, 1u);
    EXPECT_EQ(b[1].record.firstVertex, 0u);
    EXPECT_EQ(b[1].record.vertexCount, 4u);
}

TEST(GpuBatches, FrameWithoutBatchesGivesBlocksBack) {
    ReplayFixture f;
    const ViewportFrame& vf = f.context->frame();
    f.context->beginViewportFrame(100, 100, 1);
    f.context->endViewportFrame();
    // Only the fresh page of the next frame holds blocks.
    EXPECT_EQ(vf.pool8.inUse, 2u);
    EXPECT_EQ(vf.pool4.inUse, 1u);
    for (int i = 0; i < 5; ++i) {
        f.context->beginViewportFrame(100, 100, 1);
        f.context->endViewportFrame();
    }
    EXPECT_EQ(vf.pool8.peak, 2u) << "blocks cycle instead of accumulating";
}

TEST(GpuBatches, DrawnFramesKeepThePoolsSteady) {
    // One page a frame, and two (the second started when the first fills).
    for (const int rects : {3, 17}) {
        DrawContextConfig config = DrawContextConfig::processDefaults();
        config.maxBatchVertices = 64;
        ReplayFixture f(&config);
        for (int i = 0; i < rects; ++i) f.list.fillRect(float(i), 0, 1, 1, 0xFFFFFFFF);
        const ViewportFrame& vf = f.context->frame();
        f.frame();
        const uint32_t peak = vf.pool8.peak;
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(f.frame().size(), rects > 16 ? 2u : 1u);
            EXPECT_EQ(vf.pool8.inUse, 2u) << rects << ": only the next frame's page holds blocks";
            EXPECT_EQ(vf.pool4.inUse, 1u) << rects;
        }
        EXPECT_EQ(vf.pool8.peak, peak) << rects << ": drawn frames reuse their blocks";
        EXPECT_EQ(vf.pool8.blocks.size(), 8u) << rects;
    }
}

// After a frame that needed many pages and a long index buffer, the surplus
// stays for 120 frame boundaries in a row (the big frame's own among them,
// since the frame before used far less), then goes back: the
// pools keep one and a half times the last frame's blocks plus two, the idle
// index buffer shrinks to half again its last use plus 32.
TEST(GpuBatches, PoolsShrinkAfter120FramesOfExcess) {
    DrawContextConfig config = DrawContextConfig::processDefaults();
    config.maxBatchVertices = 64;
    ReplayFixture f(&config);
    const ViewportFrame& vf = f.context->frame();
    auto blocks = [](const BlockPool& pool) {
        return std::count_if(pool.blocks.begin(), pool.blocks.end(), [](uintptr_t b) { return b != 0; });
    };
    for (int i = 0; i < 100; ++i) f.list.fillRect(float(i), 0, 1, 1, 0xFFFFFFFF);
    f.frame();
    const long big8 = blocks(vf.pool8), big4 = blocks(vf.pool4);
    ASSERT_GE(big8, 14);
    const uint32_t poolBytes = f.context->counter(kStatPoolBytes);
    const uint32_t indexBytes = f.context->counter(kStatIndexBytes);
    ASSERT_GE(vf.indexBuffers[0].capacity, 600u);
    f.list.clear();
    for (int i = 0; i < 118; ++i) f.frame();
    EXPECT_EQ(blocks(vf.pool8), big8) << "nothing is given back before 120 frames";
    EXPECT_EQ(f.context->counter(kStatPoolBytes), poolBytes);
    f.frame();
    EXPECT_EQ(blocks(vf.pool8), 5) << "2 in use: 2 + 1 + 2 kept";
    EXPECT_EQ(blocks(vf.pool4), 3) << "1 in use: 1 + 0 + 2 kept";
    EXPECT_EQ(vf.pool8.inUse, 2u);
    EXPECT_EQ(f.context->counter(kStatPoolBytes),
              poolBytes - uint32_t(big8 - 5) * 64 * 8 - uint32_t(big4 - 3) * 64 * 4);
    for (const IndexBuffer& ib : vf.indexBuffers) EXPECT_LE(ib.capacity, 32u);
    EXPECT_LT(f.context->counter(kStatIndexBytes), indexBytes);
    // The kept blocks serve a big frame again.
    for (int i = 0; i < 100; ++i) f.list.fillRect(float(i), 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(f.frame().size(), 7u);
}

// The knob panel with a faded value arc over the last row of knobs, so the
// drawing alpha reaches tessellated and cached meshes alike.
void recordPanel(DrawList& list, ImageRef cap) {
    bench::recordKnobPanel(list, cap, true, [&](int w) {
        if (w < 36) return;
        list.multiplyAlpha(0.5f);
        list.beginPath();
        list.arc(50, 50, 24, 2.4f, 2.4f + float(w) * 0.1f, 1);
        list.strokeColor(0xC030A0FF, 3, 0x10 | (1 << 2));
    });
}

void expectSameBatches(const std::vector<Capture::Batch>& a, const std::vector<Capture::Batch>& b,
                       const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        const GpuBatch &x = a[i].record, &y = b[i].record;
        EXPECT_EQ(x.kind, y.kind) << what << " batch " << i;
        EXPECT_EQ(x.texture, y.texture) << what << " batch " << i;
        EXPECT_EQ(0, std::memcmp(x.scissor, y.scissor, sizeof x.scissor)) << what << " batch " << i;
        ASSERT_EQ(a[i].positions.size(), b[i].positions.size()) << what << " batch " << i;
        for (size_t v = 0; v < a[i].positions.size(); ++v) {
            EXPECT_NEAR(a[i].positions[v].x, b[i].positions[v].x, 1e-3)
                << what << " batch " << i << " vertex " << v;
            EXPECT_NEAR(a[i].positions[v].y, b[i].positions[v].y, 1e-3)
                << what << " batch " << i << " vertex " << v;
        }
        EXPECT_EQ(a[i].colors, b[i].colors) << what << " batch " << i;
        EXPECT_EQ(a[i].indices, b[i].indices) << what << " batch " << i;
        for (size_t v = 0; v < a[i].uvs.size() && v < b[i].uvs.size(); ++v) {
            EXPECT_EQ(a[i].uvs[v].x, b[i].uvs[v].x) << what << " batch " << i << " vertex " << v;
            EXPECT_EQ(a[i].uvs[v].y, b[i].uvs[v].y) << what << " batch " << i << " vertex " << v;
        }
    }
}

TEST(Replay, PanelFramesRepeatAndCachedGeometryMatchesTessellated) {
    int32_t x, y;
    ReplayFixture plain;
    const uint16_t region = plain.context->atlas().allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y);
    recordPanel(plain.list, imageRefForRegion(region));
    const auto first = plain.frame(), second = plain.frame();
    ASSERT_GT(first.size(), 3u);
    expectSameBatches(first, second, "a frame after the first");
    size_t translucent = 0;
    for (const auto& b : second)
        for (uint32_t c : b.colors) translucent += (c >> 24) == 0x60 || (c >> 24) == 0x7F;
    EXPECT_GT(translucent, 0u) << "the faded knobs' colours take the drawing alpha";

    // The same panel as a cacheable list placed by a root list.
    ReplayFixture cached;
    ASSERT_EQ(cached.context->atlas().allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y), region);
    DrawList panel;
    panel.listHandle = cached.context->allocateList(3);
    recordPanel(panel, imageRefForRegion(region));
    cached.context->encodeLayerRef(cached.list.listHandle, panel.listHandle);
    cached.frame();
    const uint32_t rebuilds = cached.context->counter(kStatRebuilds);
    const auto reused = cached.frame();
    EXPECT_EQ(cached.context->counter(kStatRebuilds), rebuilds) << "the second frame draws from the cache";
    expectSameBatches(second, reused, "cached against tessellated");
}

TEST(Replay, NestingStopsAtTheLimit) {
    const DrawContextConfig config = DrawContextConfig::processDefaults();
    ReplayFixture f(&config);
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    f.context->encodeLayerRef(f.list.listHandle, f.list.listHandle);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.vertexCount, 4u * f.context->config().maxNesting);
    EXPECT_EQ(f.context->config().maxNesting, 64u);
}

TEST(Replay, UnmatchedRestoreKeepsTheBaseState) {
    ReplayFixture f;
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    // Restores without saves, written straight into the stream.
    for (int i = 0; i < 3; ++i) f.context->encode(f.list.listHandle, kOpRestore, 0);
    f.list.translate(10, 0);
    f.list.fillRect(0, 0, 1, 1, 0xFFFFFFFF);
    const auto b = f.frame();
    EXPECT_EQ(f.context->frame().stateIndex, 0u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FLOAT_EQ(b[0].positions[4].x, 10.0f);
}

TEST(Replay, ZeroLengthLinearGradient) {
    ReplayFixture f;
    f.context->beginViewportFrame(100, 100, 1);
    const uint16_t h = f.context->linearGradient(5, 5, 5, 5, 0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(h, 0u);
    const PaintRecord& p = f.context->frame().paints[h];
    EXPECT_FLOAT_EQ(p.feather, 1.0f);
    // The paint matrix is the inverse of G = (dy, -dx, dx, dy, ...) with the
    // direction (0, 1): G's linear part is (1, 0, 0, 1).
    EXPECT_FLOAT_EQ(p.matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(p.matrix[1], 0.0f);
    EXPECT_FLOAT_EQ(p.matrix[3], 0.0f);
    EXPECT_FLOAT_EQ(p.matrix[4], 1.0f);
    // The origin sits 100000 before the start along the direction.
    EXPECT_FLOAT_EQ(p.matrix[7], 100000.0f - 5.0f);
    f.context->endViewportFrame();
}

TEST(Replay, ClipRectIntersectsAndEmptyScissorCullsFills) {
    ReplayFixture f;
    f.context->releaseList(f.list.listHandle);
    f.list.listHandle = f.context->allocateList(2); // culling
    f.list.save();
    f.list.clipRect(500, 500, 10, 10); // outside the viewport
    f.list.beginPath();
    f.list.rect(0, 0, 10, 10);
    f.list.fillColor(0xFFFFFFFF, 0);
    f.list.restore();
    f.list.save();
    f.list.clipRect(10, 20, 30, 40);
    f.list.beginPath();
    f.list.rect(0, 0, 10, 10);
    f.list.fillColor(0xFFFFFFFF, 0);
    f.list.restore();
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.vertexCount, 4u);
    EXPECT_EQ(b[0].record.scissor[0], 10u);
    EXPECT_EQ(b[0].record.scissor[1], 20u);
    EXPECT_EQ(b[0].record.scissor[2], 30u);
    EXPECT_EQ(b[0].record.scissor[3], 40u);
}

TEST(Replay, PathFillReachesTheBatches) {
    ReplayFixture f;
    f.list.beginPath();
    f.list.rect(10, 10, 50, 20);
    f.list.fillColor(0xFF00FF00, 0);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.kind, uint32_t(kBatchColorTexture));
    EXPECT_GE(b[0].record.indexCount, 6u);
    for (const MeshPoint& p : b[0].positions) {
        EXPECT_GE(p.x, 10.0f - 1e-3f);
        EXPECT_LE(p.x, 60.0f + 1e-3f);
    }
    for (uint32_t c : b[0].colors) EXPECT_EQ(c, 0xFF00FF00u);
}

TEST(Replay, BoxShadowQuadAndPaint) {
    ReplayFixture f;
    f.list.drawBoxShadow(100, 50, 40, 20, 4, 2, 0xFF000000, 0, 0, 0, 0, 0, 0);
    // An invisible shadow still takes its paint slot.
    f.list.drawBoxShadow(0, 0, 10, 10, 0, 0, 0x00000000, 0, 0, 0, 0, 0, 0);
    f.context->beginViewportFrame(400, 300, 1);
    f.context->replayList(f.list.listHandle);
    ViewportFrame& vf = f.context->frame();
    EXPECT_EQ(vf.paintCount, 2u);
    ASSERT_EQ(vf.batchCount, 1u);
    const GpuBatch& b = vf.batches[0];
    EXPECT_EQ(b.kind, uint32_t(kBatchBoxShadow));
    EXPECT_EQ(b.texture, 0u);
    const PaintRecord& p = vf.paints[0];
    EXPECT_FLOAT_EQ(p.extent[0], 20);
    EXPECT_FLOAT_EQ(p.extent[1], 10);
    EXPECT_FLOAT_EQ(p.radius, 4);
    EXPECT_FLOAT_EQ(p.feather, 2);
    // Grown by 3 x feather + 1 on every side.
    const VertexPage& page = f.context->page(b.page);
    EXPECT_FLOAT_EQ(page.positions[2 * b.firstVertex], 93);
    EXPECT_FLOAT_EQ(page.positions[2 * b.firstVertex + 1], 43);
    EXPECT_FLOAT_EQ(page.positions[2 * (b.firstVertex + 2)], 147);
    EXPECT_FLOAT_EQ(page.positions[2 * (b.firstVertex + 2) + 1], 77);
    f.context->endViewportFrame();
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(Replay, ColumnStripsWithColoursAndWithAPaint) {
    ReplayFixture f;
    const float pairs[6] = {0, 10, 2, 12, 4, 14}; // (first, second) per column
    f.list.translate(100, 0);
    f.list.fillColumnStrip(pairs, 3, 5, 10, 0xFF0000FF, 0xFF00FF00, 0);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.kind, uint32_t(kBatchColorTexture));
    ASSERT_EQ(b[0].positions.size(), 6u);
    EXPECT_EQ(b[0].indices.size(), 12u) << "two triangles between each pair of columns";
    // Column i at x = 5 + 10 i (moved by the translation), second value first.
    EXPECT_FLOAT_EQ(b[0].positions[2].x, 115.0f);
    EXPECT_FLOAT_EQ(b[0].positions[2].y, 12.0f);
    EXPECT_EQ(b[0].colors[2], 0xFF0000FFu) << "colour at the second value";
    EXPECT_FLOAT_EQ(b[0].positions[3].y, 2.0f);
    EXPECT_EQ(b[0].colors[3], 0xFF00FF00u) << "colour at the first value";

    // Invisible colours and single columns draw nothing.
    f.list.clear();
    f.list.fillColumnStrip(pairs, 3, 0, 1, 0x00FFFFFF, 0x00FFFFFF, 0);
    f.list.fillColumnStrip(pairs, 1, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0);
    EXPECT_TRUE(f.frame().empty());

    // The paint form: white vertices in a gradient batch; anti-aliasing adds fringes.
    f.list.clear();
    const PaintHandle g = f.list.linearGradient(0, 0, 0, 20, 0xFF000000, 0xFFFFFFFF);
    f.list.fillColumnStripPaint(pairs, 3, 0, 10, g, 1);
    f.list.fillColumnStripPaint(pairs, 3, 0, 10, kNoPaint, 0);
    b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.kind, uint32_t(kBatchGradient));
    EXPECT_GT(b[0].positions.size(), 6u);
    for (uint32_t c : b[0].colors) EXPECT_EQ(c | 0xFF000000u, 0xFFFFFFFFu);
}

// Batches carry the clip shape in force with its mode; a shape begun inside
// another keeps that one as its outer, which is in force again (with its
// mode) once the inner one ends, and while the inner shape is being built.
TEST(Replay, NestedClipShapesCarryTheShapeInForce) {
    ReplayFixture f;
    auto shape = [&](uint32_t mode, float x) {
        f.list.beginClipShape(mode);
        f.list.beginPath();
        f.list.rect(x, 0, 50, 50);
        f.list.fillColor(0xFFFFFFFF, 0);
    };
    shape(1, 0);
    f.list.applyClipShape();
    f.list.fillRect(0, 0, 10, 10, 0xFF0000FF); // A: outer
    shape(2, 20);
    f.list.fillPaint(f.list.linearGradient(0, 0, 10, 0, 0xFF000000, 0xFFFFFFFF), 0); // B: while building
    f.list.applyClipShape();
    f.list.fillRect(0, 0, 10, 10, 0xFF00FF00); // C: inner
    f.list.endClipShape();
    f.list.fillRect(0, 0, 10, 10, 0xFFFF0000); // D: outer again
    f.list.endClipShape();
    f.list.fillRect(0, 0, 10, 10, 0xFFFFFFFF); // E: none
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 5u);
    ASSERT_EQ(f.capture.clipShapes.back().size(), 2u);
    const ClipShapeRecord outer = f.capture.clipShapes.back()[0], inner = f.capture.clipShapes.back()[1];
    EXPECT_EQ(outer.mode, 1u);
    EXPECT_EQ(outer.outer, 0u);
    EXPECT_EQ(inner.mode, 2u);
    EXPECT_EQ(inner.outer, 1u) << "begun inside the outer";
    EXPECT_EQ(inner.first, outer.first + outer.count);
    EXPECT_GT(outer.count, 0u);
    EXPECT_GT(inner.count, 0u);
    struct Want {
        uint32_t shape, mode;
    } const want[] = {{1, 1}, {1, 1}, {2, 2}, {1, 1}, {0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const GpuBatch& r = b[i].record;
        EXPECT_EQ(r.stencilShape, want[i].shape);
        if (!want[i].shape) {
            EXPECT_EQ(r.stencilStart, kNoStencilStart);
            continue;
        }
        EXPECT_EQ(r.stencilMode, want[i].mode);
        const ClipShapeRecord& c = want[i].shape == 1 ? outer : inner;
        EXPECT_EQ(r.stencilStart, c.first);
        EXPECT_EQ(r.stencilCount, c.count);
    }
}

// The concave-fill buffers of the context's tessellator stay while frames
// keep filling concave paths, and go after 120 frames in a row without one.
TEST(TessellatorBuffers, StayWhileConcaveFillsRunAndGoWhenTheyStop) {
    ReplayFixture f;
    const auto capacity = [&] { return f.context->getFrameStats().counters[kStatScratchBytes]; };
    f.list.beginPath();
    f.list.moveTo(10, 10);
    f.list.lineTo(90, 10);
    f.list.lineTo(50, 40);
    f.list.lineTo(90, 90);
    f.list.lineTo(10, 90);
    f.list.closePath();
    f.list.fillColor(0xFF00FF00, FillFlags::kConcave);
    for (int i = 0; i < 300; ++i) {
        ASSERT_FALSE(f.frame().empty()) << "frame " << i << " draws the fill";
        ASSERT_EQ(capacity(), Stroker::kArenaBytes) << "frame " << i;
    }
    f.list.clear();
    int frames = 0;
    while (capacity() != 0 && frames < 1000) f.frame(), ++frames;
    EXPECT_EQ(capacity(), 0u);
    EXPECT_GE(frames, 120);
    EXPECT_LE(frames, 122);
}

} // namespace
} // namespace qv
