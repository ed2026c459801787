#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

namespace {

using namespace qv;

// Every widget gets the same one-look set.
struct SheetContext : StyleContext {
    StyleVariantSet set;
    css::ComputedStyle style;
    SheetContext() { set.variants[0] = &style; }
    void updateWidgetStyle(CssNode& node, const css::ComputedStyle*) override {
        node.styleVariants = &set;
        node.resolvedGeneration = node.matchedGeneration = generation;
    }
};

struct Tree {
    ScopedWidgetContext scoped;
    SheetContext context;
    QVWidget root;
    std::vector<QVWidget*> leaves;
    Tree(int branches, int leavesPerBranch) {
        root.styleNode.styleContext = &context;
        for (int i = 0; i < branches; ++i) {
            auto* branch = new QVWidget;
            root.insertChild(branch, 0, nullptr, 0);
            for (int j = 0; j < leavesPerBranch; ++j) {
                auto* leaf = new QVWidget;
                branch->insertChild(leaf, 0, nullptr, 0);
                leaves.push_back(leaf);
            }
        }
        root.resolveStyle();
    }
    ~Tree() {
        root.deleteAllChildren();
        root.styleNode.styleContext = nullptr;
    }
};

// A clean tree returns at the root's first test.
void BM_CleanStylePass(benchmark::State& state) {
    Tree tree(32, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(tree.root.resolveStyle());
    state.SetLabel(std::to_string(tree.leaves.size()) + " leaves");
}
BENCHMARK(BM_CleanStylePass)->Arg(8)->Arg(64);

// One dirty leaf costs one path through the tree, not the tree.
void BM_OneDirtyLeaf(benchmark::State& state) {
    Tree tree(32, int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        QVWidget* leaf = tree.leaves[i++ % tree.leaves.size()];
        leaf->invalidateStyle();
        tree.root.resolveStyle();
    }
    state.SetLabel(std::to_string(tree.leaves.size()) + " leaves");
}
BENCHMARK(BM_OneDirtyLeaf)->Arg(8)->Arg(64);

// The keys of a row painted in order: the one-entry cache keeps the walk
// over preceding siblings linear in the row length.
void BM_SiblingRowKeys(benchmark::State& state) {
    ScopedWidgetContext scoped;
    StyleContext context;
    StyleVariantSet reader;
    css::ComputedStyle style;
    reader.variants[0] = &style;
    reader.marks = StyleVariantSet::kDependsOnAllPreceding;
    reader.siblingStateBits = QVWidget::kStateHovered;
    reader.siblingTakenMask = QVWidget::kStateHovered;
    QVWidget parent;
    for (int i = 0; i < state.range(0); ++i) {
        auto* w = new QVWidget;
        parent.insertChild(w, 0, nullptr, 0);
        w->styleNode.styleContext = &context;
        w->styleNode.styleVariants = &reader;
    }
    PaintProps props;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (QVWidget* c = parent.firstChild(); c; c = c->nextSibling())
            sum += c->computePaintStateKey(c->computeStyleState(), props, reader);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
    for (QVWidget* c = parent.firstChild(); c; c = c->nextSibling()) {
        c->styleNode.styleVariants = nullptr;
        c->styleNode.styleContext = nullptr;
    }
}
BENCHMARK(BM_SiblingRowKeys)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

} // namespace

BENCHMARK_MAIN();
