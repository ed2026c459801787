// A QVListBox of 1,000 rows with four label cells each: the first layout
// (measuring every row, solving the columns, placing the rows and the
// cells of the visible ones), and the relayout after a column drag, in
// which every row places its cells once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/ui_config.h"
#include "ui/core/widget_context.h"
#include "ui/lists/list_box.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"

namespace {

struct ListFixture {
    ListFixture() {
        fonts.open();
        qv::setThreadUIConfig(&scoped.context.config);
        root.setRect({0, 0, 800, 600});
        lb = new qv::QVListBox;
        root.insertChild(lb, 0, nullptr, 0);
        lb->setRect({0, 0, 800, 600});
        lb->setColumnSizing(qv::ColumnSizing::FullFixed);
        for (int r = 0; r < 1000; ++r) {
            auto* row = new qv::QVListRow;
            for (int c = 0; c < 4; ++c) {
                auto* label = new qv::QVLabel;
                label->setText(jx::ImmutableString("Cell " + std::to_string(r) + "." + std::to_string(c)));
                row->insertChild(label, 0, nullptr, 0);
            }
            lb->getContentRoot()->insertChild(row, 0, nullptr, 0);
        }
    }
    ~ListFixture() {
        root.deleteAllChildren();
        qv::setThreadUIConfig(nullptr);
    }
    qv::ScopedWidgetContext scoped;
    qv::test::LabelFonts fonts;
    qv::QVWidget root;
    qv::QVListBox* lb = nullptr;
};

void BM_ListBoxFirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<ListFixture>();
        state.ResumeTiming();
        f->root.layoutWindowTree();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListBoxFirstLayout)->Unit(benchmark::kMillisecond);

void BM_ListBoxRelayoutAfterColumnDrag(benchmark::State& state) {
    ListFixture f;
    f.root.layoutWindowTree();
    const double width = f.lb->columns()[0].width;
    auto* last = static_cast<qv::QVListRow*>(f.lb->getContentRoot()->lastChild());
    const uint32_t before = last->placements;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        f.lb->columns()[0].sizeOrWeight = wide ? width + 30 : width;
        f.lb->invalidateColumns();
        f.root.layoutWindowTree();
    }
    // Every row, the last one far outside the view included, placed its cells once per drag step.
    state.counters["last_row_placements_per_step"] =
        double(last->placements - before) / double(state.iterations());
}
BENCHMARK(BM_ListBoxRelayoutAfterColumnDrag)->Unit(benchmark::kMillisecond);

} // namespace
