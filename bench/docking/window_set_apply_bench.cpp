// Applying a stored arrangement of 40 dock windows in 10 tab groups onto the
// live docks, where the same windows stand grouped and split differently:
// capture, taking the docks apart, merge, placement and rebuild on the real
// dock widgets, with animations instant. Two arrangements are applied in
// turn, so every apply moves every window. Floor: within 16 ms, one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/animation_manager.h"
#include "base/text_id.h"
#include "base/ui_config.h"
#include "bench/docking/arrangements.h"
#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "docking/docking_library.h"
#include "docking/window_manager.h"
#include "docking/window_set.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/widgets/widgets_library.h"

namespace {

// A named arrangement to store.
std::unique_ptr<qv::WindowSet> arrangement(const char* name, const std::vector<int>& order, int rows) {
    auto set = std::make_unique<qv::WindowSet>();
    set->setName(jx::ImmutableString(name));
    qv::bench::fillArrangement(*set, order, rows);
    return set;
}

struct Desk {
    Desk() {
        qv::setThreadUIConfig(&scoped.context.config);
        qv::setCurrentAnimationManager(&animations);
        qv::installStandardWidgetTypes();
        qv::registerStandardWidgets(qv::processWidgetFactories());
        qv::registerDockingWidgets(qv::processWidgetFactories());
        desktop.setRect({0, 0, 1600, 1000});
        container = new qv::QVDockContainer;
        desktop.insertChild(container, 0, nullptr, 0);
        container->setRect({0, 0, 1600, 1000});
        manager.setDesktop(&desktop);
        manager.setMainDockContainer(container);
        std::vector<int> order(40);
        for (int i = 0; i < 40; ++i) {
            order[size_t(i)] = i;
            manager.registerWindowType(
                jx::ImmutableString("T" + std::to_string(i)),
                [] { return static_cast<qv::QVWindow*>(new qv::QVDockWindow); }, 0, 0);
        }
        manager.storeWindowSet(arrangement("rows", order, 2));
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        manager.storeWindowSet(arrangement("shuffled", order, 3));
        apply("rows");
    }
    ~Desk() {
        desktop.deleteAllChildren();
        qv::WidgetAnimations::processDeferredDeletes();
        qv::setCurrentAnimationManager(nullptr);
        qv::setThreadUIConfig(nullptr);
    }
    void apply(const char* name) {
        {
            qv::InstantAnimationScope instant;
            manager.applyWindowSetById(QVID(name).value);
        }
        settle();
    }
    // What the frames after an apply do: the fades end, dropped widgets go.
    void settle() {
        clock += 1.0;
        animations.update();
        qv::WidgetAnimations::processDeferredDeletes();
    }

    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
    double clock = 0;
    qv::AnimationManager animations{&clock};
    qv::QVWidget desktop;
    qv::QVDockContainer* container = nullptr;
    qv::WindowManager manager;
};

void BM_ApplyFortyWindows(benchmark::State& state) {
    Desk desk;
    bool shuffled = true;
    for (auto _ : state) {
        bool applied = false;
        {
            qv::InstantAnimationScope instant;
            applied = desk.manager.applyWindowSetById(QVID(shuffled ? "shuffled" : "rows").value);
        }
        shuffled = !shuffled;
        state.PauseTiming();
        desk.settle();
        // Every apply moves the same 40 windows.
        if (!applied || desk.manager.usedInstances() != 40) state.SkipWithError("an apply lost windows");
        state.ResumeTiming();
    }
    state.counters["open_windows"] = double(desk.manager.usedInstances());
}
BENCHMARK(BM_ApplyFortyWindows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
