// A panel of 1,000 labelled QVButtons read from resource text (inflation),
// its first layout, a repaint with nothing changed, and one slider drag step
// (a pointer move on the held thumb, then the repaint).
#include <benchmark/benchmark.h>

#include <string>

#include "render/draw_list.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/widgets_library.h"

namespace {

// Follows a panel of buttons through its life: inflation from text, first layout and repaint, then
// a slider drag as an example of a small change. The panel text is built once and reused, while
// Setup registers the widget factories that the reader needs before any text is loaded. The pauses
// in the loops keep building or destroying the tree out of a measurement that is about something
// else.
const std::string& panelText() {
    static const std::string text = [] {
        // Nesting is by tabs: the box's property and the buttons are one tab deep, a button's own
        // properties two, and the fields of lp three.
        std::string t = "QVBoxLayout\n\taxis y\n";
        for (int i = 0; i < 1000; ++i)
            t += "\tQVButton\n\t\ttext Button " + std::to_string(i) +
                 "\n\t\tlp\n\t\t\twidth 120\n\t\t\theight 20\n";
        return t;
    }();
    return text;
}

// The factory registry belongs to the process, so the same registrations are made again for every
// Setup.
struct Setup {
    Setup() {
        qv::registerWidgetFactories(qv::processWidgetFactories());
        qv::registerStandardWidgets(qv::processWidgetFactories());
    }
    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
};

// A root holding the panel, inflated (and laid out when asked).
std::unique_ptr<qv::QVWidget> makePanel(bool layOut) {
    auto root = std::make_unique<qv::QVWidget>();
    root->setRect({0, 0, 800, 30000});
    qv::widgetsReader().loadResourceText(root.get(), panelText());
    // The first child is the box read from the text. Its 30,000 px are more than the 20,000 that
    // 1,000 buttons of 20 px need.
    root->firstChild()->setRect({0, 0, 800, 30000});
    if (layOut) root->layoutWindowTree();
    return root;
}

void BM_InflateButtonPanel(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        // Passes false, so layout is not part of the inflation time.
        auto root = makePanel(false);
        benchmark::DoNotOptimize(root->firstChild());
        // Destroying 1,000 buttons is kept off the clock.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InflateButtonPanel)->Unit(benchmark::kMillisecond);

void BM_FirstLayoutButtonPanel(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        // Inflation is paused here, as only the layout call is to be timed.
        state.PauseTiming();
        auto root = makePanel(false);
        state.ResumeTiming();
        root->layoutWindowTree();
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutButtonPanel)->Unit(benchmark::kMillisecond);

void BM_UnchangedRepaintButtonPanel(benchmark::State& state) {
    Setup setup;
    auto root = makePanel(true);
    qv::DrawList list;
    qv::PaintProps props;
    // One paint before the loop, so that the timed ones do not include first-paint work.
    root->paintRoot(list, props);
    for (auto _ : state) {
        list.clear();
        root->paintRoot(list, props);
    }
}
BENCHMARK(BM_UnchangedRepaintButtonPanel)->Unit(benchmark::kMicrosecond);

void BM_SliderDragStep(benchmark::State& state) {
    Setup setup;
    qv::QVWidget root;
    root.setRect({0, 0, 400, 40});
    auto* slider = new qv::QVSlider;
    root.insertChild(slider, 0, nullptr, 0);
    slider->setRect({0, 10, 216, 20});
    slider->thumb.setPadding(8, 8, 8, 8);
    slider->setRange({0, 100});
    // The thumb holds the pointer before the first move, as it would after a press.
    qv::QVWidget::setCapturedWidget(&slider->thumb, 1, false);
    qv::DrawList list;
    qv::PaintProps props;
    int32_t step = 1;
    for (auto _ : state) {
        qv::WidgetEvent move(qv::kEventMouseMove);
        // The step alternates +1 and -1, so the thumb goes back and forth over one pixel; it never
        // drifts to an end of the track, where moves would stop changing anything.
        move.deltaX = step;
        step = -step;
        qv::QVWidget::invokeEvent(&slider->thumb, move);
        list.clear();
        root.paintRoot(list, props);
    }
    // The capture is shared state that points at the thumb, so it is dropped before root and the
    // slider go out of scope.
    qv::QVWidget::setCapturedWidget(nullptr, 1, false);
}
BENCHMARK(BM_SliderDragStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
