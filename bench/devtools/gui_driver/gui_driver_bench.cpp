// The GUI driver's cost: the idle poll of a frame without a command file,
// QUERY_TREE over 1000 widgets from reading the command file to the
// renamed reply, and SCREENSHOT_B64 of a 1280 x 800 viewport: the whole
// command to its reply, the UI thread's share (capture and hand-over) and
// the encoding a worker does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/screenshot_job.h"
#include "devtools/gui_driver/tests/fake_driver_host.h"
#include "render/image_buffer.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;

struct Program {
    Program() : viewports(&scoped.context) {
        // The private folder lives in the runtime folder (a tmpfs) when there is one.
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        std::string pattern = std::string(runtime && *runtime ? runtime : "/tmp") + "/qv2-bench-XXXXXX";
        dir = mkdtemp(pattern.data());
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        scoped.context.core = &core;
        scoped.context.viewports = &viewports;
        Viewport* main = viewports.allocateViewport();
        viewports.setActiveViewport(main->id);
        root = main->root;
        host.context = &scoped.context;
        host.fakeClock = false;
        setGUIDriverHost(&host);
        driver = GUIDriver::createIfRequested();
    }
    ~Program() {
        GUIDriver::destroyInstance();
        setGUIDriverHost(nullptr);
        viewports.destroyAll();
        scoped.context.viewports = nullptr;
        if (system(("rm -rf '" + dir + "'").c_str()) != 0) std::fprintf(stderr, "cleanup failed\n");
    }
    Core core;
    ScopedWidgetContext scoped;
    ViewportManager viewports;
    test::FakeDriverHost host;
    QVWidget* root = nullptr;
    GUIDriver* driver = nullptr;
    std::string dir;
};

void BM_IdlePoll(benchmark::State& state) {
    Program program;
    if (!program.driver) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) program.host.perFrame.emit();
}
BENCHMARK(BM_IdlePoll);

void BM_QueryTree1000(benchmark::State& state) {
    Program program;
    if (!program.driver || !program.root) {
        state.SkipWithError("no driver");
        return;
    }
    for (int i = 0; i < 10; ++i) {
        auto* group = new QVWidget();
        program.root->insertChild(group, 0, nullptr, 0);
        for (int j = 0; j < 99; ++j) {
            auto* leaf = new QVWidget();
            group->insertChild(leaf, 0, nullptr, 0);
            leaf->setId(QVID(("w" + std::to_string(i * 100 + j)).c_str()));
        }
    }
    const char command[] = "#req 1\nQUERY_TREE\n";
    for (auto _ : state) {
        // The client's write is not the driver's cost.
        state.PauseTiming();
        program.driver->folder().writeFile(program.driver->commandName(), command, sizeof command - 1);
        state.ResumeTiming();
        program.host.perFrame.emit();
    }
}
BENCHMARK(BM_QueryTree1000);

constexpr int32_t kShotWidth = 1280, kShotHeight = 800;

// A frame with a panel's worth of structure: bands, a gradient and text-like noise.
void paintFrame(uint32_t* pixels) {
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kShotHeight; ++y)
        for (int32_t x = 0; x < kShotWidth; ++x) {
            uint32_t c =
                0xFF000000u | uint32_t(x * 255 / kShotWidth) << 8 | uint32_t((y / 40) % 2 ? 0x30 : 0x50);
            if ((y % 40) > 28 && (x % 200) < 120) {
                seed = seed * 1103515245u + 12345u;
                if (seed & 0x10000) c = 0xFFE0E0E0u;
            }
            pixels[size_t(y) * kShotWidth + size_t(x)] = c;
        }
}

struct ShotProgram : Program {
    ShotProgram() {
        async::markUIThread();
        Viewport* v = viewports.getActiveViewport();
        v->width = v->frameWidth = kShotWidth;
        v->height = v->frameHeight = kShotHeight;
        frame.resize(size_t(kShotWidth) * kShotHeight);
        paintFrame(frame.data());
        host.renderer = true;
        host.pool = &pool;
        // The read-back stands in for the renderer's: one copy of the frame.
        host.capture = [this](Viewport*, ImageBuffer& out) {
            if (!out.resize(ImageBuffer::packSize(kShotWidth, kShotHeight), ImageBuffer::kFormatRGBA8))
                return false;
            memcpy(out.pixels(), frame.data(), frame.size() * 4);
            return true;
        };
    }
    ~ShotProgram() { pool.shutdown(); }
    void waitForReply() {
        while (GUIDriver::pendingScreenshotCount() > 0) {
            if (async::postedToUIThreadCount() == 0) usleep(50);
            async::RunLoop::current().pump();
        }
    }
    void send() {
        static const char command[] = "#req 1\nSCREENSHOT_B64\n";
        driver->folder().writeFile(driver->commandName(), command, sizeof command - 1);
    }
    std::vector<uint32_t> frame;
    async::ThreadPool pool{1};
};

// Screenshot commands one after another; the wait for the worker's reply
// is timed or not.
void runScreenshots(benchmark::State& state, bool timeTheWorker) {
    ShotProgram program;
    if (!program.driver) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        program.send();
        state.ResumeTiming();
        program.host.perFrame.emit();
        if (!timeTheWorker) state.PauseTiming();
        program.waitForReply();
        if (!timeTheWorker) state.ResumeTiming();
    }
}

// From reading the command file to the written reply.
void BM_ScreenshotB64Whole(benchmark::State& state) {
    runScreenshots(state, true);
}
BENCHMARK(BM_ScreenshotB64Whole)->Unit(benchmark::kMillisecond);

// The UI thread's share: the frame that reads the command, captures and
// hands the job over (floor: well under 10 ms, so frames keep coming).
void BM_ScreenshotB64UIThread(benchmark::State& state) {
    runScreenshots(state, false);
}
BENCHMARK(BM_ScreenshotB64UIThread)->Unit(benchmark::kMillisecond);

// The worker's part: PNG in the fast mode and Base64.
void BM_EncodeScreenshot(benchmark::State& state) {
    std::vector<uint32_t> frame(size_t(kShotWidth) * kShotHeight);
    paintFrame(frame.data());
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScreenshotJob job;
        job.width = job.logicalWidth = kShotWidth;
        job.height = job.logicalHeight = kShotHeight;
        job.pixels.reset(static_cast<uint8_t*>(std::malloc(frame.size() * 4)));
        memcpy(job.pixels.get(), frame.data(), frame.size() * 4);
        state.ResumeTiming();
        bytes = encodeScreenshot(job).size();
    }
    state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeScreenshot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
