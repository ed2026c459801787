// Image registrations of a style context: registration, sizes, the raster
// scale, parallel decoding, raster jobs of vector images and parents.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "base/logger.h"
#include "base/process_services.h"
#include "base/run_loop.h"
#include "base/text_id.h"
#include "base/thread_pool.h"
#include "render/tests/recording_renderer.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_images.h"
#include "ui/css/style_loading.h"
#include "ui/css/style_sheet.h"
#include "ui/css/tests/image_test_support.h"
#include "ui/style/css_box_painter.h"

namespace qv::css {
namespace {

using testing::TestImageDecoder;

uint32_t keyOf(std::string_view url) {
    return QVID(url).value;
}

struct LineSink : jx::LogSink {
    LineSink() : jx::LogSink(jx::kLogTrace) {}
    std::vector<std::string> lines;
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.sv()); }
};

DrawContextConfig manyTextures() {
    DrawContextConfig c;
    c.textureHandles = 256;
    return c;
}
const DrawContextConfig kManyTextures = manyTextures();

struct Images : test::ContextFixture {
    Images() : test::ContextFixture(&kManyTextures) {
        async::markUIThread();
        setStyleImagePool(&pool);
        sharedImageStore();
    }
    ~Images() {
        drain();
        context.reset();
        setStyleImagePool(nullptr);
    }
    // Runs completions until no raster job of the context is left.
    void drain() {
        for (int i = 0; i < 100000 && (context && context->rasterJobsInFlightCount() > 0); ++i) {
            async::RunLoop::current().pump();
            std::this_thread::yield();
        }
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
    }
    // Waits until the decoder has been entered n times in all.
    void awaitCalls(int n) {
        for (int i = 0; i < 100000 && decoder.totalCalls() < n; ++i) std::this_thread::yield();
    }
    EngineStyleContext& ctx() { return *context; }
    BitmapFragment* resolve(uint32_t key) { return context->imageTable()->find(key); }

    TestImageDecoder decoder;
    async::ThreadPool pool{4};
    std::unique_ptr<EngineStyleContext> context = std::make_unique<EngineStyleContext>();
};

TEST(StyleImages, RasterScaleIsClampedAndAnEqualValueReloadsNothing) {
    struct Case {
        float scale, stored;
    };
    for (const Case c : {Case{10, 8}, Case{0.1f, 0.25f}, Case{NAN, 0.25f}, Case{2, 2}, Case{8, 8}}) {
        EngineStyleContext context;
        EXPECT_TRUE(context.setRasterScale(c.scale)) << c.scale;
        EXPECT_EQ(context.rasterScale, c.stored) << c.scale;
    }
    Images f;
    f.ctx().registerImage("a.png", "a.png", 0, false, false);
    ASSERT_EQ(f.decoder.calls("a.png"), 1);
    const uint32_t painterGeneration = boxPainterCacheGeneration;
    EXPECT_TRUE(f.ctx().setRasterScale(1.5f));
    EXPECT_NE(boxPainterCacheGeneration, painterGeneration) << "cached layers are painted again";
    const uint32_t generation = f.ctx().imageGenerationCount();
    EXPECT_FALSE(f.ctx().setRasterScale(1.5f));
    EXPECT_EQ(f.ctx().imageGenerationCount(), generation);
    EXPECT_EQ(f.decoder.totalCalls(), 1);
}

TEST(StyleImages, RasterSizeFollowsTheHintAndTheScale) {
    struct Case {
        float size, scale;
        int32_t raster;
    };
    for (const Case c : {Case{0.3f, 1, 1}, Case{16, 1.5f, 24}, Case{0, 2, 0}, Case{-4, 1, 0}, Case{NAN, 1, 0},
                         Case{10, 0.25f, 3}})
        EXPECT_EQ(rasterSizeFor(c.size, c.scale), c.raster) << c.size << " at " << c.scale;
    EXPECT_EQ(imageDpiForScale(1.5f), 144);
    Images f;
    f.ctx().registerImage("i.svg", "i.svg", 0, false, true);
    ImageRegistration* r = f.ctx().setImageSize(keyOf("i.svg"), 16);
    ASSERT_NE(r, nullptr);
    f.ctx().setRasterScale(1.5f);
    EXPECT_EQ(f.ctx().imageRasterSize(*r), 24);
    EXPECT_EQ(f.ctx().setImageSize(keyOf("i.svg"), NAN)->size, 0);
    EXPECT_EQ(f.ctx().setImageSize(keyOf("other.svg"), 3), nullptr);
}

TEST(StyleImages, OneUrlRegisteredTwiceIsOneRegistration) {
    Images f;
    EXPECT_EQ(f.ctx().registerImage("a.png", "a.png", 0, false, true), nullptr) << "deferred";
    EXPECT_EQ(f.ctx().registerImage("a.png", "a.png", 2, false, true), nullptr) << "not loaded yet";
    ASSERT_EQ(f.ctx().imageRegistrationList().size(), 1u);
    EXPECT_EQ(f.ctx().imageMode(keyOf("a.png")), 2u);
    f.ctx().requestImage(keyOf("a.png"));
    BitmapFragment* loaded = f.ctx().imageTable()->held(keyOf("a.png"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(imageIdRegion(loaded->imageId), 0xFFFF) << "mode 2 is a texture of its own";
    EXPECT_EQ(f.ctx().registerImage("a.png", "a.png", 2, false, true), loaded);
    EXPECT_EQ(f.decoder.calls("a.png"), 1);
}

TEST(StyleImages, TwoUrlsUnderOneKeyAreTwoRegistrationsAndTheOlderIsReadFirst) {
    Images f;
    f.ctx().registerImage("k", "first.png", 0, false, true);
    f.ctx().registerImage("k", "second.png", 0, false, true);
    ASSERT_EQ(f.ctx().imageRegistrationList().size(), 2u);
    const ImageRegistration* newest = f.ctx().findImage(keyOf("k"));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->path.sv(), "second.png");
    EXPECT_EQ(newest->previous, 0);
    ImageBuffer out;
    ASSERT_TRUE(f.ctx().loadImagePixels(keyOf("k"), out));
    EXPECT_EQ(f.decoder.order().front(), "first.png");
    EXPECT_EQ(static_cast<uint32_t*>(out.pixels())[0], TestImageDecoder::colourOf("first.png"));
    EXPECT_EQ(f.ctx().findImage(keyOf("absent")), nullptr);
}

TEST(StyleImages, ImmediateLoadsSkipVectorsAndWarnOnlyWhenAsked) {
    LineSink sink;
    jx::Logger logger(jx::ImmutableString("test"), jx::kLogTrace);
    logger.addSink(&sink, false);
    qv::setThreadLogger(&logger);
    {
        Images f;
        EXPECT_EQ(f.ctx().registerImage("v.svg", "v.svg", 0, true, false), nullptr);
        EXPECT_EQ(f.decoder.calls("v.svg"), 0);
        EXPECT_NE(f.ctx().registerImage("p.png", "p.png", 0, true, false), nullptr);
        EXPECT_EQ(f.decoder.calls("p.png"), 1);
        EXPECT_EQ(f.ctx().registerImage("missing.png", "missing.png", 0, false, false), nullptr);
        EXPECT_TRUE(sink.lines.empty());
        EXPECT_EQ(f.ctx().registerImage("missing2.png", "missing2.png", 0, true, false), nullptr);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(
            sink.lines[0],
            "CSS: registerImage failed for url(\"missing2.png\") - file not found via VirtualFileSystem");
        EXPECT_EQ(f.resolve(keyOf("missing2.png")), nullptr) << "a failed load is not retried";
        EXPECT_EQ(f.decoder.calls("missing2.png"), 1);
    }
    qv::setThreadLogger(nullptr);
    logger.removeSink(&sink);
}

// Two threads share a batch where the process may run on two processors.
size_t sharingThreads() {
    return std::min<size_t>(2, async::usableProcessorCount());
}

// Pins the calling thread to the first processor it may run on, for the
// scope; the threads it starts meanwhile inherit the mask.
struct OneProcessor {
    cpu_set_t before;
    OneProcessor() {
        CPU_ZERO(&before);
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof before, &before); }
};

TEST(StyleImages, ParallelDecodeRunsEveryJobOnce) {
    Images f;
    f.decoder.awaitThreads(sharingThreads());
    std::vector<DecodeJob> jobs(8);
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back("j" + std::to_string(i) + ".png");
    for (int i = 0; i < 8; ++i) jobs[i].path = paths[i].data(), jobs[i].pathLength = paths[i].size();
    decodeInParallel(jobs.data(), uint32_t(jobs.size()));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.decoder.calls(paths[i]), 1) << i;
        EXPECT_TRUE(jobs[i].ok) << i;
    }
    EXPECT_GE(f.decoder.threadCount(), sharingThreads()) << "the pool shares the batch";
    decodeInParallel(nullptr, 0);
}

// On one processor helpers would only queue behind the caller: it runs
// the whole loop itself and the pool starts no worker for it.
TEST(StyleImages, AParallelLoopOnOneProcessorRunsOnTheCallerAlone) {
    Images f;
    OneProcessor pinned;
    ASSERT_EQ(async::usableProcessorCount(), 1u);
    const uint32_t workers = f.pool.workerCount();
    struct Seen {
        std::atomic<int> runs{0};
        std::atomic<int> elsewhere{0};
        std::thread::id caller = std::this_thread::get_id();
    } seen;
    forEachOnImagePool(
        64,
        [](void* user, uint32_t) {
            auto& s = *static_cast<Seen*>(user);
            s.runs.fetch_add(1);
            if (std::this_thread::get_id() != s.caller) s.elsewhere.fetch_add(1);
        },
        &seen);
    EXPECT_EQ(seen.runs.load(), 64);
    EXPECT_EQ(seen.elsewhere.load(), 0);
    EXPECT_EQ(f.pool.workerCount(), workers) << "no helper started";
}

TEST(StyleImages, ASheetDecodesEachFileOnceInParallelBatches) {
    Images f;
    f.decoder.awaitThreads(sharingThreads());
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += ".c" + std::to_string(i) + " { background-image: url(img" + std::to_string(i) + ".png) }\n";
    text += ".again { background-image: url(img3.png) }\n";
    StyleSheet sheet;
    parseStyleSheetText(text.data(), text.size(), sheet, &f.ctx(), nullptr, nullptr, false, nullptr);
    EXPECT_EQ(f.ctx().imageRegistrationList().size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const std::string path = "img" + std::to_string(i) + ".png";
        EXPECT_EQ(f.decoder.calls(path), 1) << path;
        EXPECT_NE(f.ctx().imageTable()->held(keyOf(path)), nullptr) << path;
    }
    EXPECT_GE(f.decoder.threadCount(), sharingThreads());

    StyleSheet deferred;
    const std::string more = ".d { background-image: url(late.png) }";
    parseStyleSheetText(more.data(), more.size(), deferred, &f.ctx(), nullptr, nullptr, true, nullptr);
    EXPECT_EQ(f.decoder.calls("late.png"), 0) << "deferred image work";
    EXPECT_NE(f.resolve(keyOf("late.png")), nullptr) << "loaded when first painted";
}

TEST(StyleImages, UnsizedAndRepeatedImagesBecomeTexturesAndSizesAreHandedOn) {
    Images f;
    const std::string text = ".r { background-image: url(tile.png); background-repeat: repeat-x }\n"
                             ".s { background-image: url(icon.svg); background-size: 16px }\n"
                             ".z { background-image: url(z.svg); background-size: 16px; "
                             "background-repeat: no-repeat }\n"
                             ".z:hover { background-repeat: repeat }\n"
                             ".n { background-image: url(once.png); background-repeat: no-repeat }\n"
                             ".q { background-image: url(q.svg); background-size: 8px }\n"
                             ".q { background-repeat: no-repeat }\n";
    StyleSheet sheet;
    parseStyleSheetText(text.data(), text.size(), sheet, &f.ctx(), nullptr, nullptr, false, nullptr);
    struct Case {
        const char* url;
        uint32_t mode;
        float size;
    };
    // Unsized images get textures of their own; sized ones only when a
    // rule repeats them: by its own background-repeat, by default, or
    // through another rule of the same subject key (the :hover one).
    for (const Case c : {Case{"tile.png", 2, 0}, Case{"once.png", 2, 0}, Case{"icon.svg", 2, 16},
                         Case{"z.svg", 2, 16}, Case{"q.svg", 0, 8}}) {
        EXPECT_EQ(f.ctx().imageMode(keyOf(c.url)), c.mode) << c.url;
        EXPECT_EQ(f.ctx().imageSize(keyOf(c.url)), c.size) << c.url;
        EXPECT_EQ(f.decoder.calls(c.url), 1) << c.url << " decoded with the sheet";
    }
    BitmapFragment* z = f.ctx().imageTable()->held(keyOf("q.svg"));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(imageWidth(z->size), 8);
    EXPECT_NE(imageIdRegion(z->imageId), 0xFFFF) << "in the atlas";
}

TEST(StyleImages, AtMostFourRasterJobsRunPerContext) {
    Images f;
    for (int i = 0; i < 5; ++i) {
        const std::string url = "v" + std::to_string(i) + ".svg";
        f.ctx().registerImage(url, url, 0, false, true);
    }
    f.decoder.hold();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.resolve(keyOf("v" + std::to_string(i) + ".svg")), nullptr) << i;
    EXPECT_EQ(f.ctx().rasterJobsInFlightCount(), 4u);
    const ImageRegistration* fifth = f.ctx().findImage(keyOf("v4.svg"));
    EXPECT_FALSE(fifth->inFlight);
    EXPECT_FALSE(fifth->loaded);
    f.decoder.release();
    f.drain();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(f.ctx().imageTable()->held(keyOf("v" + std::to_string(i) + ".svg")), nullptr) << i;
    EXPECT_EQ(f.resolve(keyOf("v4.svg")), nullptr) << "started now";
    EXPECT_TRUE(f.ctx().findImage(keyOf("v4.svg"))->inFlight);
    f.drain();
    EXPECT_NE(f.resolve(keyOf("v4.svg")), nullptr);
    EXPECT_EQ(f.decoder.calls("v4.svg"), 1);
}

TEST(StyleImages, ACompletionAfterTheContextWentTouchesNothing) {
    Images f;
    f.ctx().registerImage("g.svg", "g.svg", 0, false, true);
    f.decoder.hold();
    f.resolve(keyOf("g.svg"));
    f.awaitCalls(1);
    const std::shared_ptr<ImageLoadHub> hub = f.ctx().loadHub();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->context, &f.ctx());
    f.context.reset();
    EXPECT_EQ(hub->context, nullptr) << "the context left its raster jobs";
    f.decoder.release();
    for (int i = 0; i < 100000 && f.decoder.totalCalls() < 1; ++i) std::this_thread::yield();
    f.pool.shutdown();
    ASSERT_GT(async::postedToUIThreadCount(), 0u) << "the completion is on its way";
    while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
    // The completion ran and let its job go, and placed no raster.
    EXPECT_EQ(hub.use_count(), 1);
    EXPECT_EQ(sharedImageStore().getRefCount(makeImageFragmentKey("g.svg", 96, 0, 0)), 0u);
}

TEST(StyleImages, AScaleChangeDropsARunningJobsResult) {
    Images f;
    f.ctx().registerImage("s.svg", "s.svg", 0, false, true);
    f.ctx().setImageSize(keyOf("s.svg"), 10);
    f.decoder.hold();
    f.resolve(keyOf("s.svg"));
    f.awaitCalls(1);
    EXPECT_TRUE(f.ctx().setRasterScale(2));
    EXPECT_EQ(f.decoder.totalCalls(), 1) << "not part of the reload batch";
    f.decoder.release();
    f.drain();
    EXPECT_EQ(f.ctx().imageTable()->held(keyOf("s.svg")), nullptr) << "result dropped";
    EXPECT_EQ(f.resolve(keyOf("s.svg")), nullptr);
    f.drain();
    BitmapFragment* frag = f.resolve(keyOf("s.svg"));
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(imageWidth(frag->size), 20) << "rastered at the new scale";
}

TEST(StyleImages, RasterImagesKeepTheirFragmentsThroughAScaleChange) {
    Images f;
    f.ctx().registerImage("r.png", "r.png", 0, false, true);
    f.ctx().registerImage("a.svg", "a.svg", 0, false, true);
    f.ctx().registerImage("b.svg", "b.svg", 0, false, true);
    f.ctx().setImageSize(keyOf("a.svg"), 8);
    f.ctx().setImageSize(keyOf("b.svg"), 12);
    f.ctx().decodePendingImages();
    BitmapFragment* raster = f.ctx().imageTable()->held(keyOf("r.png"));
    ASSERT_NE(raster, nullptr);
    f.decoder.awaitThreads(sharingThreads());
    EXPECT_TRUE(f.ctx().setRasterScale(2));
    EXPECT_EQ(f.ctx().imageTable()->held(keyOf("r.png")), raster);
    EXPECT_EQ(f.decoder.calls("r.png"), 1);
    EXPECT_EQ(f.decoder.calls("a.svg"), 2);
    EXPECT_EQ(imageWidth(f.ctx().imageTable()->held(keyOf("a.svg"))->size), 16);
    EXPECT_EQ(imageWidth(f.ctx().imageTable()->held(keyOf("b.svg"))->size), 24);
    EXPECT_GE(f.decoder.threadCount(), sharingThreads()) << "one parallel batch";
}

TEST(StyleImages, AScaleChangeDropsTheImagesTheTableOwns) {
    Images f;
    ImageFragmentTable& table = *f.ctx().imageTable();
    const std::vector<uint32_t> pixels(16, 0xFF00FF00u);
    ASSERT_NE(table.addFromPixels(77, packImageSize(4, 4), 16, pixels.data(), 0), nullptr);
    BitmapFragment* shared = table.getOrRender(keyOf("kept.png"), "kept.png", 96, 0, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(f.ctx().setRasterScale(2));
    EXPECT_EQ(table.held(77), nullptr) << "made at the old scale";
    EXPECT_EQ(table.held(keyOf("kept.png")), shared);
}

// A vector image the context's table holds for a widget (no sheet
// registers it) keeps its fragment through a scale change, which then
// shows a raster of the new size: the widget asks for nothing again.
TEST(StyleImages, AHeldVectorImageIsRenderedAgainAtTheNewScale) {
    Images f;
    ImageFragmentTable& table = *f.ctx().imageTable();
    const uint32_t key = keyOf("widget-icon.svg");
    BitmapFragment* held = table.getOrRender(key, "widget-icon.svg", 96, 0, 16);
    ASSERT_NE(held, nullptr);
    const ImageId before = held->imageId;
    EXPECT_EQ(imageWidth(held->size), 16);
    EXPECT_TRUE(f.ctx().setRasterScale(2));
    EXPECT_EQ(table.held(key), held);
    EXPECT_EQ(imageWidth(held->size), 32);
    EXPECT_EQ(imageHeight(held->size), 32);
    EXPECT_NE(held->imageId, before) << "drawn from the new raster";
    EXPECT_EQ(f.decoder.lastBox(), packImageSize(32, 32));
    EXPECT_EQ(f.ctx().findImage(key), nullptr) << "no registration was made or reloaded";
}

TEST(StyleImages, AKeyOnlyTheParentRegistersResolvesToTheParentsFragment) {
    Images f;
    EngineStyleContext child;
    child.setParent(&f.ctx());
    f.ctx().registerImage("p.png", "p.png", 0, false, false);
    BitmapFragment* parents = f.ctx().imageTable()->held(keyOf("p.png"));
    ASSERT_NE(parents, nullptr);
    EXPECT_EQ(child.imageTable()->find(keyOf("p.png")), parents);
    EXPECT_EQ(child.imageTable()->count(), 0u);
    EXPECT_EQ(child.imageEntryFor(keyOf("p.png")), parents);
    ImageBuffer out;
    EXPECT_TRUE(child.loadImagePixels(keyOf("p.png"), out)) << "the parent's file";
    EXPECT_EQ(child.imageTable()->find(keyOf("nobody.png")), nullptr);
    child.setParent(nullptr);
}

TEST(StyleImages, ASharedSheetRegistersItsImagesInASecondContext) {
    Images f;
    SharedStyleSheetList list;
    const std::string text = ".s { background-image: url(shared.svg); background-size: 20px }"
                             ".t { background-image: url(t.png) }";
    ASSERT_TRUE(loadStyleSheet(list, &f.ctx(), "s.css", text, 1, nullptr, nullptr));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->images.size(), 2u);
    EXPECT_EQ(list[0]->images[0].size, 20);
    EngineStyleContext second;
    ASSERT_TRUE(loadStyleSheet(list, &second, "s.css", text, 1, nullptr, nullptr));
    EXPECT_EQ(second.imageRegistrationList().size(), 2u);
    EXPECT_EQ(second.imageSize(keyOf("shared.svg")), 20);
    EXPECT_NE(second.imageTable()->held(keyOf("t.png")), nullptr) << "requested at once";
    EXPECT_EQ(f.decoder.calls("t.png"), 1) << "the shared raster";
    second.shutdown();
    f.ctx().shutdown();
    EXPECT_EQ(f.ctx().imageTable()->count(), 0u);
    EXPECT_FALSE(f.ctx().findImage(keyOf("t.png"))->loaded) << "loaded again on demand";
    for (SharedStyleSheetEntry* e : list) {
        delete e->sheet;
        delete e;
    }
}

} // namespace
} // namespace qv::css
