/*
 * Checks the context's bookkeeping of textures, the atlas page, queued mesh deletions and command
 * lists. Context calls pass through the renderer callbacks to a recording renderer, and the tests
 * compare its log with the context's own counters. For mesh deletions nextFrame() is the step that
 * matters: it hands the queued ones to a job, or deletes them on the calling thread if the job is
 * refused. The last test does this with a real thread pool.
 */
#include "render/draw_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

using test::ContextFixture;

TEST(DrawContext, TextureHandleLimitsOfBothConfigurations) {
    struct Case {
        bool process;
        uint32_t capacity;
    };
    for (const Case& c : {Case{true, 8192}, Case{false, 16}}) {
        const DrawContextConfig config = DrawContextConfig::processDefaults();
        ContextFixture f(c.process ? &config : nullptr);
        // The atlas page texture is the first live texture.
        ASSERT_EQ(f.context->liveTextureCount(), 1);
        // Counts from 1 because the atlas page texture already holds a handle: with a capacity of
        // 16, fifteen creations succeed and the next is refused.
        for (uint32_t i = 1; i < c.capacity; ++i)
            ASSERT_NE(f.context->createTexture(4, 4, 0, 1, nullptr), 0xFFFF);
        EXPECT_EQ(f.context->liveTextureCount(), c.capacity);
        EXPECT_EQ(f.context->createTexture(4, 4, 0, 1, nullptr), 0xFFFF)
            << "texture number " << c.capacity + 1;
    }
}

TEST(DrawContext, TextureLifecycleThroughTheRenderer) {
    ContextFixture f;
    const uint16_t t = f.context->createTexture(64, 32, 166, kTextureRGBA8, nullptr);
    ASSERT_NE(t, 0xFFFF);
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(f.context->getTextureSize(t, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    const uint8_t pixels[16] = {};
    EXPECT_TRUE(f.context->updateTexture(t, 1, 2, 2, 2, pixels));
    ASSERT_FALSE(f.renderer.updates.empty());
    // The stride comes from the texture, 4 x 64 = 256, and not from the 2-pixel-wide region being
    // updated.
    EXPECT_EQ(f.renderer.updates.back().stride, 256u) << "4 bytes x the texture's width";

    const uint16_t bc7 = f.context->createTexture(8, 8, 0, kTextureBC7, pixels);
    const size_t updates = f.renderer.updates.size();
    EXPECT_FALSE(f.context->updateTexture(bc7, 0, 0, 4, 4, pixels));
    // The update of a block-compressed texture is refused inside the context; the renderer isn't
    // called.
    EXPECT_EQ(f.renderer.updates.size(), updates);

    const uint16_t live = f.context->liveTextureCount();
    f.context->releaseTexture(t);
    EXPECT_EQ(f.renderer.deleted.size(), 1u);
    // Releasing a handle a second time has no effect: neither the renderer's log nor the live
    // count changes again.
    f.context->releaseTexture(t);
    EXPECT_EQ(f.renderer.deleted.size(), 1u);
    EXPECT_EQ(f.context->liveTextureCount(), live - 1);
    EXPECT_TRUE(f.context->isValidTexture(t)) << "any value but 0xFFFF";
    EXPECT_FALSE(f.context->isValidTexture(0xFFFF));
    EXPECT_FALSE(f.context->getTextureSize(0xFFFF, w, h));
    // A failed query overwrites the output, so the earlier width of 64 doesn't survive.
    EXPECT_EQ(w, 0xFFFF);

    const uint16_t external = f.context->registerTexture(0, kTextureRGBA8, reinterpret_cast<void*>(0x42));
    f.context->releaseTexture(external);
    EXPECT_EQ(f.renderer.deleted.size(), 1u) << "registered textures belong to the renderer";
}

TEST(DrawContext, AtlasPageTextureFollowsThePage) {
    DrawContextConfig config = DrawContextConfig::processDefaults();
    // Smaller than the page can be: a side of 16 is raised to 256.
    config.atlasSide = 16;
    ContextFixture f(&config);
    TextureAtlas& atlas = f.context->atlas();
    EXPECT_EQ(atlas.width(), 256);
    EXPECT_EQ(atlas.height(), 256);
    EXPECT_FLOAT_EQ(f.context->halfTexelX(), 0.5f / 256);
    ASSERT_EQ(f.renderer.calls.front(), "create 256x256");

    // The dirty rectangle goes up with the page's own row stride.
    f.context->uploadAtlas();
    ASSERT_EQ(f.renderer.updates.size(), 1u);
    EXPECT_EQ(f.renderer.updates[0].w, 3);
    EXPECT_EQ(f.renderer.updates[0].stride, 1024u);
    // The renderer gets a pointer into the page buffer itself, not a packed copy, so it has to
    // step by the page's stride: 256 x 4 = 1024 bytes for a region 3 pixels wide.
    EXPECT_EQ(f.renderer.updates[0].pixels, atlas.pageBuffer());
    f.context->uploadAtlas();
    EXPECT_EQ(f.renderer.updates.size(), 1u) << "nothing dirty";

    uint32_t mode = kAtlasGrowKeepLayout;
    ASSERT_TRUE(atlas.makeRoom(mode));
    // Growth doubles the height and keeps the width of 256.
    ASSERT_EQ(atlas.height(), 512);
    // A growth outside the frame start: the upload replaces the smaller
    // texture by one of the page's size made from the whole page.
    const size_t deletedBefore = f.renderer.deleted.size();
    f.context->uploadAtlas();
    EXPECT_EQ(f.renderer.deleted.size(), deletedBefore + 1);
    EXPECT_EQ(f.renderer.calls.back(), "create 256x512");
    EXPECT_EQ(f.renderer.updates.size(), 1u) << "the new texture holds the page already";
    f.context->nextFrame();
    EXPECT_EQ(f.renderer.deleted.size(), deletedBefore + 1) << "nothing left to replace";
    // The half texel follows the new height, so texture coordinates computed with the old value
    // would be off.
    EXPECT_FLOAT_EQ(f.context->halfTexelY(), 0.5f / 512);
}

TEST(DrawContext, MaximumTextureSizeReachesTheAtlas) {
    test::RecordingRenderer r;
    // Set before the callbacks are installed, because the limit has reached the atlas by the time
    // setRendererCallbacks() returns.
    r.maxSide = 1024;
    DrawContext* c = DrawContext::create(nullptr, nullptr);
    c->setRendererCallbacks(makeRendererCallbacks(&r, nullptr, nullptr));
    EXPECT_EQ(c->atlas().maxSide(), 1024);
    c->releaseAllTextures();
    EXPECT_EQ(r.calls.back(), "detach");
    EXPECT_EQ(c->liveTextureCount(), 0);
    c->destroy();

    test::RecordingRenderer silent;
    silent.maxSide = 0;
    DrawContext* d = DrawContext::create(nullptr, nullptr);
    d->setRendererCallbacks(makeRendererCallbacks(&silent, nullptr, nullptr));
    EXPECT_EQ(d->atlas().maxSide(), 4096) << "no answer keeps the default";
    d->destroy();
}

// Holds submitted jobs until the test runs them, which makes the state between hand-over and
// execution visible.
struct JobQueue {
    std::vector<std::function<void()>> jobs;
    static bool submit(void* user, void (*fn)(void*), void* arg) {
        static_cast<JobQueue*>(user)->jobs.push_back([fn, arg] { fn(arg); });
        return true;
    }
};

TEST(DrawContext, DroppedMeshesAreDeletedByOneJobOrAtOnce) {
    ContextFixture inline_;
    inline_.context->queueMeshDeletion(reinterpret_cast<void*>(1));
    EXPECT_EQ(inline_.renderer.deletedMeshes.size(), 1u) << "no job entry: deleted at once";
    EXPECT_EQ(inline_.context->pendingMeshDeletions(), 0u);

    test::RecordingRenderer r;
    JobQueue queue;
    DrawContext* c = DrawContext::create(nullptr, nullptr);
    c->setRendererCallbacks(makeRendererCallbacks(&r, &JobQueue::submit, &queue));
    c->queueMeshDeletion(reinterpret_cast<void*>(1));
    c->queueMeshDeletion(reinterpret_cast<void*>(2));
    // Queuing alone deletes nothing when a job entry exists; nextFrame() below turns both
    // deletions into a single job.
    EXPECT_TRUE(r.deletedMeshes.empty());
    c->nextFrame();
    ASSERT_EQ(queue.jobs.size(), 1u);
    EXPECT_TRUE(r.deletedMeshes.empty());
    // Run by hand before destroy(), which waits for a deletion job that was handed over.
    queue.jobs[0]();
    EXPECT_EQ(r.deletedMeshes.size(), 2u);
    c->destroy();
}

TEST(DrawContext, ListsCountTheirBytes) {
    ContextFixture f;
    const uint16_t a = f.context->allocateList(3);
    ASSERT_NE(a, 0xFFFF);
    EXPECT_EQ(f.context->listRecord(a)->listFlags, 3u);
    EXPECT_EQ(f.context->listRecord(a)->openEffectLayer, kNoEffectLayer);
    ASSERT_NE(f.context->encode(a, kOpMoveTo, 8), nullptr);
    EXPECT_EQ(f.context->counter(kStatCmdReserved), 256u);
    // An 8-byte payload counts as 32 used bytes, while the first command reserves a buffer of 256.
    EXPECT_EQ(f.context->counter(kStatCmdUsed), 32u);
    f.context->clearList(a);
    EXPECT_EQ(f.context->counter(kStatCmdUsed), 0u);
    EXPECT_EQ(f.context->listRecord(a)->commandCapacity, 256u) << "capacity kept";
    f.context->nextFrame();
    // The frame statistics are read after nextFrame(), which makes the finished frame's counters
    // available.
    EXPECT_EQ(f.context->getFrameStats().counters[kStatCmdReserved], 256u);
    f.context->releaseList(a);
    EXPECT_EQ(f.context->counter(kStatCmdReserved), 0u);
    EXPECT_FALSE(f.context->isListLive(a));
    EXPECT_EQ(f.context->encode(a, kOpMoveTo, 8), nullptr) << "released lists take nothing";
    // The first list has been released, so its place is free again: 256 allocations succeed and
    // the 257th is refused.
    for (int i = 0; i < 256; ++i) ASSERT_NE(f.context->allocateList(0), 0xFFFF);
    EXPECT_EQ(f.context->allocateList(0), 0xFFFF);
}

} // namespace
} // namespace qv

#include "base/thread_pool.h"
#include "render/thread_pool_jobs.h"

namespace qv {
namespace {

// The renderer and the pool are declared before the context is created and outlive it, since the
// job uses both from another thread.
TEST(DrawContext, MeshDeletionRunsOnThePoolAndDestroyWaitsForIt) {
    test::RecordingRenderer r;
    async::ThreadPool pool(2);
    DrawContext* c = DrawContext::create(nullptr, nullptr);
    c->setRendererCallbacks(withThreadPool(makeRendererCallbacks(&r, nullptr, nullptr), &pool));
    for (uintptr_t i = 1; i <= 100; ++i) c->queueMeshDeletion(reinterpret_cast<void*>(i));
    // Hands the 100 queued deletions over. Reading the renderer's vector before destroy() returns
    // would race with the worker.
    c->nextFrame();
    c->destroy(); // waits for the job
    EXPECT_EQ(r.deletedMeshes.size(), 100u);

    // A pool that refuses the job: the deletion happens on this thread.
    pool.shutdown();
    test::RecordingRenderer r2;
    DrawContext* d = DrawContext::create(nullptr, nullptr);
    d->setRendererCallbacks(withThreadPool(makeRendererCallbacks(&r2, nullptr, nullptr), &pool));
    d->queueMeshDeletion(reinterpret_cast<void*>(7));
    d->nextFrame();
    // Checked before destroy(), so the deletion is known to have happened within nextFrame().
    EXPECT_EQ(r2.deletedMeshes.size(), 1u);
    d->destroy();
}

} // namespace
} // namespace qv
