// The hierarchical list view itself and its rows: settings, value, events,
// the rows' structure, indentation, hit geometry, expansion and the tree
// lines.
#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "list_view_fixture.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

class ListView : public ListViewTest {};

TEST_F(ListView, AFreshViewHasItsOwnSourceAndDefaults) {
    QVListView v;
    EXPECT_EQ(v.source(), &v.itemList);
    EXPECT_TRUE(v.getSelectable());
    EXPECT_TRUE(v.getConsumeArrows());
    EXPECT_TRUE(v.getIndentFirstLevel());
    EXPECT_TRUE(v.getNoKeyFocusItems());
    EXPECT_FALSE(v.getTree());
    EXPECT_EQ(v.getValue(), -1);
    EXPECT_EQ(v.selectedItemId(), 0);
    jx::ImmutableString name;
    EXPECT_EQ(std::string(v.getCssTypeName(name).view()), "QVListView");
}

TEST_F(ListView, WithoutASourceValueIsMinusOneAndNothingSelects) {
    makeView();
    view->setSourceAndDelegate(nullptr, nullptr, true);
    layout();
    EXPECT_EQ(view->getValue(), -1);
    EXPECT_EQ(view->selectedItemId(), 0);
    EXPECT_FALSE(view->rootItem().isValid());
    EXPECT_FALSE(view->selectAll(SelectReason::Key));
    EXPECT_FALSE(view->selectFirstSelectable(SelectReason::Key));
    EXPECT_FALSE(key(key::kDown));
    EXPECT_EQ(view->rowLayout.childCount(), 0);
}

TEST_F(ListView, TopLevelRowsAreBuiltWithTheirCells) {
    add("A");
    add("B");
    add("C");
    makeView();
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[size_t(i)]->item, item(i));
        EXPECT_EQ(r[size_t(i)]->row.parent, r[size_t(i)]);
        EXPECT_EQ(r[size_t(i)]->firstCell.parent, &r[size_t(i)]->row);
        EXPECT_NE(r[size_t(i)]->firstCell.itemWidget(), nullptr);
        // Outside tree mode there is no expand button.
        EXPECT_NE(r[size_t(i)]->firstCell.expandButton.parent, &r[size_t(i)]->firstCell);
    }
    EXPECT_EQ(r[1]->rect.y, r[0]->rect.y + r[0]->rect.height);
}

TEST_F(ListView, SetTreeRebuildsEveryRowWithExpandButtons) {
    add("A");
    add("B");
    makeView();
    QVSubtreeLayout* before = rowAt(0);
    WidgetSafePtrT<QVSubtreeLayout> old(before);
    view->setTree(true);
    layout();
    EXPECT_FALSE(old);
    for (QVSubtreeLayout* r : rows()) {
        EXPECT_EQ(r->firstCell.expandButton.parent, &r->firstCell);
        EXPECT_TRUE(r->firstCell.expandButton.hasClass(QVID("expand-btn")));
    }
    WidgetSafePtrT<QVSubtreeLayout> kept(rowAt(0));
    view->setTree(true);
    layout();
    EXPECT_TRUE(kept);
}

TEST_F(ListView, TurningSelectableOffClearsTheSelectionAndSendsChanged) {
    add("A");
    add("B");
    makeView();
    view->setValue(1);
    layout();
    ASSERT_EQ(view->getValue(), 1);
    events.clear();
    ASSERT_EQ(view->selection.currentItem().index(), item(1));
    view->setSelectable(false);
    EXPECT_TRUE(view->selection.isSelectionEmpty());
    EXPECT_EQ(view->getValue(), -1);
    EXPECT_EQ(view->selection.currentItem().index(), item(1)) << "the current item stays";
    ASSERT_GE(countEvents(kEventChanged), 1);
    EXPECT_EQ(events.back().refId, QVID("SelectReasonUnknown").value);
}

// The value is the top-level row that holds the selected item, however
// deep the item lies.
TEST_F(ListView, ValueIsTheTopLevelRowOfTheSelectedItem) {
    const ItemIndex a = add("A");
    add("B");
    const ItemIndex a1 = add("A1", a);
    const ItemIndex a2 = add("A2", a);
    const ItemIndex a2x = add("A2x", a2);
    makeView(true);
    struct Case {
        ItemIndex selected;
        int32_t value;
    } cases[] = {{item(1), 1}, {a, 0}, {a1, 0}, {a2, 0}, {a2x, 0}};
    for (const Case& c : cases) {
        view->selection.setCurrentItem(c.selected, SelectActionReplace, SelectReason::Unknown, false);
        layout();
        EXPECT_EQ(view->getValue(), c.value) << textOf(c.selected);
    }
}

TEST_F(ListView, AnswersTheItemSourceViewerInterface) {
    makeView();
    const jx::TypeId viewer = ItemSourceViewer::interfaceTypeId();
    EXPECT_TRUE(view->isOfTypeIdOrInterface(viewer));
    EXPECT_EQ(view->queryInterface(viewer), static_cast<ItemSourceViewer*>(view));
    EXPECT_TRUE(view->isOfTypeIdOrInterface(QVListBox::staticTypeId()));
    QVListBox box;
    EXPECT_FALSE(box.isOfTypeIdOrInterface(viewer)) << "a plain list box is no viewer";
    EXPECT_EQ(box.queryInterface(viewer), nullptr);
}

TEST_F(ListView, ChangedAndDragStartCarryTheFirstSelectedItem) {
    add("A");
    add("B");
    makeView();
    view->setValue(1);
    ASSERT_GE(countEvents(kEventChanged), 1);
    EXPECT_EQ(events.back().item, item(1));
    events.clear();
    view->startDrag(false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, uint32_t(kEventCustom));
    EXPECT_EQ(events[0].refId, QVID("drag_start").value);
    EXPECT_EQ(events[0].item, item(1));
}

TEST_F(ListView, IndentationByLevel) {
    struct Case {
        bool indentFirst;
        float scale;
        int32_t level;
        int32_t expected;
    };
    const Case cases[] = {
        {false, 1.0f, 0, 0}, {false, 1.0f, 1, 0}, {false, 1.0f, 2, 14}, {true, 1.0f, 0, 0},
        {true, 1.0f, 1, 14}, {true, 1.5f, 1, 21}, {true, 1.5f, 2, 42},  {false, 1.5f, 3, 42},
    };
    for (const Case& c : cases) {
        QVListView v;
        v.setIndentFirstLevel(c.indentFirst);
        v.scale = c.scale;
        EXPECT_EQ(v.indentForLevel(c.level), c.expected) << c.indentFirst << " " << c.scale << " " << c.level;
    }
}

TEST_F(ListView, AClickInTheIndentationDoesNotHitTheFirstCell) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    view->setIndentFirstLevel(true);
    layout();
    rowAt(0)->setExpanded(true, false);
    layout();
    QVSubtreeLayout* child = rowAt(0, rowAt(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->firstCell.indentation(), 14);
    EXPECT_EQ(child->firstCell.hitTest({5, 2}, false), 0);
    const QVWidget* last = child->firstCell.lastChild();
    EXPECT_EQ(child->firstCell.hitTest({last->rect.x + 1, 2}, false), 3);
    EXPECT_EQ(child->firstCell.getContentRect().x, child->firstCell.QVWidget::getContentRect().x + 14);
}

TEST_F(ListView, AnItemThatMayHaveChildrenShowsAnExpanderButBuildsNoRows) {
    add("lazy", {}, 0x100);
    add("leaf");
    makeView(true);
    QVSubtreeLayout* lazy = rowAt(0);
    EXPECT_EQ(lazy->firstCell.expandButton.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(rowAt(1)->firstCell.expandButton.getVisibility(), QVWidget::kInvisible);
    lazy->setExpanded(true, false);
    layout();
    EXPECT_TRUE(lazy->expanded);
    EXPECT_EQ(lazy->childrenLayout.childCount(), 0);
    EXPECT_EQ(lazy->childrenLayout.getVisibility(), QVWidget::kGone);
}

TEST_F(ListView, DoubleClickTogglesAndActivatesClickExpandTogglesOnASingleClick) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    QVSubtreeLayout* r = rowAt(0);
    pressRow(r, 2);
    EXPECT_TRUE(r->expanded);
    EXPECT_EQ(countEvents(kEventClick, 2), 1);
    pressRow(r, 2, kModCtrl);
    EXPECT_TRUE(r->expanded);
    pressRow(r, 2, kModShift);
    EXPECT_TRUE(r->expanded);
    pressRow(r, 2);
    EXPECT_FALSE(r->expanded);
    view->setClickExpand(true);
    pointer(&r->row, kEventClick);
    EXPECT_TRUE(r->expanded);
    pointer(&r->row, kEventClick, 1, kModShift);
    EXPECT_TRUE(r->expanded);
}

TEST_F(ListView, SeparatorAndHiddenRows) {
    add("A");
    add("-");
    add("hidden", {}, 0x40);
    add("B");
    makeView();
    QVSubtreeLayout* sep = rowAt(1);
    EXPECT_TRUE(sep->row.hasClass(QVID("separator")));
    EXPECT_TRUE(sep->row.flags & QVWidget::kIgnoreInput);
    QVSubtreeLayout* hidden = rowAt(2);
    EXPECT_EQ(hidden->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(hidden->row.getVisibility(), QVWidget::kGone);
    // Moves skip both.
    EXPECT_EQ(rowAt(0)->nextNavigableRow(true), rowAt(3));
    EXPECT_EQ(rowAt(3)->previousNavigableRow(true), rowAt(0));
}

TEST_F(ListView, WithAnimationsSuspendedExpansionShowsChildrenAtOnce) {
    const ItemIndex a = add("A");
    add("A1", a);
    add("A2", a);
    makeView(true);
    QVSubtreeLayout* r = rowAt(0);
    {
        InstantAnimationScope instant;
        r->setExpanded(true, true);
    }
    EXPECT_EQ(r->childrenLayout.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(r->layoutAnimation, nullptr);
    layout();
    ASSERT_EQ(rows(r).size(), 2u);
    EXPECT_GT(rowAt(1, r)->rect.y, rowAt(0, r)->rect.y);
    EXPECT_EQ(r->rect.height, r->row.rect.height * 3);
}

TEST_F(ListView, ASubtreeLayoutIsAsHighAsItsPreferredHeight) {
    add("A");
    makeView(false, 300, 400);
    view->rowLayout.setDistribution(QVBoxLayout::kDistributeAvailable);
    layout();
    QVSubtreeLayout* r = rowAt(0);
    PreferredSize p;
    r->calculatePreferredSize(p, {300, 400});
    EXPECT_EQ(p.minHeight, p.prefHeight);
    EXPECT_EQ(p.maxHeight, p.prefHeight);
    EXPECT_EQ(r->rect.height, p.prefHeight);
}

TEST_F(ListView, TreeLinesDrawTheConnectorOfALevelOneRow) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    view->setTreeLines(true);
    rowAt(0)->setExpanded(true, false);
    layout();
    QVSubtreeLayout* child = rowAt(0, rowAt(0));
    ASSERT_NE(child, nullptr);
    RecordingList rec;
    PaintProps props;
    child->onPaint(rec.list, props);
    const QVToggleButton& b = child->firstCell.expandButton;
    const int32_t x0 = child->row.rect.x + child->firstCell.rect.x + b.rect.x + b.rect.width / 2;
    const int32_t y0 = child->row.rect.y + child->row.rect.height / 2;
    bool found = false;
    for (const RectCommand& c : rec.rects())
        if (c.x == float(x0) && c.y == float(y0) && c.w == 6 && c.h == 1) found = true;
    EXPECT_TRUE(found);
}

TEST_F(ListView, ChildrenAddedFromCodeAreRefusedOnce) {
    add("A");
    makeView();
    auto* stray = new QVWidget;
    view->addChild(stray, 0, nullptr, 0);
    EXPECT_EQ(stray->parent, nullptr);
    EXPECT_EQ(view->rowLayout.childCount(), 1);
    EXPECT_TRUE(view->foreignChildLogged);
    delete stray;
    // Rows still index correctly after the refusal.
    add("B", {}, 0, false);
    layout();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rowAt(1)->item, item(1));
}

TEST_F(ListView, TheCurrentRowCarriesFocusWhileTheViewHasIt) {
    add("A");
    add("B");
    makeView();
    QVWidget::setFocusedWidget(view, 0);
    view->setValue(1);
    layout();
    EXPECT_TRUE(rowAt(1)->row.widgetState & QVWidget::kStateFocused);
    view->setValue(0);
    layout();
    EXPECT_FALSE(rowAt(1)->row.widgetState & QVWidget::kStateFocused);
    EXPECT_TRUE(rowAt(0)->row.widgetState & QVWidget::kStateFocused);
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_FALSE(rowAt(0)->row.widgetState & QVWidget::kStateFocused);
    // Rows built for the current item later take the focus states too.
    view->setTree(true);
    QVWidget::setFocusedWidget(view, 0);
    view->setValue(0);
    layout();
    ASSERT_NE(view->currentRow.get(), nullptr);
    EXPECT_TRUE(view->currentRow->row.widgetState & QVWidget::kStateFocused);
    QVWidget::setFocusedWidget(nullptr, 0);
}

} // namespace
} // namespace qv::test
