// Loading and saving layouts documents of the hostile kinds, each near the
// 4 MiB a layouts file may hold: a quarter million empty sets, and sets of
// 130,000 distinct window type names. Floor: each loads and saves within
// 1 s, with a peak memory under 512 MiB (the "peak_rss_mib" counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "base/node_tree.h"
#include "docking/window_manager.h"

namespace {

std::string emptySets(size_t bytes) {
    std::string text = "layouts\n";
    for (int i = 0; text.size() < bytes; ++i) text += "\twindow_layout " + std::to_string(i) + "\n";
    return text;
}

std::string manyNames(size_t bytes) {
    std::string text = "layouts\n";
    for (int s = 0; text.size() < bytes; ++s) {
        text += "\twindow_layout S" + std::to_string(s) +
                "\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n";
        for (int w = 0; w < 1000 && text.size() < bytes; ++w)
            text += "\t\t\t\titem Window\n\t\t\t\t\tid N" + std::to_string(s * 1000 + w) + "\n";
    }
    return text;
}

void loadAndSave(benchmark::State& state, const std::string& text) {
    std::unique_ptr<qv::QVNode> document(qv::QVNode::create("layouts_document"));
    if (!document->readData(jx::StringView(text.data(), text.size()), qv::QVNode::kReadNoDirectives)) {
        state.SkipWithError("the document does not read");
        return;
    }
    for (auto _ : state) {
        qv::WindowManager manager;
        manager.loadLayouts(document.get(), false);
        std::unique_ptr<qv::QVNode> saved(qv::QVNode::create("layouts_document"));
        manager.saveLayouts(saved.get());
        benchmark::DoNotOptimize(saved.get());
        state.counters["sets"] = double(manager.windowSetCount());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_EmptySets(benchmark::State& state) {
    loadAndSave(state, emptySets(qv::WindowManager::kMaxLayoutsFileSize));
}
BENCHMARK(BM_EmptySets)->Unit(benchmark::kMillisecond);

void BM_ManyWindowNames(benchmark::State& state) {
    loadAndSave(state, manyNames(qv::WindowManager::kMaxLayoutsFileSize));
}
BENCHMARK(BM_ManyWindowNames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
