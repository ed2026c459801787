// Scrolling: one frame of a fling over a container of 10,000 child widgets
// (the scroller's step, scrollTo, the bars kept in step and the repaint
// with culling), and one pool update with all 16 scrollers flinging.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/wake_up.h"
#include "manual_clock.h"
#include "render/draw_list.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/kinetic_scroll_record.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/widgets_library.h"

namespace {

using qv::bench::ManualClock;

// Drives kinetic scrolling with a hand-moved clock, so a fling runs the same way whatever the real
// speed of the machine. Setup binds that clock and a scroller pool to the toolkit's globals and
// undoes the bindings to its own objects at the end; it is declared before the widgets, which are
// therefore destroyed while it still stands. The loops advance the clock and the pool by one frame
// per iteration, and restart flings that have ended with the timing paused.
constexpr double kFrame = 1.0 / 60.0;

struct Setup {
    // The clock is bound and the record maker set before the pool is made; the context then lends
    // the pool to the widgets.
    Setup() {
        qv::bindBackend(&clock);
        qv::KineticScrollPool::recordMaker = &qv::makeKineticScrollRecord;
        qv::QVWidget::installKineticScrollHooks();
        pool = std::make_unique<qv::KineticScrollPool>();
        scoped.context.kineticScrollPool = pool.get();
        qv::QVWidget::scrollInstantMode = false;
    }
    // The scrollers are released while the pool is still in the context and the clock still bound.
    // After that the globals no longer point at members about to be destroyed.
    ~Setup() {
        pool->releaseAll();
        scoped.context.kineticScrollPool = nullptr;
        qv::bindBackend(nullptr);
    }
    // A fast upward drag released at once: the container flings down.
    void fling(qv::QVWidget* container) {
        qv::KineticScroller* k = qv::QVWidget::getKineticScroller(container);
        if (!k) return;
        k->beginDrag();
        // Ten moves of 30 px, 10 ms apart: 300 px in 0.1 s, or 3,000 px per second. The clock
        // moves before each drag so that no two samples share a time.
        for (int i = 0; i < 10; ++i) {
            clock.now += 0.01;
            k->dragBy({0, -30}, 0);
        }
        k->fling(0.8);
    }
    kmo_test::LeastProcessEnv env;
    ManualClock clock;
    qv::ScopedWidgetContext scoped;
    std::unique_ptr<qv::KineticScrollPool> pool;
};

// A 400 x 600 container around a column of `rows` widgets 20 px high.
qv::QVScrollContainer* makeContainer(qv::QVWidget& root, int rows) {
    auto* sc = new qv::QVScrollContainer;
    sc->vBar.setLayoutParams(
        {qv::kUnsetLength, 10, qv::kUnsetLength, qv::kUnsetLength, qv::kUnsetLength, qv::kUnsetLength});
    auto* column = new qv::QVBoxLayout(qv::QVBoxLayout::kAxisY);
    for (int i = 0; i < rows; ++i) {
        auto* row = new qv::QVWidget;
        row->setLayoutParams(
            {qv::kUnsetLength, qv::kUnsetLength, qv::kUnsetLength, qv::kUnsetLength, 20, qv::kUnsetLength});
        column->insertChild(row, 0, nullptr, 0);
    }
    sc->root.insertChild(column, 0, nullptr, 0);
    root.insertChild(sc, 0, nullptr, 0);
    sc->setRect({0, 0, 400, 600});
    // Lays the tree out before returning, so the container knows its content: 10,000 rows of 20 px
    // are 200,000 px behind a 600 px view.
    root.layoutWindowTree();
    return sc;
}

void BM_FlingFrameOver10000Children(benchmark::State& state) {
    Setup setup;
    qv::QVWidget root;
    root.setRect({0, 0, 400, 600});
    qv::QVScrollContainer* sc = makeContainer(root, 10000);
    qv::DrawList list;
    qv::PaintProps props;
    for (auto _ : state) {
        qv::KineticScroller* k = qv::QVWidget::getScrollPoolEntry(sc);
        // The entry is looked up again in each frame, since a scroller that has come to rest may
        // no longer be flinging or may be absent.
        if (!k || k->state() != qv::KineticScroller::kFlinging) {
            state.PauseTiming();
            // Every fling starts from the same offset, far from both ends of the content.
            sc->scrollTo({0, 50000}, true);
            setup.fling(sc);
            state.ResumeTiming();
        }
        // The clock and the pool's step advance by the same 1/60 s.
        setup.clock.now += kFrame;
        setup.pool->update(kFrame);
        // Without this the commands of every earlier frame would pile up in the list.
        list.clear();
        root.paintRoot(list, props);
    }
    // Flings start at 50000, so ending exactly there means the scroller moved nothing.
    if (sc->getScrollInfo().y == 50000) state.SkipWithError("the fling did not move the container");
}
BENCHMARK(BM_FlingFrameOver10000Children)->Unit(benchmark::kMicrosecond);

void BM_PoolUpdate16Flinging(benchmark::State& state) {
    Setup setup;
    qv::QVWidget root;
    root.setRect({0, 0, 400, 600});
    std::vector<qv::QVScrollContainer*> containers;
    for (int i = 0; i < 16; ++i) containers.push_back(makeContainer(root, 200));
    for (auto _ : state) {
        // Fewer than 16 active scrollers means at least one has stopped; the restart below keeps
        // every timed update at full load.
        if (setup.pool->activeCount() < 16) {
            state.PauseTiming();
            for (qv::QVScrollContainer* sc : containers) {
                qv::KineticScroller* k = qv::QVWidget::getScrollPoolEntry(sc);
                // Containers still in flight are left alone.
                if (k && k->state() == qv::KineticScroller::kFlinging) continue;
                // 200 rows make 4,000 px, so 1000 leaves 2,400 px to run before the end at 3,400.
                sc->scrollTo({0, 1000}, true);
                setup.fling(sc);
            }
            state.ResumeTiming();
        }
        setup.clock.now += kFrame;
        setup.pool->update(kFrame);
    }
}
BENCHMARK(BM_PoolUpdate16Flinging)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
