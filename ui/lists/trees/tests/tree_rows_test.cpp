// Tree rows and the row container: pooling and releasing rows, binding
// flags (separators, hidden items, disabled), expander visibility and
// indentation, expansion through the expander, tree lines and refusing
// widgets that are not rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/logger.h"
#include "test_tree_source.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

using qv::testing::TestTreeSource;

struct CapturedLog : jx::LogSink {
    CapturedLog() : jx::LogSink(jx::kLogTrace) { threadLogger().addSink(this, false); }
    ~CapturedLog() override { threadLogger().removeSink(this); }
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.data(), r.text.size()); }
    int32_t countContaining(std::string_view text) const {
        return int32_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    std::vector<std::string> lines;
};

class TreeRowsTest : public ListBoxTest {
protected:
    TreeRowsTest() {
        view = new QVTreeView;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 300, 200});
    }
    ~TreeRowsTest() override {
        view->setSource(nullptr);
        panel->deleteAllChildren();
    }
    void attach() { view->setSource(&src); }
    ItemIndex item(std::initializer_list<int32_t> path) {
        TestTreeSource::Node* n = src.root();
        for (int32_t r : path) n = n->kids[size_t(r)].get();
        return src.indexOf(n);
    }
    // A row placed at the end of the top-level container.
    QVVirtualTreeRow* place(const ItemIndex& i, uint32_t depth = 0) {
        QVVirtualTreeRow* r = view->acquireRow(i, depth);
        view->rowContainer.placeRow(r, nullptr);
        return r;
    }
    QVVirtualTreeRow* rowOf(const ItemIndex& i) { return view->engine.realisedRowOf(i); }
    static int32_t cellCount(QVVirtualTreeRow* r) {
        int32_t n = 0;
        for (QVWidget* c = r->innerRow.firstChild(); c; c = c->nextSibling()) n += c != &r->expander;
        return n;
    }

    TestTreeSource src;
    QVTreeView* view = nullptr;
};

TEST_F(TreeRowsTest, ReleasingKeepsAtMost128RowsAndDeletesTheRestAtTheNextLayoutPass) {
    src.fill(src.root(), 200);
    attach();
    std::vector<QVVirtualTreeRow*> rows;
    for (int32_t i = 0; i < 200; ++i) rows.push_back(place(item({i})));
    std::vector<WidgetSafePtrT<QVVirtualTreeRow>> alive(rows.begin(), rows.end());
    for (QVVirtualTreeRow* r : rows) view->releaseRow(r);
    EXPECT_EQ(view->freeRows.size(), 128u);
    EXPECT_EQ(view->rowsToDestroy.size(), 72u);
    EXPECT_EQ(view->rowContainer.childCount(), 0);
    // Nothing is deleted during the call that released the rows.
    EXPECT_TRUE(std::all_of(alive.begin(), alive.end(), [](auto& p) { return bool(p); }));
    layout();
    EXPECT_TRUE(view->rowsToDestroy.empty());
    EXPECT_EQ(std::count_if(alive.begin(), alive.end(), [](auto& p) { return !p; }), 72);
    // A recycled row is reused last in, first out, and comes back unbound
    // of its old state.
    QVVirtualTreeRow* last = view->freeRows.back();
    QVVirtualTreeRow* again = view->acquireRow(item({5}), 0);
    EXPECT_EQ(again, last);
    EXPECT_EQ(again->item, item({5}));
    view->rowContainer.placeRow(again, nullptr);
}

TEST_F(TreeRowsTest, ReleasedRowIsResetForReuse) {
    src.fill(src.root(), 2);
    src.fill(src.root()->kids[0].get(), 3);
    attach();
    QVVirtualTreeRow* r = place(item({0}));
    r->setExpanded(true, false);
    ASSERT_NE(r->childContainer, nullptr);
    r->childContainer->placeRow(view->acquireRow(item({0, 0}), 1), nullptr);
    r->heightOverride = 7;
    r->pinSticky(4);
    view->releaseRow(r);
    EXPECT_EQ(r->childContainer, nullptr);
    EXPECT_EQ(r->node, 0xFFFF);
    EXPECT_FALSE(r->expanded);
    EXPECT_FALSE(r->innerRow.hasClass(QVID("expanded")));
    EXPECT_EQ(r->expander.getValue(), 0);
    EXPECT_FALSE(r->pinned);
    EXPECT_EQ(r->heightOverride, -1);
    EXPECT_FALSE(r->item.isValid());
    // Both the row and its child row went to the recycled list.
    EXPECT_EQ(view->freeRows.size(), 2u);
}

TEST_F(TreeRowsTest, SeparatorRowHasTheClassNoCellsAndNoExpander) {
    src.fill(src.root(), 2);
    src.root()->kids[0]->flags = 0x2;
    src.fill(src.root()->kids[0].get(), 1); // would otherwise show an expander
    attach();
    QVVirtualTreeRow* sep = place(item({0}));
    QVVirtualTreeRow* plain = place(item({1}));
    EXPECT_TRUE(sep->innerRow.hasClass(QVID("separator")));
    EXPECT_EQ(cellCount(sep), 0);
    EXPECT_EQ(sep->expander.getVisibility(), QVWidget::kGone);
    EXPECT_FALSE(plain->innerRow.hasClass(QVID("separator")));
    EXPECT_EQ(cellCount(plain), 1);
    // Rebinding the separator's row to a plain item drops the class.
    view->bindRow(sep, item({1}), QVTreeView::kBindFull);
    EXPECT_FALSE(sep->innerRow.hasClass(QVID("separator")));
    EXPECT_EQ(cellCount(sep), 1);
}

TEST_F(TreeRowsTest, HiddenItemRowIsGoneUnlessTheHideFlagIsIgnored) {
    src.fill(src.root(), 2);
    src.root()->kids[1]->flags = 0x40;
    attach();
    layout();
    QVVirtualTreeRow* hidden = rowOf(item({1}));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(hidden->getRect().height, 0);
    view->setIgnoreHideFlag(true);
    layout();
    hidden = rowOf(item({1}));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getVisibility(), QVWidget::kVisible);
    EXPECT_GT(hidden->getRect().height, 0);
    view->setIgnoreHideFlag(false);
    EXPECT_EQ(hidden->getVisibility(), QVWidget::kGone);
    layout();
    ASSERT_NE(rowOf(item({1})), nullptr);
    EXPECT_EQ(rowOf(item({1}))->getRect().height, 0);
}

TEST_F(TreeRowsTest, DisabledFlagSetsTheInnerRowState) {
    src.fill(src.root(), 1);
    src.root()->kids[0]->flags = 0x20;
    attach();
    QVVirtualTreeRow* r = place(item({0}));
    EXPECT_TRUE(r->innerRow.widgetState & QVWidget::kStateDisabled);
    src.root()->kids[0]->flags = 0;
    view->bindRow(r, r->item, 0);
    EXPECT_FALSE(r->innerRow.widgetState & QVWidget::kStateDisabled);
}

struct IndentCase {
    ExpanderIndent mode;
    bool branchExpander;    // a row with children shows the expander
    bool leafAfterExpander; // a leaf's first column starts after the expander width
};

class TreeIndentTest : public TreeRowsTest, public ::testing::WithParamInterface<IndentCase> {};

TEST_P(TreeIndentTest, FirstColumnAndExpanderFollowTheMode) {
    const IndentCase c = GetParam();
    src.fill(src.root(), 2);
    src.fill(src.root()->kids[0].get(), 1);
    attach();
    layout();
    // The engine's rows of two top-level items, given depth 2.
    QVVirtualTreeRow* branch = rowOf(item({0}));
    QVVirtualTreeRow* leaf = rowOf(item({1}));
    ASSERT_TRUE(branch && leaf);
    branch->setDepth(2);
    leaf->setDepth(2);
    for (QVVirtualTreeRow* r : {branch, leaf}) r->expander.setLayoutParams(fixedSize(16, 16));
    view->setExpanderIndent(c.mode);
    EXPECT_EQ(branch->expander.getVisibility() == QVWidget::kVisible, c.branchExpander);
    EXPECT_NE(leaf->expander.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(view->rowIndent(leaf), 40);
    EXPECT_EQ(view->rowContentIndent(leaf), c.leafAfterExpander ? 56 : 40);
    EXPECT_EQ(view->rowContentIndent(branch), c.branchExpander ? 56 : 40);
    layout();
    // The inner row indents its first column by the content indent.
    EXPECT_EQ(leaf->innerRow.indent, view->rowContentIndent(leaf));
    if (c.branchExpander) {
        EXPECT_EQ(branch->expander.getRect().x, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeIndentTest,
                         ::testing::Values(IndentCase{ExpanderIndent::All, true, true},
                                           IndentCase{ExpanderIndent::Branch, true, false},
                                           IndentCase{ExpanderIndent::None, false, false}));

TEST_F(TreeRowsTest, IndentPerLevelIs20DesignPixelsAnd30AtDpi144) {
    src.fill(src.root(), 1);
    attach();
    QVVirtualTreeRow* r = place(item({0}), 3);
    EXPECT_EQ(view->indentStep(), 20);
    EXPECT_EQ(view->rowIndent(r), 60);
    view->setScale(1.5f, true);
    EXPECT_EQ(view->indentStep(), 30);
    EXPECT_EQ(view->rowIndent(r), 90);
    view->setTree(false);
    EXPECT_EQ(view->rowIndent(r), 0);
}

TEST_F(TreeRowsTest, ExpanderForUnknownChildrenOnlyWhenAsked) {
    src.fill(src.root(), 1);
    src.root()->kids[0]->flags = 0x100;
    attach();
    QVVirtualTreeRow* r = place(item({0}));
    EXPECT_NE(r->expander.getVisibility(), QVWidget::kVisible);
    view->setShowExpanderWhenUnknown(true);
    EXPECT_EQ(r->expander.getVisibility(), QVWidget::kVisible);
    // Flag 0x100 makes the row expandable even without children yet.
    EXPECT_TRUE(r->canExpand());
}

TEST_F(TreeRowsTest, ExpanderClickTogglesExpansionWithoutChangedEvents) {
    src.fill(src.root(), 1);
    src.fill(src.root()->kids[0].get(), 2);
    attach();
    int32_t changed = 0;
    view->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            changed += e.type == kEventChanged;
            return false;
        },
        this);
    QVVirtualTreeRow* r = place(item({0}));
    WidgetEvent click(kEventClick);
    QVWidget::invokeEvent(&r->expander, click);
    EXPECT_TRUE(r->expanded);
    EXPECT_EQ(r->expander.getValue(), 1);
    EXPECT_TRUE(r->innerRow.hasClass(QVID("expanded")));
    EXPECT_TRUE(view->treeState.isExpanded(item({0})));
    ASSERT_NE(r->childContainer, nullptr);
    EXPECT_EQ(r->childContainer->depth, 1u);
    EXPECT_EQ(r->childContainer->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(r->childContainer->parentItem(), item({0}));
    EXPECT_EQ(view->treeState.visibleRowCount(), 3);

    r->childContainer->placeRow(view->acquireRow(item({0, 0}), 1), nullptr);
    QVWidget::invokeEvent(&r->expander, click);
    EXPECT_FALSE(r->expanded);
    EXPECT_EQ(r->expander.getValue(), 0);
    EXPECT_FALSE(view->treeState.isExpanded(item({0})));
    EXPECT_EQ(r->childContainer->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(r->childContainer->childCount(), 0);
    EXPECT_EQ(changed, 0);
    view->removeEventHandlers(this);
}

TEST_F(TreeRowsTest, ExpandingALeafStaysCollapsed) {
    src.fill(src.root(), 1);
    attach();
    QVVirtualTreeRow* r = place(item({0}));
    r->setExpanded(true, false);
    EXPECT_FALSE(r->expanded);
    EXPECT_EQ(r->childContainer, nullptr);
    EXPECT_FALSE(view->treeState.isExpanded(item({0})));
}

// Items 0 (children 0.0, 0.1 (child 0.1.0), 0.2) and 1; the rows of 0.1.0
// (depth 2) and 0.0 (depth 1).
TEST_F(TreeRowsTest, TreeLinesStopAtTheMiddleForALastChildAndContinueForAncestors) {
    src.fill(src.root(), 2);
    src.fill(src.root()->kids[0].get(), 3);
    src.fill(src.root()->kids[0]->kids[1].get(), 1);
    attach();
    view->setTreeLines(true);
    view->treeState.setExpanded(item({0}), true);
    view->treeState.setExpanded(item({0, 1}), true);
    layout();
    QVVirtualTreeRow* deep = rowOf(item({0, 1, 0}));
    QVVirtualTreeRow* mid = rowOf(item({0, 0}));
    ASSERT_TRUE(deep && mid);
    EXPECT_EQ(deep->depth(), 2u);
    for (QVVirtualTreeRow* r : {deep, mid}) r->expander.setLayoutParams(fixedSize(10, 10));
    for (QVVirtualTreeRow* r : {deep, mid}) r->innerRow.setLayoutParams(fixedSize(200, 20));
    layout();
    auto lines = [](QVVirtualTreeRow* r) {
        RecordingList rec;
        PaintProps props;
        r->onPaint(rec.list, props);
        std::vector<RectCommand> out;
        for (const RectCommand& c : rec.rects())
            if ((c.colour >> 24) == 102) out.push_back(c);
        return out;
    };
    // Step 20, expander centre 5: x0 = 5 + depth * 20.
    const std::vector<RectCommand> d = lines(deep);
    // Own level: last child, so the vertical line stops at the middle (10);
    // a horizontal line to the expander; the ancestor 0.1 has a next sibling
    // (0.2), so its column (x0 - 2 * 20 = 5) runs the full height.
    auto has = [](const std::vector<RectCommand>& v, float x, float y, float w, float h) {
        return std::any_of(v.begin(), v.end(), [&](const RectCommand& c) {
            return c.x == x && c.y == y && c.w == w && c.h == h;
        });
    };
    EXPECT_TRUE(has(d, 25, 0, 1, 10));
    EXPECT_TRUE(has(d, 25, 10, 15, 1));
    // Full height reaches through the row spacing below the inner row.
    const float full = float(20 + view->getRowSpacing());
    EXPECT_TRUE(has(d, 5, 0, 1, full));
    EXPECT_EQ(d.size(), 3u);
    // 0.0 has a next sibling: its own line runs the full height.
    const std::vector<RectCommand> m = lines(mid);
    EXPECT_TRUE(has(m, 5, 0, 1, full));
    EXPECT_EQ(m.size(), 2u);
    // An expanded row adds a line in its children's column from its middle down.
    QVVirtualTreeRow* branch = rowOf(item({0, 1}));
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(branch->expanded);
    branch->expander.setLayoutParams(fixedSize(10, 10));
    branch->innerRow.setLayoutParams(fixedSize(200, 20));
    layout();
    const std::vector<RectCommand> b = lines(branch);
    EXPECT_TRUE(has(b, 25, 10, 1, full - 10));
    EXPECT_EQ(b.size(), 3u);
}

// With "paint-row-spaces" each row fills the style's row rule, centred in
// the row spacing below its inner row and never thicker than the spacing;
// without the option, a spacing or a visible rule nothing is drawn.
TEST_F(TreeRowsTest, RowsPaintTheRowRuleInTheirSpacing) {
    panel->flags2 |= QVWidget::kOwnStyleContext;
    css::StyleContextHolder holder;
    holder.ensureOwnContext(*panel);
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        "QVTreeView { row-rule: 3px solid #ff2040; }", 1));
    src.fill(src.root(), 2);
    attach();
    const struct {
        bool paint;
        int32_t spacing;
        int32_t thickness; // 0: no rule
    } cases[] = {{true, 6, 3}, {true, 2, 2}, {false, 6, 0}, {true, 0, 0}};
    for (const auto& c : cases) {
        view->setPaintRowSpaces(c.paint);
        view->setRowSpacing(c.spacing);
        root()->resolveStyle();
        for (int32_t pass = 0; pass < 10; ++pass) {
            layout();
            if (!view->engine.passPending()) break;
        }
        // The cells have no height: rows of zero height come and go, any
        // realised one shows the rule.
        QVVirtualTreeRow* row = view->rowContainer.rowAt(0);
        ASSERT_NE(row, nullptr);
        RecordingList rec;
        PaintProps props;
        row->onPaint(rec.list, props);
        std::vector<RectCommand> rules;
        for (const RectCommand& r : rec.rects())
            if (r.colour == 0xff4020ffu) rules.push_back(r); // #ff2040 as the draw list keeps it
        if (c.thickness == 0) {
            EXPECT_TRUE(rules.empty()) << c.paint << " " << c.spacing;
            continue;
        }
        ASSERT_EQ(rules.size(), 1u) << c.spacing;
        const jx::Rect inner = row->innerRow.getRect();
        EXPECT_EQ(rules[0].x, 0);
        EXPECT_EQ(rules[0].w, float(row->getRect().width));
        EXPECT_EQ(rules[0].h, float(c.thickness));
        EXPECT_EQ(rules[0].y, float(inner.y + inner.height + (c.spacing - c.thickness) / 2));
    }
    view->setSource(nullptr);
    holder.detach(*panel);
}

// The top container asks the view for at most a level 2 relayout, unless
// the view sizes itself to its content on either axis.
TEST_F(TreeRowsTest, RowChangesReachAViewThatAdaptsToItsContent) {
    EXPECT_EQ(view->rowContainer.onLayoutInvalidated(1), 1);
    EXPECT_EQ(view->rowContainer.onLayoutInvalidated(3), 2);
    const int32_t base = view->rowContainer.QVWidgetArrayBased::onLayoutInvalidated(3);
    ASSERT_GT(base, 2);
    for (bool x : {true, false}) {
        ScrollAxisOptions adapting = x ? view->getScrollAxisX() : view->getScrollAxisY();
        const ScrollAxisOptions kept = adapting;
        adapting.adaptToContent = AdaptToContent::Pref;
        x ? view->setScrollAxisX(adapting) : view->setScrollAxisY(adapting);
        EXPECT_EQ(view->rowContainer.onLayoutInvalidated(3), base) << (x ? "x" : "y");
        x ? view->setScrollAxisX(kept) : view->setScrollAxisY(kept);
        EXPECT_EQ(view->rowContainer.onLayoutInvalidated(3), 2);
    }
}

TEST_F(TreeRowsTest, ContainerRefusesWidgetsThatAreNotItsRows) {
    CapturedLog log;
    auto* button = new QVButton;
    view->rowContainer.insertChild(button, 0, nullptr, 0);
    auto* other = new QVWidget;
    view->rowContainer.addChild(other, 0, nullptr, 0);
    EXPECT_EQ(button->parent, nullptr);
    EXPECT_EQ(other->parent, nullptr);
    EXPECT_EQ(view->rowContainer.childCount(), 0);
    delete button;
    delete other;
    EXPECT_EQ(log.countContaining("QVTreeView"), 1); // once per view
}

TEST_F(TreeRowsTest, IndexLookupsInPlainAndSparseContainers) {
    src.fill(src.root(), 8);
    attach();
    QVTreeViewContainer& c = view->rowContainer;
    for (int32_t i : {3, 4, 6}) place(item({i}));
    c.firstIndex = 3;
    c.lastIndex = 6;
    c.sparse = 1;
    EXPECT_EQ(c.rowAtIndex(4)->item.row, 4);
    EXPECT_EQ(c.rowAtIndex(5), nullptr);
    EXPECT_EQ(c.rowAtOrAfterIndex(5)->item.row, 6);
    EXPECT_EQ(c.rowAtIndex(7), nullptr);
    EXPECT_EQ(c.rowAtOrAfterIndex(0)->item.row, 3);
    EXPECT_EQ(c.lastRowInOrder(true)->item.row, 6);
    c.releaseAllRows();
    EXPECT_EQ(c.firstIndex, -1);
    EXPECT_EQ(c.lastIndex, -1);
    EXPECT_FALSE(c.sparse);
}

TEST_F(TreeRowsTest, TraversalWalksIntoShownChildContainers) {
    src.fill(src.root(), 2);
    src.fill(src.root()->kids[0].get(), 2);
    attach();
    QVVirtualTreeRow* a = place(item({0}));
    QVVirtualTreeRow* b = place(item({1}));
    a->setExpanded(true, false);
    QVVirtualTreeRow* a0 = view->acquireRow(item({0, 0}), 1);
    QVVirtualTreeRow* a1 = view->acquireRow(item({0, 1}), 1);
    a->childContainer->placeRow(a0, nullptr);
    a->childContainer->placeRow(a1, nullptr);
    EXPECT_EQ(a->nextRowInOrder(true), a0);
    EXPECT_EQ(a0->nextRowInOrder(true), a1);
    EXPECT_EQ(a1->nextRowInOrder(true), b);
    EXPECT_EQ(b->nextRowInOrder(true), nullptr);
    EXPECT_EQ(a1->parentRow(), a);
    EXPECT_EQ(a1->rowLocation().parentNode.handle, a->node);
    a1->setVisibility(QVWidget::kGone);
    EXPECT_EQ(a0->nextRowInOrder(true), b);
    EXPECT_EQ(view->rowContainer.lastRowInOrder(true), b);
    b->setVisibility(QVWidget::kGone);
    EXPECT_EQ(view->rowContainer.lastRowInOrder(true), a0);
}

} // namespace
} // namespace qv::test
