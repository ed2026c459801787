// The cascade on a panel of 2,000 widgets (40 rows of 50 cells with type
// and code classes, a few ids, nested boxes) under a generated sheet of
// about 500 rules: matching alone, a full restyle after a new generation,
// the restyle after one widget's hover changes, and a clean pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"

namespace {

using namespace qv;

// Five rules for each of 100 class numbers, plus :root, make 501.
std::string generatedSheet() {
    std::string s = ":root { --accent: #3366cc; --pad: 3px }\n";
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        // Adding to 100000 keeps the colour at six digits: i = 7 gives #100007, a valid hex
        // colour.
        s += ".c" + n + " { color: #" + std::to_string(100000 + i) + "; padding: var(--pad) }\n";
        s += ".row .c" + n + ":hover { background-color: var(--accent) }\n";
        s += "box > .c" + n + ":first-child { margin: calc(1em + 2px) }\n";
        s += "#id" + n + " .c" + n + ":focus { border: 1px solid red; transition: color 200ms }\n";
        s += ".c" + n + "::before { content: \"x\"; width: 4px }\n";
    }
    return s;
}

// A widget tree with its own style context, resolved once by the constructor, so that a benchmark
// starts from a styled panel.
struct Panel {
    ScopedWidgetContext scoped;
    QVWidget root;
    css::StyleContextHolder holder;
    std::vector<QVWidget*> cells;
    Panel() {
        // The flag marks the root as owner of a context and is set before the holder is asked to
        // provide one.
        root.flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(root);
        css::loadStyleSheetText(context(), generatedSheet(), 400);
        for (int r = 0; r < 40; ++r) {
            auto* box = new QVWidget;
            root.insertChild(box, 0, nullptr, 0);
            // Rows 0, 10, 20 and 30 get an id, so the #id rules with other numbers find no
            // ancestor here.
            if (r % 10 == 0) box->setId(QVID(("id" + std::to_string(r)).c_str()));
            auto* row = new QVWidget;
            box->insertChild(row, 0, nullptr, 0);
            row->setCssClass(jx::ImmutableString("row"));
            for (int c = 0; c < 50; ++c) {
                auto* cell = new QVWidget;
                row->insertChild(cell, 0, nullptr, 0);
                // Row 0 takes c0 to c49, row 1 c50 to c99, and row 2 starts at c0 again, so each
                // class number is on 20 of the 2,000 cells.
                cell->addClass(QVID(("c" + std::to_string((r * 50 + c) % 100)).c_str()));
                cells.push_back(cell);
            }
        }
        root.resolveStyle();
    }
    ~Panel() {
        // The children go first, while the context they were styled with is still attached to the
        // root. The pointers in cells dangle from here on.
        root.deleteAllChildren();
        holder.detach(root);
    }
    // The cast is unchecked and relies on the holder having made an EngineStyleContext.
    css::EngineStyleContext* context() { return static_cast<css::EngineStyleContext*>(holder.context); }
};

void BM_CollectMatchingRules(benchmark::State& state) {
    Panel p;
    std::vector<css::MatchedRule> out;
    for (auto _ : state)
        for (QVWidget* c : p.cells) {
            p.context()->collectMatchingRules(c->styleNode, out);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetLabel(std::to_string(p.cells.size()) + " widgets");
}
BENCHMARK(BM_CollectMatchingRules)->Unit(benchmark::kMillisecond);

void BM_FullRestyle(benchmark::State& state) {
    Panel p;
    for (auto _ : state) {
        // Without a new generation, passes after the first would find the tree clean and measure
        // what BM_CleanPass does.
        p.context()->bumpGeneration();
        benchmark::DoNotOptimize(p.root.resolveStyle());
    }
}
BENCHMARK(BM_FullRestyle)->Unit(benchmark::kMillisecond);

void BM_OneHoverChange(benchmark::State& state) {
    Panel p;
    size_t i = 0;
    for (auto _ : state) {
        // Walks the cells in order and wraps round after 2,000, so successive iterations touch
        // different cells.
        QVWidget* cell = p.cells[i++ % p.cells.size()];
        p.scoped.context.hovered = cell;
        cell->invalidateStyle();
        benchmark::DoNotOptimize(p.root.resolveStyle());
    }
    // The panel deletes its cells when the function returns, so the widget context must not keep
    // pointing at one.
    p.scoped.context.hovered = nullptr;
}
BENCHMARK(BM_OneHoverChange)->Unit(benchmark::kMicrosecond);

void BM_CleanPass(benchmark::State& state) {
    Panel p;
    // Nothing is invalidated between passes, and the constructor has already resolved the tree, so
    // even the first iteration is a clean one.
    for (auto _ : state) benchmark::DoNotOptimize(p.root.resolveStyle());
}
BENCHMARK(BM_CleanPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
