// What the SVG widget's raster disk cache costs the frame that first
// rasterises a drawing: that frame painted with no cache folder against
// the same frame with one (the raster's file written), for the panel-like
// document at half and at full size (1326 x 402 and 2652 x 804 pixels),
// and the file's write alone. The UI thread's budget is a 60 Hz frame
// (16.7 ms); what the write adds to the painting frame is the difference
// between the first two. The write runs on the cache's writer thread: run
// on two processors (taskset -c A,B) so that it has one of its own, as on
// a user's machine; each frame's write is finished outside the time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "bench/ui/image/svg_panel_fixture.h"
#include "ui/image/svg/svg_raster_cache.h"

namespace {

namespace fs = std::filesystem;

// A cache folder of this run, removed at the end.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("kmo-raster-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void clear() const {
        for (const fs::directory_entry& e : fs::directory_iterator(path)) fs::remove(e.path());
    }
    fs::path path;
};

// A frame that rasterises the drawing again: other hidden classes each
// time, so the widget writes (where a folder is set) as a first raster.
void paintNewRaster(bench::SvgPanel& panel, int round) {
    qv::QVSVGWidget::Params p = panel.widget->getParams();
    p.textureCache = qv::QVSVGWidget::kRasterCache;
    p.hiddenClasses = jx::ImmutableString(round % 2 ? "odd-round" : "even-round");
    panel.widget->setParams(p);
    panel.paint();
}

// range(0): the drawing's scale in percent; range(1): 1 with a cache
// folder (the file written in the frame), 0 without.
void BM_SvgFirstRasterFrame(benchmark::State& state) {
    const Folder folder;
    qv::setSvgRasterCacheFolder(state.range(1) ? folder.path.string() : std::string());
    bench::SvgPanel panel(double(state.range(0)) / 100);
    int round = 0;
    paintNewRaster(panel, round++); // the parse, which waits with a folder set
    for (auto _ : state) {
        state.PauseTiming();
        qv::finishSvgRasterStores(); // the last frame's write, outside the time
        folder.clear();
        state.ResumeTiming();
        paintNewRaster(panel, round++);
    }
    qv::finishSvgRasterStores();
    qv::setSvgRasterCacheFolder(std::string());
    if (panel.widget->rasterCount < uint32_t(round)) state.SkipWithError("the frames drew no raster");
    state.counters["stores"] = double(panel.widget->rasterCacheStores);
    state.counters["pixels"] = double(panel.widget->rasterWidth) * panel.widget->rasterHeight;
}
BENCHMARK(BM_SvgFirstRasterFrame)
    ->ArgsProduct({{50, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The file's write alone: header, checksums, the temporary file and the
// rename, for a raster of range(0) x range(1) pixels.
void BM_SvgRasterStore(benchmark::State& state) {
    const Folder folder;
    qv::setSvgRasterCacheFolder(folder.path.string());
    const qv::SvgRasterKey key = qv::svgRasterKey(1, "", int32_t(state.range(0)), int32_t(state.range(1)));
    std::vector<uint8_t> payload(size_t(qv::svgRasterPayloadBytes(key)), 0x5a);
    for (auto _ : state) {
        state.PauseTiming();
        folder.clear();
        state.ResumeTiming();
        if (!qv::storeSvgRaster(key, qv::SvgRasterSize{2652, 804}, payload.data()))
            state.SkipWithError("the raster was not written");
    }
    qv::setSvgRasterCacheFolder(std::string());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_SvgRasterStore)
    ->Args({1326, 402})
    ->Args({2652, 804})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
