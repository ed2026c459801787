// The number field's own work: setting values (clamp, format, text),
// applying typed expressions and the drag mapping of a pointer motion.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/message_queue.h"
#include "ui/core/widget_context.h"
#include "ui/editors/number_edit.h"

namespace {

struct FieldScope {
    FieldScope() { qv::setCurrentMessageQueue(&queue); }
    ~FieldScope() { qv::setCurrentMessageQueue(nullptr); }
    qv::ScopedWidgetContext scope;
    qv::MessageQueue queue;
};

// setValueDouble through the clamp and a two-digit text, 256 values.
void BM_SetValueAndFormat(benchmark::State& state) {
    FieldScope env;
    qv::QVNumberEditFloat field;
    field.setDigits(2);
    field.setClamp({-1000.0, 1000.0});
    double v = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) field.setValueDouble(v += 0.37);
        if (v > 2000) v = -2000;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SetValueAndFormat);

// Typed text applied as an expression: text set, evaluated and stored.
void BM_ApplyTypedExpression(benchmark::State& state) {
    FieldScope env;
    qv::QVNumberEditFloat field;
    field.setDraggable(false);
    const std::vector<std::string> texts = {"2*(3+4)", "sqrt(2)/3", "1e3-7.5", "fac(5)+pi", "sin 0.5^2"};
    size_t n = 0;
    for (auto _ : state) {
        field.setTextWithCaret(jx::ImmutableString(texts[n++ % texts.size()].c_str()), true);
        field.applyText(false);
        benchmark::DoNotOptimize(field.getValueDouble());
    }
}
BENCHMARK(BM_ApplyTypedExpression);

// The drag mapping of one motion, with power curve and snapping.
void BM_DragValueDelta(benchmark::State& state) {
    FieldScope env;
    qv::QVNumberEditFloat field;
    field.setDragRange(jx::RangeD{0, 1});
    field.setPower(state.range(0) == 0 ? 1.0 : 2.0);
    field.setValueDouble(0.25);
    double sum = 0;
    for (auto _ : state)
        for (int px = -64; px < 64; ++px) sum += field.dragValueDelta(px, 0);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_DragValueDelta)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
