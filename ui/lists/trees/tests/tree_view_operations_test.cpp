// The tree view's public operations: expansion (the lazily loading source
// hears prepare-expand before the view marks an item expanded, runs heading
// the other way stop), the expansion signal, select-all by mode and reason,
// the value, the row relayout walk and the pointer moving to the view while
// a drag scrolls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_engine_fixture.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/proxy_source.h"
#include "ui/lists/tests/list_view_virtual_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

// Top-level items whose children are not known yet (flag 0x100) until the
// view asks for them; each request is recorded with whether the view had
// already marked the item expanded. `deliver` adds the children.
class LazyTreeSource : public SizedTreeSource {
public:
    struct Request {
        ItemIndex item;
        bool markedExpanded;
    };
    void fetchChildren(ItemIndex index) override {
        requests.push_back({index, state && state->isExpanded(index)});
    }
    void deliver(const ItemIndex& parent, int32_t count) {
        Node* n = nodeOf(parent);
        n->flags &= ~0x100u;
        insert(parent, {{0, count}});
    }
    int32_t requestsFor(const ItemIndex& item) const {
        int32_t n = 0;
        for (const Request& r : requests) n += r.item == item;
        return n;
    }

    ListviewTreeState* state = nullptr;
    std::vector<Request> requests;
};

class TreeLazyLoadTest : public TreeEngineTest {
protected:
    TreeLazyLoadTest() {
        view->setShowExpanderWhenUnknown(true);
        lazy.state = &view->treeState;
    }
    ~TreeLazyLoadTest() override { view->setSource(nullptr); }
    void build() {
        lazy.fill(lazy.root(), 5);
        for (auto& k : lazy.root()->kids) k->flags = 0x100;
        view->setSource(&lazy);
        settle();
    }
    ItemIndex top(int32_t i) { return lazy.childIndex(lazy.root(), i); }
    QVVirtualTreeRow* rowOf(const ItemIndex& i) { return view->engine.realisedRowOf(i); }
    WidgetPoint centreOf(QVWidget* w) {
        return QVWidget::convertBetween(w, {w->rect.width / 2, w->rect.height / 2}, root());
    }
    void clickAt(WidgetPoint p) {
        ctx().clock += 1.0;
        press(p.x, p.y);
        release(p.x, p.y);
        settle();
    }

    LazyTreeSource lazy;
};

enum class ExpandBy { ExpanderClick, RightKey, ReturnKey };

class TreeLazyExpandTest : public TreeLazyLoadTest, public ::testing::WithParamInterface<ExpandBy> {};

// The user opens an item whose children are not loaded: the source is asked
// for them before the view records the item as expanded, and the children
// it delivers later show under the item.
TEST_P(TreeLazyExpandTest, TheUserExpandingAnItemAsksTheSourceForItsChildren) {
    build();
    const ItemIndex item = top(2);
    QVVirtualTreeRow* row = rowOf(item);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->expander.getVisibility(), QVWidget::kVisible);
    lazy.requests.clear();
    switch (GetParam()) {
    case ExpandBy::ExpanderClick:
        clickAt(centreOf(&row->expander));
        break;
    case ExpandBy::RightKey:
    case ExpandBy::ReturnKey:
        // A click on the row's cell selects it and gives the view the keys.
        clickAt(centreOf(row->innerRow.lastChild()));
        ASSERT_EQ(view->currentItem(), item);
        ASSERT_EQ(QVWidget::getFocusedWidget(), view);
        lazy.requests.clear();
        key(GetParam() == ExpandBy::RightKey ? key::kRight : key::kEnter, true);
        key(GetParam() == ExpandBy::RightKey ? key::kRight : key::kEnter, false);
        settle();
        break;
    }
    ASSERT_EQ(lazy.requestsFor(item), 1);
    EXPECT_FALSE(lazy.requests[0].markedExpanded);
    EXPECT_TRUE(view->treeState.isExpanded(item));
    lazy.deliver(item, 2);
    settle();
    ASSERT_NE(rowOf(lazy.childIndex(lazy.nodeOf(item), 1)), nullptr);
    EXPECT_EQ(rowOf(top(3))->rect.y, rowOf(item)->rect.y + 3 * 20);
}

INSTANTIATE_TEST_SUITE_P(Input, TreeLazyExpandTest,
                         ::testing::Values(ExpandBy::ExpanderClick, ExpandBy::RightKey, ExpandBy::ReturnKey));

TEST_F(TreeLazyLoadTest, AnItemWithoutARowIsPreparedBeforeItIsMarkedAndTheRootAtAttachAndReset) {
    lazy.fill(lazy.root(), 40);
    for (auto& k : lazy.root()->kids) k->flags = 0x100;
    view->setSource(&lazy);
    ASSERT_EQ(lazy.requestsFor(lazy.rootIndex()), 1);
    settle();
    const ItemIndex far = top(35);
    ASSERT_EQ(rowOf(far), nullptr);
    lazy.requests.clear();
    view->setExpanded(far, true);
    ASSERT_EQ(lazy.requestsFor(far), 1);
    EXPECT_FALSE(lazy.requests[0].markedExpanded);
    EXPECT_TRUE(view->isExpanded(far));
    // Collapsing asks nothing; neither does expanding an expanded item.
    view->setExpanded(far, false);
    EXPECT_FALSE(view->isExpanded(far));
    EXPECT_EQ(lazy.requestsFor(far), 1);
    lazy.requests.clear();
    lazy.resetAll(3);
    ASSERT_EQ(lazy.requestsFor(lazy.rootIndex()), 1);
}

// ---- the default state of items without a node ----

TEST_F(TreeEngineTest, SetExpandedOnAnItemWithoutStateComparesWithItsDefault) {
    src.fill(src.root(), 40);
    for (int32_t r = 30; r < 34; ++r) src.fill(src.root()->kids[size_t(r)].get(), 2);
    src.root()->kids[31]->flags = src.root()->kids[33]->flags = 0x200;
    attach();
    const struct {
        bool autoExpand;
        int32_t row;
        bool request;
        bool stateAfter;
    } cases[] = {
        {false, 30, true, true},   // collapsed by default: opens
        {true, 32, false, false},  // auto-expanded: the collapse is kept
        {false, 31, true, true},   // expanded by its flag: nothing to do
        {false, 33, false, false}, // expanded by its flag: the collapse is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        view->setAutoExpand(c.autoExpand);
        const ItemIndex i = item({c.row});
        ASSERT_EQ(rowOf(i), nullptr);
        view->setExpanded(i, c.request);
        const ListviewTreeState::Node n = view->treeState.findNode(i);
        const bool state = n.isNull() ? view->engine.opensByDefault(i) : n.data().data.expanded;
        EXPECT_EQ(state, c.stateAfter);
        // Only a change leaves a node behind.
        const bool byDefault = c.autoExpand || (src.nodeOf(i)->flags & 0x200);
        EXPECT_EQ(n.isNull(), c.request == byDefault);
    }
    view->setAutoExpand(false);
}

// ---- isExpanded follows a running expand or collapse ----

class TreeExpandStateTest : public AnimatedTreeTest {
protected:
    TreeExpandStateTest() {
        view->setExpandAnim(true);
        view->setExpandAnimDuration(1.0);
        src.fill(src.root(), 6);
        src.fill(src.root()->kids[2].get(), 4);
        src.fill(src.root()->kids[2]->kids[1].get(), 4);
        attach();
    }
};

TEST_F(TreeExpandStateTest, IsExpandedIsTheTargetOfARunningAnimationElseTheState) {
    const ItemIndex i = item({2});
    view->setAutoExpand(true);
    // No node: the state answers collapsed, the default is the property.
    EXPECT_FALSE(view->isExpanded(item({4})));
    EXPECT_TRUE(view->isExpandedOrDefault(item({4})));
    view->setAutoExpand(false);
    EXPECT_FALSE(view->isExpanded(ItemIndex{}));
    rowOf(i)->setExpanded(true, true);
    ASSERT_NE(view->findExpandAnimation(i), nullptr);
    EXPECT_TRUE(view->isExpanded(i));
    frame(0.0);
    frame(0.1);
    // A closing run keeps the subtree's rows in the state until it ends.
    rowOf(i)->setExpanded(false, true);
    ASSERT_NE(view->findExpandAnimation(i), nullptr);
    ASSERT_TRUE(view->treeState.isExpanded(i));
    EXPECT_FALSE(view->isExpanded(i));
    for (int32_t f = 0; f < 40 && view->findExpandAnimation(i); ++f) frame(0.1);
    ASSERT_EQ(view->findExpandAnimation(i), nullptr);
    EXPECT_FALSE(view->isExpanded(i));
    EXPECT_FALSE(view->treeState.isExpanded(i));
}

// A run whose row went away with its collapsed parent: a request the other
// way stops it where it is, one the same way keeps it.
TEST_F(TreeExpandStateTest, SetExpandedStopsARunOfTheOtherDirection) {
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request);
        const ItemIndex parent = item({2}), inner = item({2, 1});
        rowOf(parent)->setExpanded(true, false);
        settle();
        ASSERT_NE(rowOf(inner), nullptr);
        rowOf(inner)->setExpanded(true, true);
        frame(0.0);
        frame(0.2);
        TreeExpandAnim* run = view->findExpandAnimation(inner);
        ASSERT_NE(run, nullptr);
        rowOf(parent)->setExpanded(false, false);
        ASSERT_EQ(rowOf(inner), nullptr);
        ASSERT_EQ(view->findExpandAnimation(inner), run);
        view->setExpanded(inner, request);
        EXPECT_EQ(view->findExpandAnimation(inner) != nullptr, request);
        EXPECT_EQ(view->isExpanded(inner), request);
        EXPECT_EQ(view->treeState.isExpanded(inner), request);
        view->stopAllExpandAnimations(false);
        view->treeState.setExpanded(inner, false);
        settle();
    }
}

// The node of a removed item goes: its run stops and its row forgets the
// handle, which the next expanded item may take.
TEST_F(TreeExpandStateTest, ARemovedItemsNodeTakesItsRunAndItsRowsHandleAlong) {
    const ItemIndex gone = item({2});
    QVVirtualTreeRow* row = rowOf(gone);
    row->setExpanded(true, true);
    frame(0.0);
    frame(0.1);
    ASSERT_NE(view->findExpandAnimation(gone), nullptr);
    const uint16_t handle = row->node;
    ASSERT_NE(handle, 0xFFFF);
    WidgetSafePtrT<QVVirtualTreeRow> alive(row);
    src.remove(view->rootItem(), {{2, 2}});
    EXPECT_TRUE(view->expandAnimations.empty());
    if (alive) {
        EXPECT_EQ(row->node, 0xFFFF);
    }
    settle();
    // The next node may reuse the handle; nothing of the old run touches it.
    src.fill(src.root()->kids[3].get(), 3);
    src.notifyChanged(view->rootItem(), {{3, 3}});
    settle();
    const ItemIndex next = item({3});
    ASSERT_NE(rowOf(next), nullptr);
    rowOf(next)->setExpanded(true, false);
    for (int32_t f = 0; f < 10; ++f) frame(0.1);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_TRUE(view->isExpanded(next));
    EXPECT_EQ(view->treeState.subtreeRowCount(next), 3);
    EXPECT_EQ(view->treeState.findNode(next).data().data.animatedRows, ListviewTreeNodeState::kNoAnimation);
}

// ---- the expansion signal ----

TEST(TreeExpansionSignalTest, ACallbackMayDisconnectItselfOrOthersWhileItIsCalled) {
    TreeExpansionSignal signal;
    std::vector<int32_t> calls;
    uint32_t self = 0, later = 0;
    self = signal.connect([&](const ItemRef&) {
        calls.push_back(1);
        EXPECT_TRUE(signal.disconnect(self));
    });
    signal.connect([&](const ItemRef&) {
        calls.push_back(2);
        if (!later) return;
        EXPECT_TRUE(signal.disconnect(later));
        later = 0;
        // Connected during the call: first told at the next one.
        signal.connect([&](const ItemRef&) { calls.push_back(4); });
    });
    later = signal.connect([&](const ItemRef&) { calls.push_back(3); });
    EXPECT_EQ(signal.size(), 3u);
    signal.emit(ItemRef());
    EXPECT_EQ(calls, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(signal.size(), 2u);
    EXPECT_FALSE(signal.disconnect(self));
    calls.clear();
    signal.emit(ItemRef());
    EXPECT_EQ(calls, (std::vector<int32_t>{2, 4}));
}

TEST(TreeExpansionSignalTest, ACallbackThatDeletesTheSignalEndsTheWalk) {
    auto* signal = new TreeExpansionSignal;
    int32_t after = 0;
    signal->connect([&](const ItemRef&) {
        delete signal;
        signal = nullptr;
    });
    signal->connect([&](const ItemRef&) { ++after; });
    signal->emit(ItemRef());
    EXPECT_EQ(signal, nullptr);
    EXPECT_EQ(after, 0);
}

TEST_F(TreeEngineTest, TheExpansionSignalTellsEveryExpandAndCollapseOfARow) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 3);
    src.fill(src.root()->kids[4].get(), 3);
    src.root()->kids[4]->flags = 0x200;
    std::vector<ItemIndex> once, every;
    uint32_t onceId = 0;
    onceId = view->expansionChanged.connect([&](const ItemRef& r) {
        once.push_back(r.index());
        view->expansionChanged.disconnect(onceId);
    });
    view->expansionChanged.connect([&](const ItemRef& r) { every.push_back(r.index()); });
    // The row engine binds item 4 open by its flag.
    attach();
    ASSERT_EQ(every.size(), 1u);
    EXPECT_EQ(every[0], item({4}));
    EXPECT_EQ(once, every);
    view->setExpanded(item({2}), true);
    settle();
    view->setExpanded(item({2}), false);
    settle();
    // Requests that change nothing tell nothing.
    view->setExpanded(item({2}), false);
    settle();
    EXPECT_EQ(every, (std::vector<ItemIndex>{item({4}), item({2}), item({2})}));
    EXPECT_EQ(once.size(), 1u);
    EXPECT_EQ(view->expansionChanged.size(), 1u);
}

// ---- selectAll ----

class TreeSelectAllTest : public TreeEngineTest {
protected:
    TreeSelectAllTest() {
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (w == view && e.target == view && e.type == kEventChanged) reasons.push_back(e.refId);
                return false;
            },
            this);
    }
    ~TreeSelectAllTest() override { view->removeEventHandlers(this); }
    std::vector<ItemIndex> selected() {
        std::vector<ItemIndex> out;
        view->getSelectedItems(out);
        return out;
    }
    std::vector<uint32_t> reasons;
};

TEST_F(TreeSelectAllTest, TheModeAndTheReasonDecide) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 3);
    src.root()->kids[0]->flags = 0x2; // a separator: not navigable
    attach();
    view->setExpanded(item({2}), true);
    settle();
    const struct {
        ItemSelectMode mode;
        bool tree;
        SelectReason reason;
        bool preselect;
        bool result;
        size_t count;
    } cases[] = {
        {ItemSelectMode::Multi, true, SelectReason::Key, false, true, 9},
        {ItemSelectMode::Multi, true, SelectReason::Unknown, true, true, 9},
        {ItemSelectMode::Multi, false, SelectReason::Key, false, true, 6},
        {ItemSelectMode::Single, true, SelectReason::Key, false, true, 1},
        {ItemSelectMode::Single, true, SelectReason::Key, true, false, 1},
        {ItemSelectMode::SingleNoDeselect, true, SelectReason::Click, false, true, 1},
        {ItemSelectMode::NoInteract, true, SelectReason::Key, false, false, 0},
        {ItemSelectMode::NoInteract, true, SelectReason::Unknown, false, false, 0},
        {ItemSelectMode::None, true, SelectReason::Unknown, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int32_t(c.mode) * 100 + c.tree * 10 + int32_t(c.reason));
        view->selection.clearSelection(false);
        if (bool(view->getTree()) != c.tree) {
            view->setTree(c.tree);
            settle();
            if (c.tree) view->setExpanded(item({2}), true);
            settle();
        }
        view->setSelectMode(c.mode);
        if (c.preselect)
            view->selection.setCurrentItem(item({3}), SelectActionReplace, SelectReason::Key, false);
        reasons.clear();
        EXPECT_EQ(view->selectAll(c.reason), c.result);
        const std::vector<ItemIndex> got = selected();
        EXPECT_EQ(got.size(), c.count);
        if (c.result) {
            ASSERT_FALSE(reasons.empty());
            EXPECT_EQ(reasons.back(), QVID(selectReasonName(c.reason)).value);
        }
        // One item selected without a selection before: the first navigable.
        if (c.result && c.count == 1) {
            EXPECT_EQ(got[0], item({1}));
        }
        if (c.count == 9) {
            EXPECT_TRUE(view->isItemSelected(item({2, 2})));
        }
        if (c.count == 6) {
            EXPECT_FALSE(view->isItemSelected(item({2, 2})));
        }
    }
}

TEST_F(TreeSelectAllTest, AFlatViewOfAnEmptyRootSelectsNothing) {
    attach();
    view->setTree(false);
    EXPECT_FALSE(view->selectAll(SelectReason::Key));
    EXPECT_TRUE(reasons.empty());
}

TEST_F(TreeSelectAllTest, TheShortcutSelectsAllForTheKeyReason) {
    src.fill(src.root(), 4);
    attach();
    WidgetEvent e(kEventShortcut);
    e.target = view;
    e.refId = QVID("selectall").value;
    EXPECT_TRUE(view->onKey(e));
    EXPECT_EQ(selected().size(), 4u);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.back(), QVID("SelectReasonKey").value);
}

// ---- value and selected items ----

TEST_F(TreeSelectAllTest, TheValueIsTheRowOfTheFirstSelectedItem) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 3);
    attach();
    EXPECT_EQ(view->getValue(), -1);
    EXPECT_FALSE(view->isItemSelected(ItemIndex{}));
    // The value is not interactive: a view that input may not select takes it.
    view->setSelectMode(ItemSelectMode::NoInteract);
    view->setValue(4);
    EXPECT_TRUE(view->isItemSelected(item({4})));
    EXPECT_EQ(view->currentItem(), item({4}));
    EXPECT_EQ(view->getValue(), 4);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], QVID("SelectReasonUnknown").value);
    view->setSelectMode(ItemSelectMode::None);
    view->setValue(1);
    EXPECT_EQ(view->getValue(), 4);
    view->setSelectMode(ItemSelectMode::Multi);
    view->setValue(-1);
    EXPECT_EQ(view->getValue(), -1);
    EXPECT_FALSE(view->isItemSelected(item({4})));
}

// ---- the relayout walk ----

class InvalidationCounter : public QVWidget {
public:
    int32_t onLayoutInvalidated(int32_t level) override {
        ++count;
        return QVWidget::onLayoutInvalidated(level);
    }
    int32_t count = 0;
};

TEST_F(TreeEngineTest, TheRelayoutWalkReachesEveryRowAndClimbsOnce) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[1].get(), 2);
    src.fill(src.root()->kids[1]->kids[0].get(), 2);
    auto* counter = new InvalidationCounter;
    panel->removeChild(view, 0);
    panel->insertChild(counter, 0, nullptr, 0);
    counter->setRect({0, 0, 300, 200});
    counter->insertChild(view, 0, nullptr, 0);
    attach();
    view->setExpanded(item({1}), true);
    settle();
    view->setExpanded(item({1, 0}), true);
    settle();
    std::vector<QVVirtualTreeRow*> rows = shownRows();
    ASSERT_EQ(rows.size(), 10u);
    counter->count = 0;
    view->relayoutRowWidgets();
    EXPECT_EQ(counter->count, 1);
    for (QVVirtualTreeRow* r : rows) EXPECT_GE(r->pendingLayoutLevel(), 2);
    settle();
    // The row spacing walks the rows too: every row, nested ones included,
    // grows by it.
    counter->count = 0;
    view->setRowSpacing(4);
    EXPECT_EQ(counter->count, 1);
    settle();
    rows = shownRows();
    ASSERT_GE(rows.size(), 8u);
    for (QVVirtualTreeRow* r : rows) EXPECT_EQ(r->ownHeight(), 24) << r->depth();
    EXPECT_EQ(viewportY(rowOf(item({1, 0, 1}))), 4 * 24);
    view->setSource(nullptr);
    counter->removeChild(view, 0);
    panel->insertChild(view, 0, nullptr, 0);
    panel->removeChild(counter, 0);
    delete counter;
}

// ---- painting and scale ----

TEST_F(TreeEngineTest, TheCacheExtentsFollowTheScale) {
    src.fill(src.root(), 4);
    attach();
    view->setMinCacheExtent(40);
    view->setMaxCacheExtent(60);
    EXPECT_EQ(view->minCacheExtentPx, 40);
    root()->setScale(2.0f, true);
    EXPECT_EQ(view->minCacheExtentPx, 80);
    EXPECT_EQ(view->maxCacheExtentPx, 120);
    root()->setScale(1.0f, true);
    EXPECT_EQ(view->minCacheExtentPx, 40);
    EXPECT_EQ(view->maxCacheExtentPx, 60);
}

// A cell that notes the highlight term current while it paints.
class TermProbe : public QVWidget {
public:
    void onPaint(DrawList& painter, PaintProps& props) override {
        auto& entries = WidgetContext::current()->textEntryStack;
        seen = entries.empty() ? std::string("(none)") : std::string(entries.back().text.sv());
        QVWidget::onPaint(painter, props);
    }
    std::string seen;
};

class ProbeCells : public FixedCellDelegate {
public:
    QVWidget* createItemWidget(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t, QVWidget* reuse,
                               int32_t&) override {
        if (auto* p = jx::typedObjectCast<TermProbe>(reuse)) return p;
        auto* p = new TermProbe;
        p->setLayoutParams(fixedSize(100, 20));
        probes.push_back(p);
        return p;
    }
    std::vector<TermProbe*> probes;
};

TEST_F(TreeEngineTest, RowsPaintUnderTheFilterTextOfTheSource) {
    StringItemSource input;
    for (const char* t : {"apple", "apricot", "pear"})
        input.appendItem(input.rootIndex(), new StringItem(jx::ImmutableString(t)), false);
    ProxySourceFilterSort proxy;
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("ap"));
    ProbeCells cells;
    view->setSource(&proxy, &cells);
    settle();
    ASSERT_FALSE(cells.probes.empty());
    RecordingList rec;
    PaintProps props;
    root()->paintRoot(rec.list, props);
    for (TermProbe* p : cells.probes) EXPECT_EQ(p->seen, "ap");
    EXPECT_TRUE(WidgetContext::current()->textEntryStack.empty());
    view->setSource(nullptr);
}

// ---- the pointer moves to the view while a drag scrolls it ----

TEST_F(TreeEngineTest, ADragBegunOnARowCellGoesOnFromTheViewWhenTheRowLeaves) {
    KineticScrollPool pool;
    ctx().kineticScrollPool = &pool;
    src.fill(src.root(), 200);
    // Low in the window: the pointer can go far above the view.
    view->setRect({0, 300, 300, 200});
    attach();
    if (!pool.hasScrollers()) {
        ctx().kineticScrollPool = nullptr;
        GTEST_SKIP() << "no kinetic scroller records installed";
    }
    QVWidget* cell = rowOf(item({8}))->innerRow.lastChild();
    WidgetPoint p = QVWidget::convertBetween(cell, {10, 10}, root());
    press(p.x, p.y);
    ASSERT_EQ(QVWidget::getCapturedWidget(), cell);
    WidgetSafePtrT<QVWidget> pressed(cell);
    // Upwards in small steps: the content follows the pointer, and from the
    // step that scrolled the view holds it, the drag going on unbroken.
    int32_t tookOverAt = -1;
    for (int32_t step = 0; step < 110; ++step) {
        const int64_t before = scroll().y;
        p.y -= 4;
        move(p.x, p.y);
        settle();
        if (tookOverAt < 0 && QVWidget::getCapturedWidget() == view) tookOverAt = step;
        if (tookOverAt >= 0 && step > tookOverAt) {
            ASSERT_EQ(scroll().y - before, 4) << step;
        }
        if (step == tookOverAt + 2) {
            ASSERT_TRUE(pressed);
            EXPECT_FALSE(pressed->flags & QVWidget::kKineticDrag);
        }
    }
    EXPECT_GE(tookOverAt, 0);
    EXPECT_EQ(QVWidget::getCapturedWidget(), view);
    const int64_t y = scroll().y;
    EXPECT_GT(y, 300);
    // Row 8 has left the band; the drag still moves the content.
    EXPECT_EQ(rowOf(item({8})), nullptr);
    for (int32_t step = 0; step < 10; ++step) {
        p.y -= 4;
        move(p.x, p.y);
        settle();
    }
    EXPECT_GE(scroll().y, y + 36);
    release(p.x, p.y);
    settle();
    QVWidget::releaseScrollPoolEntry(view);
    ctx().kineticScrollPool = nullptr;
}

} // namespace
} // namespace qv::test
