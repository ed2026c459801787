// The tree view over a source of 10,000 items in an 800 x 600 view; every
// figure includes the update pass that follows the change. The animated
// expansion reports its time per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/animation_manager.h"
#include "bench/ui/lists/label_cells.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/proxy_source.h"
#include "ui/lists/trees/tests/test_tree_source.h"
#include "ui/lists/trees/tree_view.h"

namespace {

using qv::testing::TestTreeSource;

// Leaves whose value is 1 carry the filter term.
class BenchSource : public TestTreeSource {
public:
    // An index without a node gets "item", like a node whose value is 0, so only marked leaves can
    // match "needle".
    jx::Variant getItemValue(qv::ItemIndex index, int32_t) override {
        jx::Variant v;
        Node* n = nodeOf(index);
        v.setString(jx::ImmutableString(n && n->value ? "needle" : "item"));
        return v;
    }
};

// Cells are plain widgets of a fixed size, so the figures are the row
// engine's and not text layout's.
class FixedCells : public qv::bench::PlainCells {
public:
    qv::QVWidget* createItemWidget(qv::ItemSource*, qv::ItemSourceViewer*, qv::ItemIndex, int32_t,
                                   qv::QVWidget* reuse, int32_t& extra) override {
        // A recycled widget gets the same layout parameters as a new one, so the two cannot differ
        // in size.
        qv::QVWidget* w = reuse ? reuse : new qv::QVWidget;
        w->setLayoutParams({qv::kUnsetLength, 200, qv::kUnsetLength, 20, 20, 20});
        extra = 1;
        return w;
    }
};

// Holds 100 folders of 10 subfolders of 9 leaves, 10,100 items in all, shown directly or through
// the proxy. Benchmarks change the view, source or proxy and then call settle(), which runs the
// passes the change asked for.
struct TreeFixture {
    explicit TreeFixture(bool filtered) {
        root.setRect({0, 0, 800, 600});
        for (int32_t a = 0; a < 100; ++a) {
            // Each call adds one more folder to the root, and back() then picks up the one just
            // added.
            src.fill(src.root(), 1);
            TestTreeSource::Node* folder = src.root()->kids.back().get();
            src.fill(folder, 10);
            for (auto& sub : folder->kids) {
                src.fill(sub.get(), 9);
                // The counter runs on across folders, so leaves 100, 200, up to 9000 are marked,
                // 90 in all. The first folder holds leaves 1 to 90 and has none; the second holds
                // 91 to 180 and has leaf 100.
                for (auto& leaf : sub->kids) leaf->value = (++leaves % 100) == 0;
            }
        }
        view = new qv::QVTreeView;
        root.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 800, 600});
        if (filtered) {
            proxy.setFilterMode(true);
            proxy.setInput(&src);
            view->setSource(&proxy, &cells);
        } else {
            view->setSource(&src, &cells);
        }
        settle();
    }
    ~TreeFixture() {
        // Members are destroyed in reverse order, so cells, proxy and src would go before root and
        // the view it owns. Detaching the source and deleting the view here keeps the view from
        // outliving what it points to.
        view->setSource(nullptr);
        root.deleteAllChildren();
    }
    void settle() {
        // Lays out at least once and repeats while the engine still has a pass pending. The limit
        // of 20 ends the loop even if each pass asks for another.
        for (int32_t i = 0; i < 20; ++i) {
            root.layoutWindowTree();
            if (!view->engine.passPending()) break;
        }
    }
    void expandAll() {
        // Taken from the view, so the indexes belong to the proxy when the fixture is filtered and
        // to src otherwise.
        qv::ItemSource* s = view->source();
        for (qv::ItemIndex a = s->firstChild(s->rootIndex()); a.isValid(); a = s->nextSibling(a)) {
            // Writes to the tree state directly for the two levels that have children. The view is
            // told once, by noteStructureChange() after the loops, instead of once for each of the
            // 1,100 nodes.
            view->treeState.setExpanded(a, true);
            for (qv::ItemIndex b = s->firstChild(a); b.isValid(); b = s->nextSibling(b))
                view->treeState.setExpanded(b, true);
        }
        view->noteStructureChange();
        settle();
    }

    qv::ScopedWidgetContext scoped;
    qv::QVWidget root;
    BenchSource src;
    qv::ProxySourceFilterSort proxy;
    FixedCells cells;
    qv::QVTreeView* view = nullptr;
    int32_t leaves = 0;
};

void BM_TreeExpandEveryBranch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Expanding uses up the collapsed starting state, so every iteration gets a new fixture,
        // built and destroyed with the timer paused.
        auto f = std::make_unique<TreeFixture>(false);
        state.ResumeTiming();
        f->expandAll();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TreeExpandEveryBranch)->Unit(benchmark::kMillisecond);

void BM_TreeFilterNarrowAndBack(benchmark::State& state) {
    TreeFixture f(true);
    f.expandAll();
    for (auto _ : state) {
        // Both directions are timed together. Each of the 90 matches sits in its own subfolder and
        // folder, so with ancestors kept 90 + 90 + 90 = 270 items pass the narrow filter.
        f.proxy.setFilterText(jx::ImmutableString("needle"));
        f.settle();
        f.proxy.setFilterText(jx::ImmutableString(""));
        f.settle();
    }
}
BENCHMARK(BM_TreeFilterNarrowAndBack)->Unit(benchmark::kMillisecond);

void BM_TreePageDown(benchmark::State& state) {
    TreeFixture f(false);
    f.expandAll();
    for (auto _ : state) {
        state.PauseTiming();
        f.view->scrollTo({0, 0}, true);
        f.settle();
        state.ResumeTiming();
        // The expanded content is 10,100 rows x 20 pixels = 202,000 pixels. A hundred pages of at
        // most 600 pixels cover 60,000, so the view never reaches the end, where a key would have
        // nothing to scroll.
        for (int32_t page = 0; page < 100; ++page) {
            qv::WidgetEvent e(qv::kEventKeyDown);
            e.target = f.view;
            e.key = 24;
            f.view->onKey(e);
            // Settling after each key makes the next one start from a finished layout, as separate
            // key presses would.
            f.settle();
        }
    }
    // Rate and invert together give elapsed time divided by the value, here the number of pages:
    // iterations x 100.
    state.counters["per_page_ms"] = benchmark::Counter(
        double(state.iterations()) * 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreePageDown)->Unit(benchmark::kMillisecond);

void BM_TreeThumbJumpToTheMiddle(benchmark::State& state) {
    TreeFixture f(false);
    f.expandAll();
    for (auto _ : state) {
        state.PauseTiming();
        f.view->scrollTo({0, 0}, true);
        f.settle();
        state.ResumeTiming();
        f.view->scrollTo({0, int32_t(f.view->getScrollInfo().yMax / 2)}, true);
        f.settle();
    }
}
BENCHMARK(BM_TreeThumbJumpToTheMiddle)->Unit(benchmark::kMicrosecond);

// One folder of 500 leaves opening animated (argument 1: capped at 30
// rows, 1.0 x the 600 pixel view of 20 pixel rows; argument 0: uncapped,
// revealed linearly in pixels), at 60 frames a second; each frame is the
// animation step and the pass that follows it.
void BM_TreeAnimatedExpandFrame(benchmark::State& state) {
    double clock = 0;
    // The manager reads time through this pointer, so adding to clock is what moves the animations
    // on.
    qv::AnimationManager manager(&clock);
    qv::setCurrentAnimationManager(&manager);
    {
        // The inner block destroys the fixture, and with it the view, while the animation manager
        // is still the current one.
        TreeFixture f(false);
        TestTreeSource::Node* big = f.src.root()->kids[1].get();
        big->kids.clear();
        f.src.fill(big, 500);
        f.view->setExpandAnim(true);
        f.view->setExpandAnimMaxHeight(state.range(0) ? 1.0f : 0.0f);
        // The folder's children were replaced in the source's own nodes, so the view is rebuilt
        // before the folder is used.
        f.view->resetView();
        f.settle();
        const qv::ItemIndex folder = f.src.indexOf(big);
        int64_t frames = 0;
        for (auto _ : state) {
            state.PauseTiming();
            {
                // The block limits the instant mode to the collapse. If it lasted until the next
                // setExpanded(), the opening would have no frames to measure.
                qv::InstantAnimationScope instant;
                f.view->setExpanded(folder, false);
            }
            f.settle();
            f.view->setExpanded(folder, true);
            f.settle();
            state.ResumeTiming();
            // Ends when the view has no expansion left in progress, which depends on the clock
            // advancing in each turn. The number of frames follows from the animation and is
            // counted, not assumed.
            while (!f.view->expandAnimations.empty()) {
                clock += 1.0 / 60;
                manager.update();
                f.settle();
                ++frames;
            }
            state.PauseTiming();
            // The run must have shown the subtree's rows.
            if (!f.view->engine.realisedRowOf(f.src.indexOf(big->kids[20].get())))
                state.SkipWithError("the subtree did not open");
            state.ResumeTiming();
        }
        // Gives the average number of frames per opening; the lower bound of 1 avoids dividing by
        // zero if no iteration ran.
        state.counters["frames"] = double(frames) / double(std::max<int64_t>(state.iterations(), 1));
        state.counters["per_frame_ms"] =
            benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    // The manager is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    qv::setCurrentAnimationManager(nullptr);
}
BENCHMARK(BM_TreeAnimatedExpandFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
