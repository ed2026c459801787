// The virtual list view: its reactions to sources and selections, the
// cache extent, scrolling items into view, separator hits, and the row
// engine's band, estimate, anchoring and row pool.
#include <gtest/gtest.h>

#include <vector>

#include "list_view_virtual_fixture.h"
#include "ui/core/item_flags.h"
#include "ui/core/kinetic_scroller.h"

namespace qv::test {
namespace {

constexpr uint32_t kSelected = 0x400;

struct Changed {
    ItemIndex item;
    uint32_t reason;
};

class VirtualListView : public VirtualListTest {
protected:
    void listen() {
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (e.type == kEventChanged && w == view) changes.push_back({e.item, e.refId});
                return false;
            },
            this);
    }
    ~VirtualListView() override {
        if (view) view->removeEventHandlers(this);
    }
    std::vector<Changed> changes;
};

TEST_F(VirtualListView, WithoutASourceNothingIsShownSelectedOrScrolled) {
    view = new QVListViewVirtual;
    panel->insertChild(view, 0, nullptr, 0);
    view->setRect({0, 0, 300, 200});
    layout();
    EXPECT_EQ(realised(), 0);
    EXPECT_EQ(view->getValue(), -1);
    EXPECT_EQ(view->getValueType(QVID()), 4u) << "the value is an integer row";
    EXPECT_FALSE(view->rootItem().isValid());
    view->setValue(0);
    EXPECT_EQ(view->getValue(), -1);
    strings.addString(jx::ImmutableString("other"), true);
    EXPECT_FALSE(view->activateItem(item(0), 1)) << "an item of another source";
    EXPECT_FALSE(view->scrollItemIntoView(item(0)));
    EXPECT_FALSE(view->activateItem(ItemIndex::invalid(), 1));
    // Focusable, clicked by the commit key, never the default focus; no key focus among the rows.
    EXPECT_TRUE(view->flags & QVWidget::kFocusable);
    EXPECT_TRUE(view->flags & QVWidget::kClickOnCommitKey);
    EXPECT_TRUE(view->flags2 & QVWidget::kNoDefaultFocus);
    EXPECT_TRUE(view->rowContainer.flags2 & QVWidget::kNavigationLeaf);
}

TEST_F(VirtualListView, SettingTheSameSourceAgainChangesNothing) {
    makeView(30);
    layout();
    const int32_t rows = realised();
    ASSERT_GT(rows, 0);
    QVWidget* first = firstRow();
    view->setSourceAndRoot(&strings, strings.rootIndex(), &cells);
    EXPECT_FALSE(view->rowContainer.tracker.resetPending);
    EXPECT_EQ(view->rowContainer.pendingLayoutLevel(), 0);
    layout();
    EXPECT_EQ(firstRow(), first) << "no rebuild";
}

TEST_F(VirtualListView, RemovingTheRootOrItsAncestorFallsBackToTheTopLevel) {
    makeView(5);
    const ItemIndex parent = item(2);
    for (int i = 0; i < 4; ++i)
        strings.appendItem(parent, new StringItem(jx::ImmutableString("child")), true);
    const ItemIndex child = strings.childAt(1, parent);
    strings.appendItem(child, new StringItem(jx::ImmutableString("grandchild")), true);
    for (const ItemIndex& root : {parent, child}) {
        SCOPED_TRACE(root.row);
        view->setSourceAndRoot(&strings, root, &cells);
        layout();
        EXPECT_EQ(view->rootItem(), root);
    }
    // The list shows the child's one child; removing the grandparent resets the view.
    EXPECT_EQ(realised(), 1);
    strings.removeItem(parent, false);
    layout();
    EXPECT_TRUE(view->rootItem().isRoot());
    EXPECT_EQ(realised(), 4);
}

TEST_F(VirtualListView, ChangedEventsCarryTheFirstSelectedItemAndTheReason) {
    makeView(10);
    listen();
    const struct {
        SelectReason reason;
        const char* id;
    } cases[] = {{SelectReason::Key, "SelectReasonKey"},
                 {SelectReason::Click, "SelectReasonClick"},
                 {SelectReason::Hover, "SelectReasonHover"},
                 {SelectReason::ItemsLoaded, "SelectReasonItemsLoaded"},
                 {SelectReason::Unknown, "SelectReasonUnknown"}};
    int32_t row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        changes.clear();
        ASSERT_TRUE(view->selectItem(item(++row), c.reason));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].item, item(row));
        EXPECT_EQ(changes[0].reason, QVID(c.id).value);
        EXPECT_EQ(view->getValue(), row);
    }
    changes.clear();
    view->selection.clearSelection(true);
    ASSERT_FALSE(changes.empty());
    EXPECT_FALSE(changes.back().item.isValid()) << "the deselecting change carries the invalid index";
    EXPECT_EQ(view->getValue(), -1);
}

TEST_F(VirtualListView, SourceDrivenSelectionShiftsSendNoChangedEvent) {
    makeView(10);
    view->setValue(3);
    listen();
    // An insertion above the selection moves it: the model reports ItemsInserted.
    strings.insertItemBefore(item(0), new StringItem(jx::ImmutableString("new")), false);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(view->getValue(), 4);
}

TEST_F(VirtualListView, RowsAreSelectedOnlyWhereTheSelectionIs) {
    makeView(10);
    view->setValue(2);
    layout();
    for (QVWidget* w = firstRow(); w; w = w->nextSibling()) {
        auto* row = static_cast<QVVirtualListRow*>(w);
        EXPECT_EQ(bool(row->widgetState & kSelected), row->item.row == 2) << row->item.row;
    }
}

TEST(VirtualListExtent, DesignLengthsScaleWithTheDpiPair) {
    const struct {
        int32_t value, to, expected;
    } cases[] = {{10, 144, 15},     {0, 144, 0}, {-6000, 144, -6000}, {-5555, 144, -5555},
                 {-100, 144, -149}, {7, 96, 7},  {1, 120, 1},         {2147483647, 192, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(QVListViewVirtual::scaleExtent(c.value, DpiScale{96, uint16_t(c.to)}), c.expected)
            << c.value;
}

TEST_F(VirtualListView, TheCacheExtentWidensTheBand) {
    makeView(1000);
    EXPECT_EQ(realised(), 10) << "200 pixels of 20-pixel rows";
    view->setCacheExtent(100);
    EXPECT_EQ(view->rowContainer.cacheExtentPx, 100);
    layout();
    EXPECT_EQ(realised(), 15) << "five more below, none above the first row";
    scrollTo(1000);
    EXPECT_EQ(realised(), 20);
    EXPECT_EQ(firstRow()->item.row, 45);
}

TEST_F(VirtualListView, ScrollItemIntoViewWaitsForPendingChangesAndThenScrolls) {
    makeView(100);
    strings.addString(jx::ImmutableString("late"));
    EXPECT_FALSE(view->scrollItemIntoView(item(50)));
    layout();
    ASSERT_TRUE(view->scrollItemIntoView(item(50)));
    layout();
    QVVirtualListRow* row = view->rowContainer.rowWidgetOfItem(item(50));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(topOf(row) + row->rect.height, 200) << "brought in at the bottom edge";
    ASSERT_TRUE(view->scrollItemIntoView(item(3)));
    layout();
    row = view->rowContainer.rowWidgetOfItem(item(3));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(topOf(row), 0) << "brought in at the top edge";
}

TEST_F(VirtualListView, ScrollItemToOffsetPutsTheRowsTopThereRealisedOrNot) {
    makeView(100);
    strings.addString(jx::ImmutableString("late"));
    EXPECT_FALSE(view->scrollItemToOffset(item(60), 30)) << "not while the rows wait for their update";
    layout();
    ASSERT_TRUE(view->scrollItemToOffset(item(60), 30));
    layout();
    QVVirtualListRow* row = view->rowContainer.rowWidgetOfItem(item(60));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(topOf(row), 30) << "from the pitch estimate";
    ASSERT_TRUE(view->scrollItemToOffset(item(62), 50));
    layout();
    EXPECT_EQ(topOf(view->rowContainer.rowWidgetOfItem(item(62))), 50)
        << "a realised row moves by its offset";
    ASSERT_TRUE(view->scrollItemToOffset(item(0), 40));
    layout();
    EXPECT_EQ(view->getScrollInfo().y, 0) << "clamped at the top";
    EXPECT_FALSE(view->scrollItemToOffset(ItemIndex::invalid(), 0));
}

TEST_F(VirtualListView, ASeparatorUnderThePointerHitsItsNeighbour) {
    makeView(10);
    strings.setItemFlags(item(4), kItemSeparator, true);
    strings.setItemFlags(item(5), kItemSeparator, true);
    layout();
    QVVirtualListRow* sep = view->rowContainer.rowWidgetAt(4);
    ASSERT_NE(sep, nullptr);
    ASSERT_TRUE(sep->itemFlags & kItemSeparator);
    const int32_t top = QVWidget::convertBetween(sep, {0, 0}, view).y;
    const int32_t h = sep->rect.height;
    auto hitRow = [&](int32_t y) {
        QVWidget* w = view->getWidgetAt(10, y, true);
        while (w && !jx::typedObjectCast<QVVirtualListRow>(w)) w = w->parent;
        return w ? static_cast<QVVirtualListRow*>(w)->item.row : -1;
    };
    EXPECT_EQ(hitRow(top + 1), 3) << "above the middle: the previous row";
    EXPECT_EQ(hitRow(top + h - 1), 6) << "below it: the next row, past the second separator";
    EXPECT_EQ(hitRow(top + h + 2), 3) << "the upper half of the second separator";
    EXPECT_EQ(hitRow(top + 2 * h - 1), 6);
}

// ---- the row engine ----

TEST_F(VirtualListView, AShortListStartsAtTheTopPaddingAndCannotScroll) {
    makeView(3);
    view->setPadding(0, 6, 0, 4);
    layout();
    EXPECT_EQ(realised(), 3);
    EXPECT_EQ(topOf(firstRow()), 6);
    EXPECT_EQ(view->getScrollInfo().yMax, 0);
    ScrollAxisOptions axis = view->getScrollAxisY();
    axis.align = AlignContent::End;
    view->setScrollAxisY(axis);
    layout();
    const int32_t V = view->rowContainer.viewportHeight();
    const int64_t content = view->rowContainer.contentHeight;
    EXPECT_EQ(view->rowContainer.getChildTranslation().y, view->rowContainer.rowOffset + (V - content));
}

// A list taller than its view whose paddings change after its rows were
// placed (its style sheet arriving after the first pass): at the top the
// first row moves to the new top padding and the list stays unscrolled;
// kept at the bottom, the last row moves to the new bottom padding.
TEST_F(VirtualListView, APaddingThatChangesAfterTheFirstPassMovesTheRows) {
    makeView(30);
    view->setPadding(0, 2, 0, 2);
    layout();
    ASSERT_EQ(topOf(firstRow()), 2);
    view->setPadding(0, 6, 0, 2);
    layout();
    EXPECT_EQ(firstRow()->item.row, 0);
    EXPECT_EQ(topOf(firstRow()), 6);
    EXPECT_EQ(view->getScrollInfo().y, 0) << "not scrolled by the padding's change";

    view->setStickToBottom(true);
    scrollTo(100000);
    ASSERT_EQ(topOf(lastRow()) + 20, 200 - 2);
    view->setPadding(0, 6, 0, 8);
    layout();
    EXPECT_EQ(lastRow()->item.row, 29);
    EXPECT_EQ(topOf(lastRow()) + 20, 200 - 8);
    EXPECT_EQ(view->getScrollInfo().y, view->getScrollInfo().yMax);
}

TEST_F(VirtualListView, StickToBottomKeepsTheLastRowAtTheBottomEdge) {
    makeView(30);
    view->setStickToBottom(true);
    scrollTo(100000);
    ASSERT_EQ(topOf(lastRow()) + 20, 200);
    for (int i = 0; i < 3; ++i) strings.addString(jx::ImmutableString("appended"));
    layout();
    EXPECT_EQ(lastRow()->item.row, 32);
    EXPECT_EQ(topOf(lastRow()) + 20, 200);
    EXPECT_EQ(view->getScrollInfo().y, view->getScrollInfo().yMax);
}

TEST_F(VirtualListView, AnEmptyViewFilledWhileAnchoredAtTheBottomEndsAtTheMaximum) {
    makeView(0);
    view->setStickToBottom(true);
    layout();
    EXPECT_EQ(realised(), 0);
    for (int i = 0; i < 40; ++i) strings.addString(jx::ImmutableString("x"));
    layout();
    EXPECT_GT(view->getScrollInfo().yMax, 0);
    EXPECT_EQ(view->getScrollInfo().y, view->getScrollInfo().yMax);
    EXPECT_EQ(lastRow()->item.row, 39);
}

TEST_F(VirtualListView, RemovingEveryRealisedRowRebuildsFromTheEstimate) {
    makeView(50);
    for (int i = 0; i < 10; ++i) strings.removeItem(item(0), false);
    layout();
    ASSERT_GT(realised(), 0);
    EXPECT_EQ(firstRow()->item.row, 0);
    EXPECT_EQ(view->rowContainer.firstRealisedRow, 0);
    EXPECT_EQ(topOf(firstRow()), 0);
}

TEST_F(VirtualListView, AHiddenItemTakesNoHeight) {
    makeView(10);
    strings.setItemFlags(item(1), kItemHidden, true);
    layout();
    QVVirtualListRow* hidden = view->rowContainer.rowWidgetAt(1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(topOf(view->rowContainer.rowWidgetAt(2)), 20);
}

TEST_F(VirtualListView, ThePoolKeeps128RowsAndTheRestAreDeletedAfterLayout) {
    makeView(0);
    std::vector<QVVirtualListRow*> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(view->obtainRow(ItemIndex::invalid()));
    EXPECT_TRUE(view->rowPool.empty());
    for (QVVirtualListRow* r : rows) view->recycleRow(r);
    EXPECT_EQ(view->rowPool.size(), 128u);
    EXPECT_EQ(view->retiredWidgets.size(), 72u);
    view->invalidateLayout(2, false);
    layout();
    EXPECT_TRUE(view->retiredWidgets.empty());
}

TEST_F(VirtualListView, AJumpToTheMiddleOfALongListRealisesOnlyTheBand) {
    makeView(100000, 800, 600);
    const int32_t created = cells.created;
    scrollTo(int32_t(view->getScrollInfo().yMax / 2));
    EXPECT_LE(realised(), 31);
    EXPECT_NEAR(firstRow()->item.row, 50000 - 15, 2);
    EXPECT_LT(cells.created - created, 80) << "no row between the top and the middle was built";
}

TEST_F(VirtualListView, ARecycledRowShowsItsNextItemUnselected) {
    makeView(100);
    view->setValue(0);
    layout();
    QVVirtualListRow* selectedRow = firstRow();
    ASSERT_TRUE(selectedRow->widgetState & kSelected);
    scrollTo(400);
    for (QVWidget* w = firstRow(); w; w = w->nextSibling())
        EXPECT_FALSE(w->widgetState & kSelected) << static_cast<QVVirtualListRow*>(w)->item.row;
    // After an insertion pass too: the rows rebound there take the selection's word.
    scrollTo(0);
    view->setValue(1);
    layout();
    strings.insertItemBefore(item(0), new StringItem(jx::ImmutableString("new")), false);
    layout();
    for (QVWidget* w = firstRow(); w; w = w->nextSibling()) {
        auto* row = static_cast<QVVirtualListRow*>(w);
        EXPECT_EQ(bool(row->widgetState & kSelected), row->item.row == 2) << row->item.row;
    }
}

TEST_F(VirtualListView, AChildAddedFromCodeIsRefused) {
    makeView(5);
    auto* stray = new QVWidget;
    view->getContentRoot()->insertChild(stray, 0, nullptr, 0);
    EXPECT_EQ(stray->parent, nullptr);
    EXPECT_TRUE(view->rowContainer.refusalLogged);
    layout();
    EXPECT_EQ(realised(), 5);
    delete stray;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

class VirtualListReader : public VirtualListTest {};

TEST_F(VirtualListReader, TheTableListsTheViewKeysAfterTheListBoxBase) {
    PropertyTable* table = listViewVirtualPropertyTable();
    ASSERT_NE(table, nullptr);
    const struct {
        const char* key;
        const char* name;
    } entries[] = {{"layout-from-bottom", "Layout from bottom"},
                   {"stick-to-bottom", "Stick to bottom"},
                   {"stick-to-top", "Stick to top"},
                   {"cache-extent", "Cache Extent"},
                   {"select-mode", "Select Mode"},
                   {"consume-arrows", "Consume Arrow Keys"},
                   {"key-cycle", "Key Cycle"},
                   {"gamepad-cycle", "Gamepad Cycle"},
                   {"select-on-hover", "Select On Hover"},
                   {"select-on-pagenav", "Select On PageNav"},
                   {"click-mode", "Click Mode"}};
    const PropertyList& list = table->ownProperties();
    const uint32_t base = listBoxBasePropertyTable()->ownProperties().size();
    ASSERT_EQ(list.size(), base + 11);
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(list.at(base + i)->key().sv(), entries[i].key);
        EXPECT_EQ(list.at(base + i)->displayName().sv(), entries[i].name);
    }
}

TEST_F(VirtualListReader, ResourceTextSetsEveryKeyAndShowsItsOwnItems) {
    QVWidget* w = load("QVListViewVirtual\n\tselect-mode single\n\tconsume-arrows false\n\tkey-cycle true\n"
                       "\tgamepad-cycle true\n\tselect-on-hover true\n\tselect-on-pagenav false\n"
                       "\tclick-mode down\n\tstick-to-bottom true\n\tlayout-from-bottom true\n"
                       "\tstick-to-top true\n\tcache-extent 30\n\tvalue 2\n"
                       "\titems\n\t\titem\n\t\t\ttext a\n\t\titem\n\t\t\ttext b\n\t\titem\n\t\t\ttext c\n");
    view = jx::typedObjectCast<QVListViewVirtual>(w);
    ASSERT_NE(view, nullptr);
    panel->removeChild(view, 0);
    panel->insertChild(view, 0, nullptr, 0);
    EXPECT_EQ(view->getSelectMode(), ItemSelectMode::Single);
    EXPECT_FALSE(view->getConsumeArrows());
    EXPECT_TRUE(view->getKeyCycle());
    EXPECT_TRUE(view->getGamepadCycle());
    EXPECT_TRUE(view->getSelectOnHover());
    EXPECT_FALSE(view->getSelectOnPageNav());
    EXPECT_EQ(view->getClickMode(), ListClickMode::Down);
    EXPECT_TRUE(view->getStickToBottom());
    EXPECT_TRUE(view->getLayoutFromBottom());
    EXPECT_TRUE(view->getStickToTop());
    EXPECT_EQ(view->getCacheExtent(), 30);
    EXPECT_EQ(view->source(), &view->itemList) << "its own items, with no other source";
    EXPECT_EQ(view->itemList.childCount(view->itemList.rootIndex()), 3);
    EXPECT_EQ(view->getValue(), 2) << "\"value\" selects that row";
    view->setRect({0, 0, 200, 100});
    layout();
    EXPECT_EQ(realised(), 3);
    StringItemSource other;
    other.addString(jx::ImmutableString("x"), true);
    view->setSourceAndRoot(&other, other.rootIndex(), nullptr);
    EXPECT_EQ(view->source(), &other) << "another source replaces the own items";
    view->setSourceAndRoot(nullptr, ItemIndex::invalid(), nullptr);
}

TEST_F(VirtualListReader, DefaultsAndUnknownClickModeNames) {
    view = new QVListViewVirtual;
    panel->insertChild(view, 0, nullptr, 0);
    EXPECT_EQ(view->getSelectMode(), ItemSelectMode::Multi);
    EXPECT_TRUE(view->getConsumeArrows());
    EXPECT_TRUE(view->getSelectOnPageNav());
    EXPECT_EQ(view->getClickMode(), ListClickMode::ContentDown);
    EXPECT_EQ(view->getCacheExtent(), 0);
    const struct {
        const char* text;
        ListClickMode expected;
    } cases[] = {{"click-mode down\n", ListClickMode::Down},
                 {"click-mode Down\n", ListClickMode::Down},
                 {"click-mode click\n", ListClickMode::Click},
                 {"click-mode sideways\n", ListClickMode::Click}};
    for (const auto& c : cases) {
        ASSERT_TRUE(inflate(view, c.text));
        EXPECT_EQ(view->getClickMode(), c.expected) << c.text;
    }
    EXPECT_EQ(view->source(), nullptr) << "no items, no own source";
}

TEST_F(VirtualListReader, AChildNodeIsRefusedAndDeletedByTheReader) {
    QVWidget* w = load("QVListViewVirtual\n\tid v\n\tQVLabel\n\t\tid stray\n\t\ttext lost\n");
    view = jx::typedObjectCast<QVListViewVirtual>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowContainer.childCount(), 0);
    EXPECT_TRUE(view->rowContainer.refusalLogged);
    EXPECT_EQ(panel->getWidget(QVID("stray")), nullptr);
}

// The row that covers a point of the viewport, or null.
QVVirtualListRow* rowAtViewportY(QVListViewVirtual* view, int32_t y) {
    for (QVWidget* w = view->rowContainer.firstChild(); w; w = w->nextSibling()) {
        const int32_t top = view->rowContainer.rowOffset + w->rect.y;
        if (y >= top && y < top + w->rect.height) return static_cast<QVVirtualListRow*>(w);
    }
    return nullptr;
}

TEST_F(VirtualListView, RowsGrowingAboveShiftTheViewBySteps) {
    makeView(100);
    scrollTo(500);
    QVVirtualListRow* top = rowAtViewportY(view, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->item.row, 25);
    // Horizontal shifts are refused; vertical ones wait for the next pass.
    EXPECT_FALSE(view->rowContainer.acceptScrollDelta(top, 5, 30));
    EXPECT_TRUE(view->rowContainer.acceptScrollDelta(top, 0, 20));
    EXPECT_TRUE(view->rowContainer.acceptScrollDelta(top, 0, 10));
    EXPECT_EQ(view->getScrollInfo().y, 500);
    layout();
    EXPECT_EQ(view->getScrollInfo().y, 530);
    EXPECT_EQ(view->rowContainer.pendingScrollDelta, 0);
    // The picture follows the new position: item 26 covers the top, 10 px up.
    top = rowAtViewportY(view, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->item.row, 26);
    EXPECT_EQ(topOf(top), -10);
    // Settled: another pass changes nothing.
    layout();
    EXPECT_EQ(view->getScrollInfo().y, 530);
    EXPECT_EQ(topOf(rowAtViewportY(view, 0)), -10);
}

// A cell that grows by itself after the rows were placed, reporting only
// its own size's change (as a cell does when its style or text arrives):
// its row grows and the rows below it move down at the next pass.
TEST_F(VirtualListView, ACellThatGrowsAfterThePassMovesTheRowsBelow) {
    struct GrowingCell : QVWidget {
        void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
            out = PreferredSize{0, 100, 100, height, height, height, 0};
        }
        int32_t height = 20;
    };
    makeView(30);
    QVVirtualListRow* row = view->rowContainer.rowWidgetAt(2);
    ASSERT_NE(row, nullptr);
    auto* cell = new GrowingCell;
    row->insertChild(cell, 0, nullptr, 0);
    layout();
    const int32_t below = topOf(view->rowContainer.rowWidgetAt(3));
    cell->height = row->rect.height + 10;
    cell->invalidateLayout(2, true);
    layout();
    EXPECT_EQ(row->rect.height, cell->height);
    EXPECT_EQ(topOf(view->rowContainer.rowWidgetAt(3)), below + 10) << "the next row moved down";
}

TEST_F(VirtualListView, TheCacheExtentFollowsTheScale) {
    makeView(10);
    view->setCacheExtent(40);
    EXPECT_EQ(view->rowContainer.cacheExtentPx, 40);
    root()->setScale(2.0f, true);
    EXPECT_EQ(view->rowContainer.cacheExtentPx, 80);
    root()->setScale(1.0f, true);
    EXPECT_EQ(view->rowContainer.cacheExtentPx, 40);
}

TEST_F(VirtualListView, ADragBegunOnARowsContentScrollsTheList) {
    KineticScrollPool pool;
    ctx().kineticScrollPool = &pool;
    makeView(100);
    QVWidget* cell = firstRow()->firstChild();
    ASSERT_NE(cell, nullptr);
    QVWidget::setCapturedWidget(cell, 1, false);
    WidgetEvent move;
    move.type = kEventMouseMove;
    move.target = cell;
    move.x = 50, move.y = 80;
    // Without a dragging scroller the cell keeps the pointer.
    QVWidget::invokeEvent(cell, move);
    EXPECT_EQ(QVWidget::getCapturedWidget(), cell);
    KineticScroller* k = QVWidget::getKineticScroller(view);
    if (!k) {
        ctx().kineticScrollPool = nullptr;
        GTEST_SKIP() << "no kinetic scroller records installed";
    }
    k->beginDrag();
    ASSERT_EQ(k->state(), KineticScroller::kDragging);
    QVWidget::invokeEvent(cell, move);
    EXPECT_EQ(QVWidget::getCapturedWidget(), view);
    QVWidget::releaseCaptureIfHeld(view);
    pool.releaseAll();
    ctx().kineticScrollPool = nullptr;
}

TEST_F(VirtualListView, APointerDragFromARowsContentScrollsTheListFromThePress) {
    KineticScrollPool pool;
    ctx().kineticScrollPool = &pool;
    makeView(100);
    const jx::Rect cell = firstRow()->getRectInRoot();
    const int32_t x = cell.x + 20, y = cell.y + cell.height / 2 + 100;
    press(x, y);
    QVWidget* held = QVWidget::getCapturedWidget();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held, view) << "the press lands on a row";
    ASSERT_TRUE(QVWidget::isAncestorOf(&view->rowContainer, held));
    // Upwards in small steps, the button held, as a hand drags.
    for (int32_t step = 1; step <= 30 && QVWidget::getCapturedWidget() != view; ++step) move(x, y - 2 * step);
    EXPECT_EQ(QVWidget::getCapturedWidget(), view) << "the view takes the pointer over";
    for (int32_t step = 31; step <= 40; ++step) move(x, y - 2 * step);
    EXPECT_GT(view->getScrollInfo().y, 0) << "the list follows the hand";
    release(x, y - 80);
    pool.releaseAll();
    ctx().kineticScrollPool = nullptr;
}

} // namespace
} // namespace qv::test
