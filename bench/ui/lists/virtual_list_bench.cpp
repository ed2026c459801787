// A QVListViewVirtual of 100,000 one-column string items in an 800 x 600
// viewport, each figure including the layout pass that follows: PageDown,
// the "selectall" shortcut, a descending sort by column 0 through the
// string source and through a filter-and-sort proxy, and a jump of the
// scroll position to the middle (the scroll bar's thumb dragged there).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/ui_config.h"
#include "label_cells.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/lists/proxy_source.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"

namespace {

using qv::bench::LabelCells;

// All strings are added before the view is connected, either directly to them or to a proxy in
// front of them. The benchmarks then drive the view by key event, shortcut, sort or scroll
// position, and call layoutWindowTree() so that the resulting layout is part of the figure. The
// view belongs to root.
struct ViewFixture {
    explicit ViewFixture(bool throughProxy = false) {
        fonts.open();
        qv::setThreadUIConfig(&scoped.context.config);
        for (int i = 0; i < 100000; ++i)
            strings.addString(jx::ImmutableString("Item " + std::to_string(i)), true);
        root.setRect({0, 0, 800, 600});
        view = new qv::QVListViewVirtual;
        root.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 800, 600});
        // The view takes a source together with a root index, and both must come from the same
        // object. With the proxy in use, that is the proxy's own root, not that of strings.
        qv::ItemSource* shown = &strings;
        if (throughProxy) {
            proxy.setInput(&strings);
            shown = &proxy;
        }
        view->setSourceAndRoot(shown, shown->rootIndex(), &cells);
        // Two passes run before any timing, so that layout work requested during the first is also
        // done here.
        root.layoutWindowTree();
        root.layoutWindowTree();
    }
    ~ViewFixture() {
        // Deletes the view while the thread's configuration is still set; the next line clears it.
        root.deleteAllChildren();
        qv::setThreadUIConfig(nullptr);
    }
    void key(int32_t code) {
        qv::WidgetEvent e(qv::kEventKeyDown);
        e.target = view;
        e.key = code;
        view->handleKey(e);
    }
    void report(benchmark::State& state) {
        // Counts the row widgets that exist at the end, which shows how few of the 100,000 items
        // have one.
        state.counters["realised_rows"] = double(view->rowContainer.childCount());
    }
    qv::ScopedWidgetContext scoped;
    qv::test::LabelFonts fonts;
    qv::StringItemSource strings;
    qv::ProxySourceFilterSort proxy;
    LabelCells cells;
    qv::QVWidget root;
    qv::QVListViewVirtual* view = nullptr;
};

void BM_VirtualListPageDown(benchmark::State& state) {
    ViewFixture f;
    int pages = 0;
    for (auto _ : state) {
        // After 100 timed pages the view returns to the top untimed. On the 101st iteration pages
        // is set to 1, because the key below is already the first of the new run. Even at one
        // pixel per row, 100 pages of 600 pixels stay short of row 100,000.
        if (++pages > 100) {
            state.PauseTiming();
            f.key(21); // Home
            f.root.layoutWindowTree();
            pages = 1;
            state.ResumeTiming();
        }
        f.key(qv::key::kPgDn);
        f.root.layoutWindowTree();
    }
    f.report(state);
}
BENCHMARK(BM_VirtualListPageDown)->Unit(benchmark::kMicrosecond);

void BM_VirtualListSelectAll(benchmark::State& state) {
    ViewFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, every iteration after the first would select rows that are already
        // selected.
        f.view->selection.clearSelection(true);
        f.root.layoutWindowTree();
        state.ResumeTiming();
        // The shortcut arrives as an event carrying the command's id in refId, so no key code is
        // set.
        qv::WidgetEvent e(qv::kEventShortcut);
        e.target = f.view;
        e.refId = QVID("selectall").value;
        f.view->handleKey(e);
        f.root.layoutWindowTree();
    }
    f.report(state);
}
BENCHMARK(BM_VirtualListSelectAll)->Unit(benchmark::kMicrosecond);

void BM_VirtualListSortDescending(benchmark::State& state) {
    const bool throughProxy = state.range(0) != 0;
    ViewFixture f(throughProxy);
    for (auto _ : state) {
        state.PauseTiming();
        // Sorts ascending first, untimed, so the timed descending sort has rows to move. Through
        // the proxy, only the proxy is asked to sort and the string source is left alone.
        if (throughProxy)
            f.proxy.sort(1, 0);
        else
            f.strings.sortByColumn(1, 0);
        // Lays out the ascending order now; otherwise that work would fall into the timed pass.
        f.root.layoutWindowTree();
        state.ResumeTiming();
        if (throughProxy)
            f.proxy.sort(2, 0);
        else
            f.strings.sortByColumn(2, 0);
        f.root.layoutWindowTree();
    }
    f.report(state);
}
BENCHMARK(BM_VirtualListSortDescending)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VirtualListJumpToMiddle(benchmark::State& state) {
    ViewFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.view->scrollTo({0, 0}, true);
        f.root.layoutWindowTree();
        // Read after a layout pass, so the extent is current, and before the timer resumes, so
        // only the jump and its layout are measured.
        const int32_t middle = int32_t(f.view->getScrollInfo().yMax / 2);
        state.ResumeTiming();
        f.view->scrollTo({0, middle}, true);
        f.root.layoutWindowTree();
    }
    f.report(state);
}
BENCHMARK(BM_VirtualListJumpToMiddle)->Unit(benchmark::kMicrosecond);

} // namespace
