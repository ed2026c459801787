// Row drag and drop: the drop position on a row, the start threshold, the
// edge scroll speed, the drag start and its image, the drop line and the
// target highlight, the handler's verdicts (with redirects), resting
// auto-expand and a drop between two views.
#include <gtest/gtest.h>

#include <string>

#include "tree_engine_fixture.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/lists/trees/tree_drag.h"

namespace qv::test {
namespace {

TEST(TreeDragGeometry, DropPositionOnA24PixelRow) {
    struct Case {
        int32_t mode, from, to, position;
    };
    const Case cases[] = {
        {0, 0, 5, kDropBeforeRow},  {0, 6, 18, kDropOnRow},     {0, 19, 23, kDropAfterRow},
        {2, 0, 11, kDropBeforeRow}, {2, 12, 23, kDropAfterRow}, {1, 0, 23, kDropOnRow},
    };
    for (const Case& c : cases)
        for (int32_t y = c.from; y <= c.to; ++y)
            EXPECT_EQ(tree_drag::dropPositionInRow(y, 24, c.mode), c.position)
                << "mode " << c.mode << " y " << y;
}

TEST(TreeDragGeometry, StartThresholdScalesWithTheDpi) {
    struct Case {
        int32_t threshold;
        float dpi;
        int32_t squared;
    };
    const Case cases[] = {{6, 96, 36},    {20, 96, 400}, {6, 144, 54},
                          {20, 144, 600}, {6, 192, 72},  {20, 192, 800}};
    for (const Case& c : cases)
        EXPECT_EQ(tree_drag::startTravelSquared(c.threshold, c.dpi), c.squared)
            << c.threshold << " @ " << c.dpi;
}

TEST(TreeDragGeometry, AutoScrollSpeedRampsAndCaps) {
    struct Case {
        int32_t past, speed;
    };
    const Case cases[] = {{0, 0}, {10, 1}, {30, 15}, {90, 35}, {300, 45}};
    const int32_t low = 100, high = 400;
    for (const Case& c : cases) {
        EXPECT_EQ(tree_drag::autoScrollSpeed(high + c.past, low, high, 30), c.speed) << c.past;
        EXPECT_EQ(tree_drag::autoScrollSpeed(low - c.past, low, high, 30), -c.speed) << c.past;
    }
    EXPECT_EQ(tree_drag::autoScrollSpeed(250, low, high, 30), 0);
}

// Accepts drops everywhere with `effect`, optionally redirecting for ever,
// and records what it was asked.
class RecordingDragHandler : public TreeDragAndDrop {
public:
    bool canDrag(QVTreeView*, const ItemIndex&) override { return true; }
    void collectDragItems(QVTreeView* view, const ItemIndex& pressed, std::vector<ItemIndex>& out) override {
        if (view->selection.isItemSelected(pressed)) view->getSelectedItems(out);
        if (out.empty()) out.push_back(pressed);
    }
    void dragText(std::string& out, const std::vector<ItemIndex>&) override { out = text; }
    QVWidget* createDragImage(QVTreeView*, const std::vector<ItemIndex>&, TreeDragInfo&) override {
        return nullptr;
    }
    void onDragStart(TreeDragData& data) override { started = int32_t(data.items.size()); }
    void evaluateDrop(DropVerdict& out, TreeDragData&, const ItemIndex& target, int32_t position,
                      int32_t) override {
        ++evaluations;
        out.accept = accept;
        out.dropEffect = kDropMove;
        out.redirect = redirectForever ? 1 : 0;
        out.allowAutoExpand = true;
        lastTarget = target;
        lastPosition = position;
    }
    void performDrop(TreeDragData& data, const ItemIndex& target, int32_t position, int32_t) override {
        dropped.clear();
        for (const ItemRef& r : data.items) dropped.push_back(r.index());
        dropTarget = target;
        dropPosition = position;
        sourceViewAlive = data.sourceView.get() != nullptr;
        ++drops;
    }
    void dropFeedbackEnded() override { ++ended; }

    std::string text;
    bool accept = true, redirectForever = false, sourceViewAlive = false;
    int32_t started = 0, evaluations = 0, drops = 0, ended = 0, lastPosition = -1, dropPosition = -1;
    ItemIndex lastTarget, dropTarget;
    std::vector<ItemIndex> dropped;
};

class TreeDragTest : public TreeEngineTest {
protected:
    ~TreeDragTest() override {
        if (view) view->setDragAndDrop(nullptr);
        if (other) other->setSource(nullptr);
    }
    // Six top-level items; item 2 has three children.
    void build() {
        src.fill(src.root(), 6);
        src.fill(src.root()->kids[2].get(), 3);
        attach();
        view->setDragAndDrop(&handler);
    }
    void buildOther() {
        otherSrc.fill(otherSrc.root(), 4);
        other = new EngineTreeView;
        panel->insertChild(other, 0, nullptr, 0);
        other->setRect({400, 0, 300, 200});
        other->setRowSpacing(0);
        other->setSource(&otherSrc);
        other->setDragAndDrop(&handler);
        settle();
    }
    int32_t rowY(const ItemIndex& i) { return viewportY(rowOf(i)) + 10; }
    QVDragHandlerWidget* dragWidget() {
        return jx::typedObjectCast<QVDragHandlerWidget>(QVWidget::getCapturedWidget());
    }
    // Presses item i's text cell and moves down by `dy`.
    void pressAndMove(const ItemIndex& i, int32_t dy, int32_t x = 50) {
        press(x, rowY(i));
        move(x, rowY(i) + dy / 2);
        move(x, rowY(i) + dy);
    }
    jx::Rect inRoot(QVWidget* w) { return QVWidget::getScrolledRectIn(w, root(), false); }

    RecordingDragHandler handler;
    SizedTreeSource otherSrc;
    EngineTreeView* other = nullptr;
};

TEST_F(TreeDragTest, ADragStartsPastTheThresholdFromASelectedRowOnly) {
    build();
    pressAndMove(item({1}), 5);
    EXPECT_EQ(dragWidget(), nullptr) << "25 < 36";
    move(50, rowY(item({1})) + 7);
    ASSERT_NE(dragWidget(), nullptr);
    EXPECT_EQ(handler.started, 1);
    release(50, rowY(item({1})) + 7);

    // A press on an unselected row's empty space selects only at the click.
    ctx().clock += 1.0;
    pressAndMove(item({4}), 30, 250);
    EXPECT_EQ(dragWidget(), nullptr);
    EXPECT_EQ(handler.started, 1);
    release(250, rowY(item({4})) + 30);
}

TEST_F(TreeDragTest, DragContentOnlyStartsFromACellOnly) {
    build();
    view->setDragContentOnly(true);
    view->selectItem(item({3}), SelectReason::Click);
    // The row's empty space, right of its 100 wide cell.
    pressAndMove(item({3}), 20, 250);
    EXPECT_EQ(dragWidget(), nullptr);
    release(250, rowY(item({3})) + 20);
    ctx().clock += 1.0;
    pressAndMove(item({3}), 20, 50);
    EXPECT_NE(dragWidget(), nullptr);
    release(50, rowY(item({3})) + 20);
}

TEST_F(TreeDragTest, AViewWithoutAHandlerSendsDragStart) {
    build();
    view->setDragAndDrop(nullptr);
    int32_t starts = 0;
    ItemIndex started;
    view->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventCustom && e.refId == QVID("drag_start").value) ++starts, started = e.item;
            return false;
        },
        this);
    pressAndMove(item({3}), 20);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(started, item({3}));
    release(50, rowY(item({3})) + 20);
    view->removeEventHandlers(this);
}

TEST_F(TreeDragTest, DragImagesShowTheFirstRowWithABadgeOrACountLabel) {
    build();
    for (int32_t r : {0, 1, 3}) view->selectItemWithAction(item({r}), SelectActionAdd, SelectReason::Click);
    view->useRowDragImage = true;
    view->dragImageClass = QVID("pm-drag");
    ASSERT_TRUE(view->startRowDrag(item({0}), false));
    auto* image = jx::typedObjectCast<QVTreeDragRowImage>(dragWidget()->firstChild());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasClass(QVID("pm-drag")));
    ASSERT_NE(image->badge, nullptr);
    EXPECT_EQ(image->badge->getText().sv(), "+2");
    EXPECT_FLOAT_EQ(image->opacity, 0.85f);
    EXPECT_EQ(image->row.childCount(), 1);
    EXPECT_EQ(handler.started, 3);
    dragWidget()->removeAndDelete();
    settle();

    view->useRowDragImage = false;
    ASSERT_TRUE(view->startRowDrag(item({0}), false));
    QVWidget* label = dragWidget()->firstChild();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->hasClass(QVID("badge")));
    EXPECT_EQ(label->getText().sv(), "3 items");
    dragWidget()->removeAndDelete();
    settle();
}

TEST_F(TreeDragTest, TheDropLineLiesBetweenRowsAndTheTargetRowIsHighlighted) {
    build();
    // Rows are 20 px high from y 0: the line between rows 1 and 2 is at 40.
    view->setDropTarget(item({1}), kDropAfterRow);
    QVWidget* marker = view->dropMarkerWidget();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->hasClass(QVID("drop-marker")));
    EXPECT_EQ(marker->rect.height, 2);
    EXPECT_EQ(marker->rect.y + marker->rect.height / 2, 40);
    view->setDropTarget(item({2}), kDropBeforeRow);
    EXPECT_EQ(view->dropMarkerWidget()->rect.y + 1, 40);
    view->setDropTarget(item({0}), kDropBeforeRow);
    EXPECT_EQ(view->dropMarkerWidget()->rect.y + 1, 0);

    view->setDropTarget(item({3}), kDropOnRow);
    EXPECT_EQ(view->dropMarkerWidget(), nullptr);
    QVVirtualTreeRow* target = rowOf(item({3}));
    EXPECT_EQ(view->dropTargetRowWidget(), target);
    EXPECT_TRUE(target->innerRow.hasClass(QVID("tree-drop-target")));
    EXPECT_TRUE(target->innerRow.widgetState & 0x20000);
    view->clearDropTarget();
    EXPECT_FALSE(target->innerRow.hasClass(QVID("tree-drop-target")));
    EXPECT_FALSE(target->innerRow.widgetState & 0x20000);
}

TEST_F(TreeDragTest, ADropOnAnotherViewCarriesTheItemsThere) {
    build();
    buildOther();
    view->selectItem(item({1}), SelectReason::Click);
    pressAndMove(item({1}), 20);
    ASSERT_NE(dragWidget(), nullptr);
    // Over row 2 of the other view, in its middle: on the row.
    move(450, 50);
    EXPECT_EQ(handler.lastPosition, kDropOnRow);
    EXPECT_EQ(other->dropTargetRowWidget(),
              other->engine.realisedRowOf(otherSrc.childAt(2, otherSrc.rootIndex())));
    EXPECT_EQ(dragWidget()->session.acceptedEffects, uint32_t(kDropMove));
    // Near the top of row 1: before it; the line sits between rows 0 and 1.
    move(450, 22);
    EXPECT_EQ(handler.lastPosition, kDropBeforeRow);
    ASSERT_NE(other->dropMarkerWidget(), nullptr);
    EXPECT_EQ(other->dropTargetRowWidget(), nullptr);
    release(450, 22);
    EXPECT_EQ(handler.drops, 1);
    EXPECT_EQ(handler.dropPosition, kDropBeforeRow);
    EXPECT_EQ(handler.dropTarget, otherSrc.childAt(1, otherSrc.rootIndex()));
    ASSERT_EQ(handler.dropped.size(), 1u);
    EXPECT_EQ(handler.dropped[0], item({1}));
    EXPECT_EQ(other->dropMarkerWidget(), nullptr);
    EXPECT_GE(handler.ended, 1);
}

TEST_F(TreeDragTest, ARedirectingHandlerStopsAfter64Steps) {
    // A chain of 80 nested items, shown to the deepest.
    qv::testing::TestTreeSource::Node* n = src.root();
    for (int32_t d = 0; d < 80; ++d) {
        src.fill(n, 1);
        n = n->kids[0].get();
    }
    attach();
    view->setDragAndDrop(&handler);
    const ItemIndex deepest = src.indexOf(n);
    view->scrollItemIntoView(deepest);
    settle();
    ASSERT_NE(rowOf(deepest), nullptr);
    ASSERT_TRUE(view->startRowDrag(src.childAt(0, src.rootIndex()), false));
    QVDragHandlerWidget* h = dragWidget();
    ASSERT_NE(h, nullptr);
    handler.redirectForever = true;
    handler.evaluations = 0;
    QVDragHandlerWidget::updateDragPosition(h, {5, inRoot(rowOf(deepest)).y + 10});
    EXPECT_EQ(handler.evaluations, 65);
    EXPECT_EQ(handler.lastPosition, kDropOnRow);
    h->removeAndDelete();
    settle();
}

TEST_F(TreeDragTest, RestingOnACollapsedFolderOpensItAndMovingRestartsTheWait) {
    build();
    view->selectItem(item({0}), SelectReason::Click);
    ASSERT_TRUE(view->startRowDrag(item({0}), false));
    QVDragHandlerWidget* h = dragWidget();
    const int32_t folderY = inRoot(rowOf(item({2}))).y + 10;
    QVDragHandlerWidget::updateDragPosition(h, {50, folderY});
    ctx().clock += 0.3;
    QVDragHandlerWidget::updateDragPosition(h, {50, inRoot(rowOf(item({4}))).y + 10});
    QVDragHandlerWidget::updateDragPosition(h, {50, folderY});
    ctx().clock += 0.3;
    settle();
    EXPECT_FALSE(rowOf(item({2}))->expanded) << "the wait restarted on moving away";
    ctx().clock += 0.25;
    settle();
    EXPECT_TRUE(rowOf(item({2}))->expanded);
    h->removeAndDelete();
    settle();
}

TEST_F(TreeDragTest, ADropAfterTheSourceViewDiedTouchesNothingFreed) {
    build();
    buildOther();
    view->selectItem(item({1}), SelectReason::Click);
    ASSERT_TRUE(view->startRowDrag(item({1}), false));
    QVDragHandlerWidget* h = dragWidget();
    view->setDragAndDrop(nullptr);
    view->setSource(nullptr);
    panel->removeChild(view, 0);
    delete view;
    view = nullptr;
    QVDragHandlerWidget::dropAt(h, {450, 50});
    EXPECT_EQ(handler.drops, 1);
    EXPECT_FALSE(handler.sourceViewAlive);
}

} // namespace
} // namespace qv::test
