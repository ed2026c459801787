// The log view's two hot paths: one budgeted search call over 2 MiB of
// 80-byte rows without match case and with a pattern that never matches
// (the most work a layout pass does for the search), and appending
// 100,000 entries to a memory sink whose rows a source follows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/logger.h"
#include "base/message_queue.h"
#include "base/string_format.h"
#include "devtools/log_view/log_search.h"
#include "devtools/log_view/log_sink_source.h"

namespace {

using namespace qv;

jx::LogRecord record(const jx::ImmutableString& text) {
    return jx::LogRecord{{}, text, -1, -1, jx::kLogInfo};
}

void BM_LogScanBudget(benchmark::State& state) {
    MessageQueue queue;
    jx::LogSinkMemory sink(&queue, 1);
    const int32_t rows = int32_t(kLogScanBudget / 80);
    for (int32_t i = 0; i < rows; ++i) {
        std::string text = "[" + std::to_string(i) + "] Widget layout took a while; Font baked glyphs ";
        text.resize(80, 'x');
        sink.write(record(jx::ImmutableString(jx::StringView(text.data(), text.size()))));
    }
    queue.processMessages();
    ItemSourceMemLogSink source;
    source.setSink(&sink);
    std::vector<LogMatch> out;
    const jx::ImmutableString pattern("Missing Pattern");
    for (auto _ : state) {
        out.clear();
        const int32_t next = scanLogRows(source, 0, source.rowCount(), pattern.view(), false, out);
        benchmark::DoNotOptimize(next);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows) * 80);
}
BENCHMARK(BM_LogScanBudget)->Unit(benchmark::kMillisecond);

// Counts the rows a viewer hears about.
class RowCounter : public ItemSourceViewer {
public:
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList& ranges) override {
        for (size_t i = 0; i < ranges.size(); ++i) rows += ranges[i].second;
    }
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}
    int64_t rows = 0;
};

void BM_LogAppendWithRows(benchmark::State& state) {
    std::vector<jx::ImmutableString> texts;
    for (int32_t i = 0; i < 100000; ++i) texts.push_back(jx::formatImmutable("entry {} of the benchmark", i));
    for (auto _ : state) {
        MessageQueue queue;
        jx::LogSinkMemory sink(&queue, 1);
        ItemSourceMemLogSink source;
        RowCounter viewer;
        viewer.setSource(&source);
        source.setSink(&sink);
        // Delivered in frames of 1,000 records, as writers and the UI thread interleave.
        for (int32_t i = 0; i < 100000; ++i) {
            sink.write(record(texts[size_t(i)]));
            if (i % 1000 == 999) queue.processMessages();
        }
        queue.processMessages();
        benchmark::DoNotOptimize(viewer.rows);
        viewer.setSource(nullptr);
    }
}
BENCHMARK(BM_LogAppendWithRows)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
