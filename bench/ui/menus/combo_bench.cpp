// Combo boxes: one type-ahead key over a combo box of 10,000 items (a key
// that matches nothing scans them all), and one more typed character in an
// editable combo box of 10,000 items with its drop-down open (filter, list
// update and placement).
#include <benchmark/benchmark.h>

#include <string>

#include "base/animation_manager.h"
#include "popup_bench_setup.h"
#include "ui/core/viewport_root.h"
#include "ui/lists/proxy_source.h"
#include "ui/menus/combo_box.h"
#include "ui/menus/editable_combo_box.h"

namespace {

constexpr int32_t kItems = 10000;

struct Setup : qv::bench::PopupSetup {
    template <class T> T* place(int32_t x) {
        auto* w = new T;
        viewport->root->insertChild(w, 0, nullptr, 0);
        w->setRect({x, 100, 160, 24});
        for (int32_t i = 0; i < kItems; ++i)
            w->items.addString(jx::ImmutableString(("Item " + std::to_string(i)).c_str()));
        return w;
    }
    static void key(qv::QVWidget* w, int32_t codePoint) {
        qv::WidgetEvent e(qv::kEventKeyChar);
        e.target = w;
        e.codePoint = e.character = codePoint;
        qv::QVWidget::invokeEvent(w, e);
    }
};

void BM_ComboTypeAheadKey(benchmark::State& state) {
    Setup s;
    auto* combo = s.place<qv::QVComboBox>(100);
    combo->searchMode = qv::ComboSearchMode::Always;
    qv::QVWidget::setFocusedWidget(combo, 0);
    for (auto _ : state) {
        // Past the wait, so every key is a fresh search through all items.
        s.clock.now += 2.0;
        Setup::key(combo, 'z');
    }
    combo->removeAndDelete();
}
BENCHMARK(BM_ComboTypeAheadKey)->Unit(benchmark::kMicrosecond);

void BM_EditableComboFilterKey(benchmark::State& state) {
    Setup s;
    if (!s.fontsOpen) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    auto* combo = s.place<qv::QVEditableComboBox>(400);
    qv::QVWidget::setFocusedWidget(combo, 0);
    Setup::key(combo, '1');
    s.viewport->root->layoutWindowTree();
    const int32_t before = combo->getItemCount();
    int32_t rows = 0;
    for (auto _ : state) {
        Setup::key(combo, '2');
        s.viewport->root->layoutWindowTree();
        state.PauseTiming();
        rows = combo->getItemCount();
        state.counters["before"] = before;
        qv::WidgetEvent back(qv::kEventKeyDown);
        back.target = combo;
        back.key = 14;
        qv::QVWidget::invokeEvent(combo, back);
        s.viewport->root->layoutWindowTree();
        state.ResumeTiming();
    }
    state.counters["filtered"] = rows;
    {
        qv::InstantAnimationScope instant;
        combo->closeDropdown();
    }
    combo->removeAndDelete();
}
BENCHMARK(BM_EditableComboFilterKey)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
