// The edit field over 100 KB (2,000 lines) of DejaVu Sans at 12 pixels in a
// multi-line field wrapped at 600 pixels: setting the text with its full
// layout, typing one character in the middle (insert, relayout of the
// touched block, caret and scroll update), and painting the visible part
// into a draw list.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "base/message_queue.h"
#include "base/virtual_file_system.h"
#include "bench/ui/text/bench_font.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/text/edit_field.h"

namespace {

struct Setup {
    Setup() {
        if (!font.open()) return;
        qv::setCurrentMessageQueue(&queue);
        std::mt19937 random(121);
        const char* words[] = {"the",    "filter",     "cutoff", "resonance",   "envelope",
                               "voice",  "oscillator", "drift",  "a",           "of",
                               "sweeps", "and",        "(slow)", "tone-colour", "x2"};
        while (text.size() < 100 * 1024) {
            std::string line;
            while (line.size() < 48) line += std::string(words[random() % 15]) + ' ';
            text += line + '\n';
        }
        ok = true;
    }
    static Setup& instance() {
        static Setup s;
        return s;
    }
    // A multi-line wrapped field, 600 x 400, inside the benchmark's context.
    static void open(qv::QVEditFieldCustom& field) {
        field.setMultiline(true);
        field.setWrap(true);
        field.document.setCrLf(false);
        field.setRect({0, 0, 600, 400});
        field.ensureFonts();
    }
    qv::ScopedWidgetContext scope;
    qv::MessageQueue queue;
    qv::bench::BenchFont font;
    std::string text;
    bool ok = false;
};

void BM_EditFieldSetText(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::QVEditFieldCustom field;
    Setup::open(field);
    const jx::ImmutableString text{jx::StringView(s.text)};
    for (auto _ : state) {
        field.setText(text);
        benchmark::DoNotOptimize(field.document.contentHeight);
    }
    state.counters["blocks"] = double(field.document.blockCount());
    state.counters["height"] = double(field.document.contentHeight);
}
BENCHMARK(BM_EditFieldSetText)->Unit(benchmark::kMillisecond);

void BM_EditFieldTypeInTheMiddle(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::QVEditFieldCustom field;
    Setup::open(field);
    field.setText(jx::ImmutableString(jx::StringView(s.text)));
    const int32_t middle = int32_t(s.text.size() / 2);
    qv::WidgetEvent typed(qv::kEventKeyChar);
    typed.codePoint = 'k';
    for (auto _ : state) {
        state.PauseTiming();
        field.document.setCaretOffset(middle, true, false);
        state.ResumeTiming();
        qv::QVWidget::invokeEvent(&field, typed);
        state.PauseTiming();
        field.document.handleKey(qv::kKeyBackspace, 0, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditFieldTypeInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_EditFieldPaintVisible(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::DrawContext* context = qv::DrawContext::create(nullptr, nullptr);
    qv::DrawContext::setCurrent(context);
    qv::DrawList list;
    list.listHandle = context->allocateList(0);
    {
        qv::QVEditFieldCustom field;
        Setup::open(field);
        field.setText(jx::ImmutableString(jx::StringView(s.text)));
        field.setScrollPosition(0, field.document.contentHeight / 2, true);
        field.document.selectRange(int32_t(s.text.size() / 2), int32_t(s.text.size() / 2) + 400);
        qv::PaintProps props;
        props.textColor = 0xFF000000u;
        for (auto _ : state) {
            list.clear();
            field.scrollRoot.onPaint(list, props);
        }
    }
    list.clear();
    qv::DrawContext::setCurrent(nullptr);
    context->destroy();
}
BENCHMARK(BM_EditFieldPaintVisible)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
