// The tree view's reactions to its source (resets, reorders, a source that
// is replaced or goes away, edits out of sight while animations run), the
// header's layout suspension, and the keyboard around closing subtrees,
// modifiers, hover and activation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tree_engine_fixture.h"
#include "ui/core/widget_event.h"
#include "ui/lists/tests/list_view_virtual_fixture.h"

namespace qv::test {
namespace {

class TreeReactionTest : public AnimatedTreeTest {
protected:
    TreeReactionTest() {
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (w == view && e.target == view && e.type == kEventClick) clicks.push_back(e);
                return false;
            },
            this);
    }
    ~TreeReactionTest() override { view->removeEventHandlers(this); }
    // `count` top-level items; item 2 has three children, item 3 two.
    void build(int32_t count = 6) {
        src.fill(src.root(), count);
        src.fill(src.root()->kids[2].get(), 3);
        src.fill(src.root()->kids[3].get(), 2);
        attach();
    }
    void expandNow(int32_t top) {
        rowOf(item({top}))->setExpanded(true, false);
        settle();
    }
    // Starts the item's run (opening or closing) and steps it part way.
    void runPartWay(int32_t top, bool open) {
        view->setExpandAnim(true);
        rowOf(view->source()->childAt(top, view->rootItem()))->setExpanded(open, true);
        settle();
        frame(0.0);
        frame(0.01);
    }
    bool keyDown(int32_t k, int32_t mods = 0) {
        WidgetEvent e(kEventKeyDown);
        e.target = view;
        e.key = k;
        e.modifiers = mods;
        return view->onKey(e);
    }
    void makeCurrent(const ItemIndex& i) {
        view->selection.setCurrentItem(i, SelectActionReplace, SelectReason::Key, false);
    }
    ItemIndex at(const std::vector<int32_t>& path) {
        qv::testing::TestTreeSource::Node* n = src.root();
        for (int32_t r : path) n = n->kids[size_t(r)].get();
        return src.indexOf(n);
    }
    QVWidget* cellOf(const ItemIndex& i) { return rowOf(i)->innerRow.lastChild(); }

    std::vector<WidgetEvent> clicks;
};

TEST_F(TreeReactionTest, HeaderLayoutSuspensionReachesTheHeader) {
    for (const bool on : {true, false}) {
        view->setHeaderLayoutSuspended(on);
        EXPECT_EQ(bool(view->header.headerFlags & QVListHeader::kLayoutSuspended), on);
    }
}

// A source that counts the requests for its items' children.
class CountingTreeSource : public SizedTreeSource {
public:
    void fetchChildren(ItemIndex index) override { fetched.push_back(index); }
    std::vector<ItemIndex> fetched;
};

// The view follows its viewer: a source given there binds the selection,
// the tree state and the top level as one given to the view does.
TEST_F(TreeReactionTest, ASourceGivenToTheViewerBindsTheWholeView) {
    CountingTreeSource counting;
    counting.fill(counting.root(), 5);
    view->viewer().setSource(&counting);
    settle();
    EXPECT_EQ(view->rowContainer.childCount(), 5);
    ASSERT_EQ(counting.fetched.size(), 1u);
    EXPECT_TRUE(counting.fetched[0].isRoot());
    const ItemIndex second = counting.childIndex(counting.root(), 1);
    EXPECT_TRUE(view->selectItem(second, SelectReason::Click));
    EXPECT_TRUE(view->isItemSelected(second));
    view->viewer().setSource(nullptr);
    EXPECT_EQ(view->selection.source(), nullptr);
    EXPECT_FALSE(view->rootItem().isValid());
}

// A source that describes two columns: "Name", which expands, and "Size".
class TwoColumnSource : public SizedTreeSource {
public:
    int32_t getColumnCount() override { return 2; }
    void describeColumn(int32_t column, ColumnInfo& out) override {
        out.name = jx::ImmutableString(column == 0 ? "Name" : "Size");
        out.setExpand(column == 0);
    }
};

// A source that answers capabilities asked without an item, and a
// delegate that may answer for the tree-selection one.
class CapabilitySource : public SizedTreeSource {
public:
    uint32_t getItemCapabilities(ItemIndex index, int32_t) override { return index.isValid() ? 0 : caps; }
    uint32_t caps = 0;
};

class TreeSelectionDelegate : public FixedCellDelegate {
public:
    bool sourceHasCapability2(ItemSource*, ItemSourceViewer*) override { return answer; }
    bool answer = false;
};

// The view's selection model learns, with every source, whether that
// source (or the view's delegate for it) reports tree selection; without
// a source it does not.
TEST_F(TreeReactionTest, TheSelectionLearnsTheSourcesTreeSelectionCapability) {
    const struct {
        uint32_t caps;
        int32_t delegate; // -1 none, else its answer
        bool expected;
    } cases[] = {{0, -1, false}, {2, -1, true}, {1, -1, false}, {0, 0, false}, {0, 1, true}, {2, 0, true}};
    for (const auto& c : cases) {
        CapabilitySource caps;
        caps.caps = c.caps;
        caps.fill(caps.root(), 3);
        TreeSelectionDelegate delegate;
        delegate.answer = c.delegate == 1;
        view->setSource(&caps, c.delegate < 0 ? nullptr : &delegate);
        settle();
        EXPECT_EQ(view->selection.treeSelection(), c.expected) << c.caps << " " << c.delegate;
        view->setSource(nullptr);
        EXPECT_FALSE(view->selection.treeSelection());
    }
    {
        auto dying = std::make_unique<CapabilitySource>();
        dying->caps = 2;
        view->setSource(dying.get());
        EXPECT_TRUE(view->selection.treeSelection());
    }
    EXPECT_FALSE(view->selection.treeSelection()) << "the source went away";
}

// The columns are the source's: a new source replaces the ones the view
// held, with weights by the sizing class, and no source leaves none.
TEST_F(TreeReactionTest, ColumnsComeFromTheSource) {
    const struct {
        ColumnSizing sizing;
        double weight;
    } cases[] = {{ColumnSizing::HeaderAdaptive, 1.0},
                 {ColumnSizing::FullAdaptive, 1.0},
                 {ColumnSizing::HeaderFixed, 0.0},
                 {ColumnSizing::Off, 0.0}};
    for (const auto& c : cases) {
        view->setSource(nullptr);
        const ColumnInfo held[3] = {{jx::ImmutableString("A"), 0},
                                    {jx::ImmutableString("B"), 0},
                                    {jx::ImmutableString("C"), kColumnHidden}};
        view->setColumns(held);
        view->setColumnSizing(c.sizing);
        TwoColumnSource two;
        two.fill(two.root(), 3);
        view->setSource(&two);
        ASSERT_EQ(view->columnCount(), 2) << int(c.sizing);
        EXPECT_EQ(view->columns()[0].getName().sv(), "Name");
        EXPECT_TRUE(view->columns()[0].isExpand());
        EXPECT_EQ(view->columns()[1].getName().sv(), "Size");
        EXPECT_FALSE(view->columns()[1].isExpand());
        EXPECT_FALSE(view->columns()[1].isHidden());
        for (const ListColumn& col : view->columns()) EXPECT_EQ(col.sizeOrWeight, c.weight) << int(c.sizing);
        settle();
        EXPECT_EQ(view->rowContainer.childCount(), 3);
        view->setSource(nullptr);
        EXPECT_EQ(view->columnCount(), 0);
    }
}

enum class Drop { Reset, Reorder, Replaced, Gone };

class TreeSourceDropTest : public TreeReactionTest, public ::testing::WithParamInterface<Drop> {};

// Each of these rebuilds everything: nothing of the old rows, runs, scroll
// range or pending expansion may outlive the notification.
TEST_P(TreeSourceDropTest, TheViewResetsAtTheNotification) {
    auto owned = std::make_unique<SizedTreeSource>();
    SizedTreeSource& s = *owned;
    s.fill(s.root(), 40);
    s.fill(s.root()->kids[2].get(), 4);
    view->setSource(&s);
    settle();
    makeCurrent(s.childIndex(s.root(), 1));
    scrollTo(20);
    runPartWay(2, true);
    view->pendingExpandItem = s.childIndex(s.root(), 5);
    view->pendingExpandDeadline = 1e9;
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    ASSERT_GT(scroll().yMax, 0);
    ASSERT_NE(view->currentRow.get(), nullptr);
    SizedTreeSource other;
    other.fill(other.root(), 3);
    switch (GetParam()) {
    case Drop::Reset:
        s.resetAll(30);
        break;
    case Drop::Reorder: {
        std::vector<int32_t> order;
        for (int32_t i = 39; i >= 0; --i) order.push_back(i);
        s.reorder(s.rootIndex(), order);
        break;
    }
    case Drop::Replaced:
        view->setSource(&other);
        break;
    case Drop::Gone:
        owned.reset();
        break;
    }
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_TRUE(view->pendingExpandItem.isEmpty());
    EXPECT_EQ(view->currentRow.get(), nullptr);
    EXPECT_EQ(scroll().yMax, 0);
    EXPECT_EQ(scroll().y, 0);
    if (GetParam() == Drop::Gone) {
        EXPECT_FALSE(view->treeState.rootItem().isValid());
        EXPECT_EQ(view->selection.source(), nullptr);
        EXPECT_EQ(view->rowContainer.childCount(), 0);
        EXPECT_TRUE(view->freeRows.empty());
        EXPECT_FALSE(view->rootItem().isValid());
    }
    settle();
    if (GetParam() == Drop::Replaced) {
        EXPECT_EQ(view->rowContainer.childCount(), 3);
    }
    view->setSource(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeSourceDropTest,
                         ::testing::Values(Drop::Reset, Drop::Reorder, Drop::Replaced, Drop::Gone));

enum class Edit { Insert, Remove, Reorder };

class TreeOutOfSightEditTest : public TreeReactionTest, public ::testing::WithParamInterface<Edit> {};

// Item 3's children have no rows: only the notification can tell the
// running animations and the cached positions that the structure moved.
TEST_P(TreeOutOfSightEditTest, RaisesTheGenerationAndWakesRunningAnimations) {
    build();
    runPartWay(2, true);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    ASSERT_FALSE(view->engine.animationsChanged);
    const int32_t before = view->structureGeneration;
    const ItemIndex parent = item({3});
    switch (GetParam()) {
    case Edit::Insert:
        src.insert(parent, {{0, 2}});
        break;
    case Edit::Remove:
        src.remove(parent, {{0, 0}});
        break;
    case Edit::Reorder:
        src.reorder(parent, {1, 0});
        break;
    }
    EXPECT_GT(view->structureGeneration, before);
    EXPECT_TRUE(view->engine.animationsChanged);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeOutOfSightEditTest,
                         ::testing::Values(Edit::Insert, Edit::Remove, Edit::Reorder));

// Items 2 and 3 are open; item 2 (and, in some cases, item 3) closes
// animated and keeps its rows until the run ends.
TEST_F(TreeReactionTest, KeysNeverLandInsideAClosingSubtree) {
    const struct {
        bool closeThree;
        std::vector<int32_t> from;
        int32_t key;
        std::vector<int32_t> expected;
    } cases[] = {
        {false, {2}, key::kDown, {3}},    {false, {3}, key::kUp, {2}},  {false, {1}, key::kDown, {2}},
        {false, {3}, key::kDown, {3, 0}}, {true, {3}, key::kDown, {4}}, {true, {4}, key::kUp, {3}},
        {true, {4}, key::kLeft, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.closeThree << " " << c.from[0] << " " << c.key);
        if (const int32_t n = int32_t(src.root()->kids.size())) src.remove(view->rootItem(), {{0, n - 1}});
        view->setSource(nullptr);
        build();
        view->setExpandAnim(false);
        expandNow(2);
        expandNow(3);
        runPartWay(2, false);
        if (c.closeThree) runPartWay(3, false);
        ASSERT_EQ(view->expandAnimations.size(), c.closeThree ? 2u : 1u);
        ASSERT_TRUE(view->treeState.isExpanded(item({2})));
        makeCurrent(at(c.from));
        keyDown(c.key);
        EXPECT_EQ(view->currentItem(), at(c.expected));
        view->stopAllExpandAnimations(false);
    }
}

TEST_F(TreeReactionTest, KeyModifiersByMode) {
    const struct {
        ItemSelectMode mode;
        int32_t mods;
        int32_t current;
        bool firstStaysSelected;
    } cases[] = {
        {ItemSelectMode::Single, kModWin, 0, true},
        {ItemSelectMode::Single, kModShift | kModAlt, 1, false},
        {ItemSelectMode::Single, kModCtrl | kModShift, 1, true},
        {ItemSelectMode::Multi, kModAlt, 1, false},
        {ItemSelectMode::Multi, kModWin, 0, true},
        {ItemSelectMode::Multi, kModShift | kModAlt, 1, true},
        {ItemSelectMode::SingleNoDeselect, kModCtrl | kModWin, 1, false},
    };
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int32_t(c.mode) << " " << c.mods);
        view->setSelectMode(c.mode);
        makeCurrent(item({0}));
        keyDown(key::kDown, c.mods);
        EXPECT_EQ(view->currentItem(), item({c.current}));
        EXPECT_EQ(view->isItemSelected(item({0})), c.firstStaysSelected);
    }
}

TEST_F(TreeReactionTest, ExpandingOrCollapsingByKeyClearsTheHover) {
    build();
    for (const bool selectOnHover : {false, true}) {
        SCOPED_TRACE(selectOnHover);
        view->setSelectOnHover(selectOnHover);
        for (const int32_t k : {int32_t(key::kRight), int32_t(key::kLeft)}) {
            QVWidget::setHoveredWidget(cellOf(item({1})), false);
            makeCurrent(item({2}));
            ASSERT_NE(QVWidget::getHoveredWidget(), nullptr);
            EXPECT_TRUE(keyDown(k));
            settle();
            EXPECT_EQ(view->treeState.isExpanded(item({2})), k == key::kRight);
            EXPECT_EQ(QVWidget::getHoveredWidget() == nullptr, !selectOnHover);
        }
    }
}

TEST_F(TreeReactionTest, NoRowIsHoveredWhileAColumnIsResized) {
    build();
    for (const bool resizing : {true, false}) {
        view->setHoverRow(nullptr, false);
        view->resizing = resizing;
        QVWidget::setHoveredWidget(cellOf(item({1})), false);
        WidgetEvent hover(kEventHoverChanged);
        hover.target = view;
        view->onEvent(hover);
        EXPECT_EQ(view->hoveredRow.get(), resizing ? nullptr : rowOf(item({1})));
    }
    view->resizing = 0;
}

TEST_F(TreeReactionTest, ReturnActivatesWithoutModifiersAndOnlyWhenKeyActivationIsOn) {
    build();
    makeCurrent(item({4}));
    EXPECT_TRUE(keyDown(key::kEnter, kModShift));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].modifiers, 0);
    EXPECT_EQ(clicks[0].count, 2);
    view->flags &= ~QVWidget::kClickOnCommitKey;
    EXPECT_FALSE(keyDown(key::kEnter));
    EXPECT_EQ(clicks.size(), 1u);
    view->flags |= QVWidget::kClickOnCommitKey;
}

TEST_F(TreeReactionTest, ReturnOpeningABranchScrollsItIntoViewAndClearsTheHoverRow) {
    src.fill(src.root(), 50);
    src.fill(src.root()->kids[30].get(), 3);
    attach();
    makeCurrent(item({30}));
    ASSERT_EQ(scroll().y, 0);
    view->setHoverRow(rowOf(item({2})), false);
    ASSERT_NE(view->hoveredRow.get(), nullptr);
    EXPECT_TRUE(keyDown(key::kEnter));
    settle();
    EXPECT_TRUE(view->treeState.isExpanded(item({30})));
    EXPECT_EQ(view->hoveredRow.get(), nullptr);
    QVVirtualTreeRow* r = rowOf(item({30}));
    ASSERT_NE(r, nullptr);
    EXPECT_GE(viewportY(r), 0);
    EXPECT_LE(viewportY(r) + 20, 200);
    EXPECT_TRUE(clicks.empty());
}

} // namespace
} // namespace qv::test
