// Menus: showing a menu of a 10,000-item MenuItemSource (list filled, laid
// out and placed below its anchor), and one Down key step through it with
// the layout that follows. The "rows" counter is the number of row widgets
// that exist: only the visible band is realised.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/animation_manager.h"
#include "popup_bench_setup.h"
#include "ui/core/viewport_root.h"
#include "ui/menus/menu_window.h"

namespace {

constexpr int32_t kItems = 10000;

struct Setup : qv::bench::PopupSetup {
    Setup() {
        anchor = new qv::QVWidget;
        anchor->flags |= qv::QVWidget::kFocusable;
        viewport->root->insertChild(anchor, 0, nullptr, 0);
        anchor->setRect({100, 100, 120, 24});
        for (int32_t i = 0; i < kItems; ++i)
            items.appendItem(new qv::MenuItem(jx::ImmutableString("Item " + std::to_string(i)), ::QVID(), 0));
    }
    ~Setup() { anchor->removeAndDelete(); }
    qv::QVMenuWindow* show() {
        auto* m = new qv::QVMenuWindow(anchor, ::QVID("bench"), 0);
        qv::MenuShowRequest r;
        r.source = &items;
        r.root = items.rootIndex();
        r.initialRow = 0;
        m->showMenu(r);
        return m;
    }
    static void close(qv::QVMenuWindow* m) {
        qv::InstantAnimationScope instant;
        m->close();
    }

    qv::QVWidget* anchor = nullptr;
    qv::MenuItemSource items;
};

void BM_MenuShow(benchmark::State& state) {
    Setup s;
    if (!s.fontsOpen) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    int32_t rows = 0;
    for (auto _ : state) {
        qv::QVMenuWindow* m = s.show();
        benchmark::DoNotOptimize(m->getRect());
        state.PauseTiming();
        rows = m->list.rowContainer.childCount();
        Setup::close(m);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MenuShow)->Unit(benchmark::kMillisecond);

void BM_MenuKeyStep(benchmark::State& state) {
    Setup s;
    if (!s.fontsOpen) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    qv::QVMenuWindow* m = s.show();
    for (auto _ : state) {
        qv::WidgetEvent down(qv::kEventKeyDown);
        down.key = qv::key::kDown;
        qv::QVWidget::invokeEvent(&m->list, down);
        s.viewport->root->layoutWindowTree();
    }
    state.counters["rows"] = m->list.rowContainer.childCount();
    state.counters["current"] = m->getCurrentItem().row;
    Setup::close(m);
}
BENCHMARK(BM_MenuKeyStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
