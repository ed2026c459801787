// Menus: showing a menu of a 10,000-item MenuItemSource (list filled, laid
// out and placed below its anchor), and one Down key step through it with
// the layout that follows. The "rows" counter is the number of row widgets
// that exist: only the visible band is realised.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/animation_manager.h"
#include "base/backend_interface.h"
#include "base/message_queue.h"
#include "base/wake_up.h"
#include "testing/process_env/least_process_env.h"
#include "text/tests/label_test_support.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/menus/menu_window.h"
#include "ui/widgets/menus/menus_library.h"
#include "ui/widgets/widgets_library.h"

namespace {

class ManualClock : public qv::BackendI {
public:
    void wake() override {}
    double clock() override { return now; }
    void writeText(const char*) override {}
    double now = 1.0;
};

constexpr int32_t kItems = 10000;

struct Setup {
    Setup() : vm(&scoped.context) {
        qv::setCurrentMessageQueue(&queue);
        qv::bindBackend(&clock);
        qv::installStandardWidgetTypes();
        qv::installMenuWidgetTypes();
        fontsOpen = fonts.open();
        scoped.context.viewports = &vm;
        viewport = vm.allocateViewport();
        viewport->width = viewport->frameWidth = 1280;
        viewport->height = viewport->frameHeight = 800;
        viewport->root->setRect({0, 0, 1280, 800});
        vm.setActiveViewport(viewport->id);
        vm.platformWindowOption = false;
        anchor = new qv::QVWidget;
        anchor->flags |= qv::QVWidget::kFocusable;
        viewport->root->insertChild(anchor, 0, nullptr, 0);
        anchor->setRect({100, 100, 120, 24});
        for (int32_t i = 0; i < kItems; ++i)
            items.appendItem(new qv::MenuItem(jx::ImmutableString("Item " + std::to_string(i)), ::QVID(), 0));
    }
    ~Setup() {
        anchor->removeAndDelete();
        vm.destroyAll();
        scoped.context.viewports = nullptr;
        qv::bindBackend(nullptr);
        qv::setCurrentMessageQueue(nullptr);
    }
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

    kmo_test::LeastProcessEnv env;
    qv::test::LabelFonts fonts;
    bool fontsOpen = false;
    qv::MessageQueue queue;
    ManualClock clock;
    qv::ScopedWidgetContext scoped;
    qv::ViewportManager vm;
    qv::Viewport* viewport = nullptr;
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
