// The hierarchical list view with label cells: (a) one item inserted into
// an expanded level of 1,000 rows, with the synchronisation and layout
// that follow; (b) expandAll of a three-level source of 1,000 items
// (10 x 9 x 10) and the layout that follows.
#include <benchmark/benchmark.h>

#include <string>

#include "base/ui_config.h"
#include "label_cells.h"
#include "ui/core/widget_context.h"
#include "ui/lists/list_view.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"

namespace {

using qv::bench::LabelCells;

// The view is a tree-mode list owned by root, and the source is filled through add() before
// attach() connects it, so building the items causes no view updates. Each benchmark then changes
// the source or the expansion state and calls layoutWindowTree(), which brings the rows up to
// date.
struct ViewFixture {
    ViewFixture() {
        fonts.open();
        qv::setThreadUIConfig(&scoped.context.config);
        root.setRect({0, 0, 800, 600});
        view = new qv::QVListView;
        root.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 800, 600});
        view->setTree(true);
    }
    ~ViewFixture() {
        // The view must go first: this runs before the thread's configuration is cleared and
        // before the members it uses, strings and cells, are destroyed.
        root.deleteAllChildren();
        qv::setThreadUIConfig(nullptr);
    }
    qv::ItemIndex add(const std::string& text, qv::ItemIndex parent) {
        return strings.appendItem(parent, new qv::StringItem(jx::ImmutableString(text)), true);
    }
    void attach() {
        // The expand-all benchmark attaches the same source again in each iteration. Passing null
        // in between means the second call never receives the source that is already set.
        view->setSourceAndDelegate(nullptr, nullptr, true);
        view->setSourceAndDelegate(&strings, &cells, true);
        root.layoutWindowTree();
    }
    qv::ScopedWidgetContext scoped;
    qv::test::LabelFonts fonts;
    qv::StringItemSource strings;
    LabelCells cells;
    qv::QVWidget root;
    qv::QVListView* view = nullptr;
};

void BM_ListViewInsertIntoExpandedLevel(benchmark::State& state) {
    ViewFixture f;
    const qv::ItemIndex parent = f.add("Parent", f.strings.rootIndex());
    for (int i = 0; i < 1000; ++i) f.add("Item " + std::to_string(i), parent);
    f.attach();
    // The row pointer is used unchecked, so the parent must already have a row; attach() ends with
    // the layout pass for that reason.
    f.view->rowOfItem(parent, false)->setExpanded(true, false);
    f.root.layoutWindowTree();
    for (auto _ : state) {
        // The new item takes row 500 and pushes the old one to 501. Removing childAt(500)
        // afterwards therefore takes out the new item, and the level is back to 1,000 rows for the
        // next iteration.
        const qv::ItemIndex before = f.strings.childAt(500, parent);
        f.strings.insertItemBefore(before, new qv::StringItem(jx::ImmutableString("New")), false);
        f.root.layoutWindowTree();
        state.PauseTiming();
        f.strings.removeItem(f.strings.childAt(500, parent), false);
        f.root.layoutWindowTree();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListViewInsertIntoExpandedLevel)->Unit(benchmark::kMicrosecond);

void BM_ListViewExpandAllThreeLevels(benchmark::State& state) {
    ViewFixture f;
    for (int a = 0; a < 10; ++a) {
        const qv::ItemIndex top = f.add("Top " + std::to_string(a), f.strings.rootIndex());
        for (int b = 0; b < 9; ++b) {
            const qv::ItemIndex mid = f.add("Mid " + std::to_string(b), top);
            for (int c = 0; c < 10; ++c) f.add("Leaf " + std::to_string(c), mid);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The tree state outlives an iteration, so without this the second expandAll would find
        // its nodes already expanded.
        f.view->treeState.clear();
        f.attach();
        state.ResumeTiming();
        f.view->expandAll(false);
        f.root.layoutWindowTree();
    }
}
BENCHMARK(BM_ListViewExpandAllThreeLevels)->Unit(benchmark::kMillisecond);

} // namespace
