#pragma once
// A tree view fixture for the row engine: a source whose cells are plain
// widgets of a height chosen per item (a node's value, 20 when 0), a view
// whose rows get a small fixed expander, and helpers that settle layout,
// scroll and look rows up.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "base/animation_manager.h"
#include "test_tree_source.h"
#include "ui/core/widget_context.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/lists/trees/tree_view.h"

namespace qv::test {

class SizedTreeSource : public qv::testing::TestTreeSource {
public:
    QVWidget* createItemWidget(ItemIndex index, int32_t, QVWidget* reuse, ItemSourceViewer*,
                               int32_t& extra) override {
        Node* n = nodeOf(index);
        const int32_t h = n && n->value > 0 ? n->value : 20;
        QVWidget* w = reuse && jx::typedObjectCast<QVWidget>(reuse) ? reuse : new QVWidget;
        w->setLayoutParams(fixedSize(100, h));
        extra = 1;
        return w;
    }
    // One column that does not expand: a row has empty space right of its cell.
    void describeColumn(int32_t, ColumnInfo& out) override { out = ColumnInfo{}; }
};

class EngineTreeView : public QVTreeView {
public:
    void onRowBound(QVVirtualTreeRow* row) override {
        if (WidgetContext* c = WidgetContext::current()) boundAtNesting = c->nestingCount;
        row->expander.setLayoutParams(fixedSize(10, 10));
        QVTreeView::onRowBound(row);
    }
    // Counts the layout requests that reach the view from below.
    int32_t onLayoutInvalidated(int32_t level) override {
        ++layoutRequests;
        return QVTreeView::onLayoutInvalidated(level);
    }
    int32_t layoutRequests = 0;
    // The UI context's nesting count when a row was last bound.
    int32_t boundAtNesting = -1;
};

class TreeEngineTest : public ListBoxTest {
protected:
    TreeEngineTest() {
        view = new EngineTreeView;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 300, 200});
        view->setRowSpacing(0);
    }
    ~TreeEngineTest() override {
        if (view) view->setSource(nullptr);
        panel->deleteAllChildren();
    }
    void attach() {
        view->setSource(&src);
        settle();
    }
    // Lays out until no pass is pending.
    void settle() {
        for (int32_t i = 0; i < 20; ++i) {
            layout();
            if (!view->engine.passPending() && !view->pendingLayoutLevel()) break;
        }
    }
    void scrollTo(int64_t y) {
        view->scrollTo({0, int32_t(y)}, true);
        settle();
    }
    ItemIndex item(std::initializer_list<int32_t> path) {
        qv::testing::TestTreeSource::Node* n = src.root();
        for (int32_t r : path) n = n->kids[size_t(r)].get();
        return src.indexOf(n);
    }
    // Random edits of the top level for the invariant tests: an insertion
    // of one to three rows or, with more than five, a removal of one or two.
    template <class Pick> void insertRandomTopLevelRows(Pick&& pick) {
        const int32_t count = int32_t(src.root()->kids.size());
        src.insert(view->rootItem(), {{pick(count + 1), 1 + pick(3)}});
    }
    template <class Pick> void removeRandomTopLevelRows(Pick&& pick) {
        const int32_t count = int32_t(src.root()->kids.size());
        if (count <= 5) return;
        const int32_t a = pick(count - 2);
        src.remove(view->rootItem(), {{a, a + pick(2)}});
    }
    QVVirtualTreeRow* rowOf(const ItemIndex& i) { return view->engine.realisedRowOf(i); }
    int32_t viewportY(QVVirtualTreeRow* r) { return view->engine.rowViewportY(r); }
    ScrollInfo scroll() { return view->getScrollInfo(); }
    // The rows in display order that show their own part.
    std::vector<QVVirtualTreeRow*> shownRows() {
        std::vector<QVVirtualTreeRow*> out;
        for (QVVirtualTreeRow* r = view->rowContainer.rowAt(0); r; r = r->nextRowInOrder(true))
            if (!r->parked) out.push_back(r);
        return out;
    }

    SizedTreeSource src;
    EngineTreeView* view = nullptr;
};

// The fixture on a manual animation clock, stepped frame by frame.
class AnimatedTreeTest : public TreeEngineTest {
protected:
    AnimatedTreeTest() { setCurrentAnimationManager(&manager); }
    ~AnimatedTreeTest() override {
        if (view) {
            view->stopAllExpandAnimations(false);
            view->stopAllRowAnimations();
        }
        setCurrentAnimationManager(nullptr);
    }
    // One frame: the clock moves, the animations step, layout settles.
    void frame(double seconds) {
        animClock += seconds;
        manager.update();
        settle();
    }

    double animClock = 0;
    AnimationManager manager{&animClock};
};

// For the printers of test cases: a case printed as raw bytes shows (and
// reads) the padding between its fields, which is never set.
inline const char* revealModeName(ExpandRevealMode mode) {
    return mode == ExpandRevealMode::TopFirst ? "top first" : "drawer";
}

} // namespace qv::test
