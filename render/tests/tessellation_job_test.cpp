#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/geometry_cache.h"
#include "render/tessellation_job.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

// A job entry that queues the jobs; the test runs them when it chooses.
struct QueuedJobs {
    std::vector<std::pair<void (*)(void*), void*>> jobs;
    bool refuse = false;
    static bool submit(void* user, void (*fn)(void*), void* argument) {
        auto* self = static_cast<QueuedJobs*>(user);
        if (self->refuse) return false;
        self->jobs.push_back({fn, argument});
        return true;
    }
    void runAll() {
        auto pending = std::move(jobs);
        jobs.clear();
        for (auto& [fn, argument] : pending) fn(argument);
    }
};

// A cacheable panel with a circle, placed under a zoom chosen per frame,
// with tessellation jobs going to a queue.
struct JobFixture {
    JobFixture() {
        config = DrawContextConfig::processDefaults();
        context = DrawContext::create(nullptr, &config);
        context->setRendererCallbacks(makeRendererCallbacks(&renderer, &QueuedJobs::submit, &queue));
        DrawContext::setCurrent(context);
        root.listHandle = context->allocateList(0);
        panel.listHandle = context->allocateList(3);
        panel.beginPath();
        panel.circle(50, 50, 40);
        panel.fillColor(0xFF00FF00, 0);
        panel.beginPath();
        panel.moveTo(0, 0);
        panel.lineTo(100, 0);
        panel.strokeColor(0xFF0000FF, 2, 0);
    }
    ~JobFixture() {
        queue.runAll();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    GeometryCache* cache() {
        return static_cast<GeometryCache*>(context->listRecord(panel.listHandle)->geometryCache);
    }
    // One frame at the zoom; the vertices of its first batch.
    uint32_t frame(float zoom) {
        root.clear();
        root.scale(zoom, zoom);
        context->encodeLayerRef(root.listHandle, panel.listHandle);
        context->beginViewportFrame(800, 600, 1);
        context->replayList(root.listHandle);
        const uint32_t vertices = context->frame().batchCount ? context->frame().batches[0].vertexCount : 0;
        context->endViewportFrame();
        context->nextFrame();
        return vertices;
    }
    uint32_t stat(uint32_t i) { return context->getFrameStats().counters[i]; }

    DrawContextConfig config;
    test::RecordingRenderer renderer;
    QueuedJobs queue;
    DrawContext* context = nullptr;
    DrawList root, panel;
};

TEST(TessellationJobs, ZoomWithinToleranceReusesBeyondItShowsStaleThenAdopts) {
    JobFixture f;
    const uint32_t built = f.frame(1);
    EXPECT_TRUE(f.queue.jobs.empty()) << "an empty cache is built at once";
    EXPECT_EQ(f.frame(1.05f), built);
    EXPECT_TRUE(f.queue.jobs.empty()) << "5% stays within the tolerance";

    EXPECT_EQ(f.frame(1.2f), built) << "the stale geometry stands in";
    ASSERT_EQ(f.queue.jobs.size(), 1u);
    EXPECT_EQ(f.stat(kStatStaleLists), 1u);
    EXPECT_EQ(f.stat(kStatAsyncJobs), 1u);
    EXPECT_NE(f.cache()->pendingJob, nullptr);
    EXPECT_EQ(f.frame(1.2f), built) << "still stale while the job is queued";
    EXPECT_EQ(f.queue.jobs.size(), 1u) << "no second job while one is pending";

    f.queue.runAll();
    EXPECT_EQ(f.context->runningJobs(), 0);
    const uint32_t rebuilds = f.stat(kStatRebuilds);
    const uint32_t adopted = f.frame(1.2f);
    EXPECT_EQ(f.stat(kStatAsyncAdopted), 1u);
    EXPECT_EQ(f.stat(kStatRebuilds), rebuilds) << "adopted, not rebuilt on the UI thread";
    EXPECT_EQ(f.cache()->pendingJob, nullptr);
    EXPECT_FLOAT_EQ(f.cache()->buildScale, 1.2f);
    EXPECT_EQ(f.cache()->items.size(), 2u);
    EXPECT_EQ(TessellationJob::liveCount(), 0);

    // The adopted geometry equals what a rebuild at that zoom gives.
    JobFixture g;
    g.frame(1.2f);
    EXPECT_EQ(g.frame(1.2f), adopted);
    ASSERT_EQ(g.cache()->meshes.size(), f.cache()->meshes.size());
    for (size_t m = 0; m < g.cache()->meshes.size(); ++m)
        EXPECT_EQ(g.cache()->meshes[m].positions.size(), f.cache()->meshes[m].positions.size());
    EXPECT_EQ(g.cache()->commandOffsets, f.cache()->commandOffsets);
}

TEST(TessellationJobs, ResultForAScaleThatMovedOnIsDiscarded) {
    JobFixture f;
    f.frame(1);
    f.frame(1.2f);
    ASSERT_EQ(f.queue.jobs.size(), 1u);
    f.queue.runAll();
    f.frame(2.0f); // the finished job no longer fits: thrown away, a new one starts
    EXPECT_EQ(f.stat(kStatAsyncAdopted), 0u);
    EXPECT_EQ(f.queue.jobs.size(), 1u);
    EXPECT_EQ(TessellationJob::liveCount(), 1);
    f.queue.runAll();
    f.frame(2.0f);
    EXPECT_EQ(f.stat(kStatAsyncAdopted), 1u);
    EXPECT_FLOAT_EQ(f.cache()->buildScale, 2.0f);
}

TEST(TessellationJobs, SettlingHandsDestructionToTheRightSide) {
    JobFixture f;
    f.frame(1);
    const DrawListRecord& record = *f.context->listRecord(f.panel.listHandle);
    DrawState base{{1, 0, 0, 1, 0, 0}, 1, 10};

    // Queued: the worker meets the abandoned state at its first exchange.
    TessellationJob* queued = TessellationJob::create(*f.context, record, base);
    TessellationJob::settle(queued);
    EXPECT_EQ(queued->state.load(), kJobAbandoned);
    EXPECT_EQ(TessellationJob::liveCount(), 1);
    EXPECT_FALSE(TessellationJob::copyStage(queued));
    EXPECT_EQ(TessellationJob::liveCount(), 0);

    // Tessellating: at its second exchange.
    TessellationJob* running = TessellationJob::create(*f.context, record, base);
    ASSERT_TRUE(TessellationJob::copyStage(running));
    EXPECT_EQ(running->state.load(), kJobTessellating);
    TessellationJob::settle(running);
    EXPECT_EQ(TessellationJob::liveCount(), 1);
    TessellationJob::tessellateStage(running);
    EXPECT_EQ(TessellationJob::liveCount(), 0);

    // Finished: the UI thread destroys it.
    TessellationJob* done = TessellationJob::create(*f.context, record, base);
    ASSERT_TRUE(TessellationJob::copyStage(done));
    TessellationJob::tessellateStage(done);
    EXPECT_EQ(done->state.load(), kJobFinished);
    EXPECT_EQ(TessellationJob::liveCount(), 1);
    TessellationJob::settle(done);
    EXPECT_EQ(TessellationJob::liveCount(), 0);
}

TEST(TessellationJobs, ClearingOrReleasingAListSettlesItsJob) {
    JobFixture f;
    f.frame(1);
    f.frame(1.5f);
    ASSERT_EQ(f.queue.jobs.size(), 1u);
    f.panel.clear(); // settles: the queued job is marked abandoned
    EXPECT_EQ(f.cache(), nullptr);
    EXPECT_EQ(TessellationJob::liveCount(), 1);
    f.queue.runAll(); // the worker destroys it and gives the counter back
    EXPECT_EQ(TessellationJob::liveCount(), 0);
    EXPECT_EQ(f.context->runningJobs(), 0);
}

TEST(TessellationJobs, RefusedSubmissionRebuildsAtOnce) {
    JobFixture f;
    f.frame(1);
    f.queue.refuse = true;
    const uint32_t rebuilds = f.stat(kStatRebuilds);
    f.frame(1.5f);
    EXPECT_EQ(f.context->counter(kStatRebuilds), rebuilds + 1);
    EXPECT_EQ(f.cache()->pendingJob, nullptr);
    EXPECT_EQ(f.context->runningJobs(), 0);
    EXPECT_EQ(TessellationJob::liveCount(), 0);
}

// The pass itself: command offsets, the transform stack and items.
TEST(TessellationJobs, StreamPassRecordsOffsetsAndBoundsTheTransformStack) {
    JobFixture f;
    DrawList l;
    l.listHandle = f.context->allocateList(3);
    l.fillRect(0, 0, 10, 10, 0xFFFFFFFF);
    const DrawState base{{1, 0, 0, 1, 0, 0}, 1, 10};
    {
        TessellationJob* job =
            TessellationJob::create(*f.context, *f.context->listRecord(l.listHandle), base);
        ASSERT_TRUE(TessellationJob::copyStage(job));
        TessellationJob::tessellateStage(job);
        EXPECT_TRUE(job->target->meshes.empty());
        EXPECT_EQ(job->target->commandOffsets.size(), 1u);
        TessellationJob::settle(job);
    }
    // 70 nested saves each followed by a translation by 1, then a circle,
    // then restores and circles: pushes past 63 change nothing and the
    // restores pop only what was pushed.
    l.clear();
    for (int i = 0; i < 70; ++i) {
        l.save();
        l.translate(1, 0);
    }
    l.beginPath();
    l.circle(0, 0, 5);
    l.fillColor(0xFFFFFFFF, 0);
    // 62 restores leave the first push's record, which holds one
    // translation, when 63 pushes took place.
    for (int i = 0; i < 62; ++i) l.restore();
    l.beginPath();
    l.circle(0, 0, 5);
    l.fillColor(0xFFFFFFFF, 0);
    for (int i = 0; i < 8; ++i) l.restore();
    l.beginPath();
    l.circle(0, 0, 5);
    l.fillColor(0xFFFFFFFF, 0);
    TessellationJob* job = TessellationJob::create(*f.context, *f.context->listRecord(l.listHandle), base);
    ASSERT_TRUE(TessellationJob::copyStage(job));
    TessellationJob::tessellateStage(job);
    const GeometryCache& c = *job->target;
    ASSERT_EQ(c.items.size(), 3u);
    EXPECT_GT(c.commandOffsets.size(), 140u);
    EXPECT_FLOAT_EQ(c.items[0].inverse[4], -70.0f) << "translations above the stack still apply to the top";
    EXPECT_FLOAT_EQ(c.items[1].inverse[4], -1.0f) << "63 pushes: 62 restores come back to the first";
    EXPECT_FLOAT_EQ(c.items[2].inverse[4], 0.0f) << "every further restore came back to the base";
    TessellationJob::settle(job);
    f.context->releaseList(l.listHandle);
}

// A real worker thread: jobs run beside the UI thread's encoding.
TEST(TessellationJobs, WorkerThreadRunsBesideEncoding) {
    JobFixture f;
    std::vector<std::thread> threads;
    f.context->setRendererCallbacks(makeRendererCallbacks(
        &f.renderer,
        [](void* user, void (*fn)(void*), void* argument) {
            static_cast<std::vector<std::thread>*>(user)->emplace_back(fn, argument);
            return true;
        },
        &threads));
    f.frame(1);
    f.frame(1.5f);
    // Grow the list's buffer while the worker may be copying it.
    DrawList other;
    other.listHandle = f.panel.listHandle;
    for (int i = 0; i < 2000; ++i) other.fillRect(0, 0, 1, 1, 0xFF000000);
    for (std::thread& t : threads) t.join();
    threads.clear();
    f.frame(1.5f);
    EXPECT_EQ(f.stat(kStatAsyncAdopted), 1u);
    EXPECT_EQ(f.context->workerTessellatorCount(), 1u);
    for (int i = 0; i < 121; ++i) f.context->nextFrame();
    EXPECT_EQ(f.context->workerTessellatorCount(), 0u) << "idle worker tessellators go after 120 frames";
}

} // namespace
} // namespace qv
