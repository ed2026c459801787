// Two tree views read from resource text, laid out and painted in the
// headless back end: a row of A edited in place with F2, typed text and
// Enter, and a selected row of A dragged through posted pointer events
// onto B, with the drop line and target highlight on the way.
#include <gtest/gtest.h>

#include <string>

#include "editable_tree_source.h"
#include "render/draw_list.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/style/paint_props.h"
#include "ui/text/edit_field.h"

namespace qv::test {
namespace {

QVWidget* makeTextEditor(const jx::Variant& value) {
    auto* field = new QVEditField;
    field->setText(value.type() == jx::kVariantString ? value.stringRef() : jx::ImmutableString());
    return field;
}

// Accepts drops onto B with the move effect and moves the items there.
class MoveIntoB : public TreeDragAndDrop {
public:
    MoveIntoB(EditableTreeSource& a, EditableTreeSource& b, QVTreeView* target)
        : a_(a), b_(b), target_(target) {}
    bool canDrag(QVTreeView*, const ItemIndex&) override { return true; }
    void collectDragItems(QVTreeView* view, const ItemIndex&, std::vector<ItemIndex>& out) override {
        view->getSelectedItems(out);
    }
    void dragText(std::string&, const std::vector<ItemIndex>&) override {}
    QVWidget* createDragImage(QVTreeView*, const std::vector<ItemIndex>&, TreeDragInfo&) override {
        return nullptr;
    }
    void onDragStart(TreeDragData&) override {}
    void evaluateDrop(DropVerdict& out, TreeDragData& data, const ItemIndex&, int32_t position,
                      int32_t) override {
        out.accept = data.targetView.get() == target_ || data.sourceView.get() != target_;
        out.dropEffect = kDropMove;
        lastPosition = position;
    }
    void performDrop(TreeDragData& data, const ItemIndex& target, int32_t position, int32_t) override {
        for (const ItemRef& r : data.items) {
            const ItemIndex moved = r.index();
            if (!moved.isValid() || moved.source != &a_) continue;
            const std::string name = std::to_string(a_.nodeOf(moved)->id);
            a_.remove(a_.rootIndex(), {{moved.row, moved.row}});
            const int32_t at = target.row + (position == kDropAfterRow ? 1 : 0);
            b_.insert(b_.rootIndex(), {{at, 1}});
            b_.names[{b_.root()->kids[size_t(at)].get(), 0}] = "moved " + name;
        }
    }
    void dropFeedbackEnded() override {}
    int32_t lastPosition = -1;

private:
    EditableTreeSource& a_;
    EditableTreeSource& b_;
    QVTreeView* target_;
};

class TreeDragEditEndToEnd : public ListBoxTest {
protected:
    void SetUp() override {
        saved_ = ItemSource::valueEditorFactory;
        ItemSource::valueEditorFactory = &makeTextEditor;
        setFrame(main, 0, 0, 700, 300);
        panel->setRect({0, 0, 700, 300});
        a = jx::typedObjectCast<QVTreeView>(load("QVTreeView\n\tid A\n\texpand-anim true\n"));
        b = jx::typedObjectCast<QVTreeView>(load("QVTreeView\n\tid B\n"));
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->getExpandAnim());
        for (const char* name : {"insert-anim", "remove-anim", "editing"}) setBool(a, name);
        a->setRect({0, 0, 300, 200});
        b->setRect({350, 0, 300, 200});
        srcA.fill(srcA.root(), 5);
        srcB.fill(srcB.root(), 3);
        a->setSource(&srcA);
        b->setSource(&srcB);
        settle();
    }
    void TearDown() override {
        if (a) a->setDragAndDrop(nullptr), a->setSource(nullptr);
        if (b) b->setDragAndDrop(nullptr), b->setSource(nullptr);
        panel->deleteAllChildren();
        ItemSource::valueEditorFactory = saved_;
    }
    static void setBool(QVTreeView* view, const char* name) {
        const PropertyList& list = view->getProperties()->ownProperties();
        const int32_t i = list.findByName(jx::StringView(name));
        ASSERT_GE(i, 0) << name;
        PropertyContext c;
        c.initForWidget(view, nullptr, list.at(uint32_t(i)), 0);
        jx::Variant on;
        on.setBool(true);
        EXPECT_TRUE(list.at(uint32_t(i))->setValueVariant(c, on)) << name;
    }
    void settle() {
        for (int32_t i = 0; i < 20; ++i) {
            layout();
            if (!a->engine.passPending() && !b->engine.passPending() && !a->pendingLayoutLevel() &&
                !b->pendingLayoutLevel())
                break;
        }
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    WidgetPoint pointIn(QVTreeView* view, const ItemIndex& item, int32_t dy) {
        QVVirtualTreeRow* r = view->engine.realisedRowOf(item);
        return QVWidget::convertBetween(r, {40, dy}, root());
    }
    ItemIndex rowItem(EditableTreeSource& s, int32_t i) { return s.childAt(i, s.rootIndex()); }

    EditableTreeSource srcA, srcB;
    QVTreeView* a = nullptr;
    QVTreeView* b = nullptr;

private:
    QVWidget* (*saved_)(const jx::Variant&) = nullptr;
};

TEST_F(TreeDragEditEndToEnd, F2EditsTheCellAndEnterCommitsAfterTheNextPass) {
    ASSERT_TRUE(a->getEditing());
    const WidgetPoint p = pointIn(a, rowItem(srcA, 1), 10);
    press(p.x, p.y);
    release(p.x, p.y);
    settle();
    key(38, true);
    key(38, false);
    auto* field = jx::typedObjectCast<QVEditField>(a->inlineEditor());
    ASSERT_NE(field, nullptr);
    QVVirtualTreeRow* row = a->engine.realisedRowOf(rowItem(srcA, 1));
    EXPECT_EQ(field->rect, a->rowRectOf(row, 0, a->cellOfColumn(row, 0)));
    field->setText(jx::ImmutableString());
    for (char c : std::string("Lead")) core.postChar(main, c, 0, 0);
    core.drainInputQueue();
    key(key::kEnter, true);
    key(key::kEnter, false);
    EXPECT_EQ(srcA.writes, 0);
    settle();
    EXPECT_FALSE(a->isInlineEditing());
    EXPECT_EQ(std::string(srcA.getItemValue(rowItem(srcA, 1), 0).stringRef().sv()), "Lead");
}

TEST_F(TreeDragEditEndToEnd, EscapeCancelsAndTheViewTakesTheFocusBack) {
    ASSERT_TRUE(a->startInlineEdit(rowItem(srcA, 0), 0));
    settle();
    a->inlineEditor()->setText(jx::ImmutableString("dropped"));
    key(key::kEsc, true);
    key(key::kEsc, false);
    settle();
    EXPECT_FALSE(a->isInlineEditing());
    EXPECT_EQ(srcA.writes, 0);
    EXPECT_EQ(QVWidget::getFocusedWidget(), a);
}

TEST_F(TreeDragEditEndToEnd, ADraggedRowLeavesAAndAppearsInB) {
    MoveIntoB handler(srcA, srcB, b);
    a->setDragAndDrop(&handler);
    b->setDragAndDrop(&handler);
    const WidgetPoint from = pointIn(a, rowItem(srcA, 2), 10);
    press(from.x, from.y);
    settle();
    ASSERT_TRUE(a->selection.isItemSelected(rowItem(srcA, 2)));
    move(from.x, from.y + 4);
    move(from.x, from.y + 12);
    ASSERT_NE(jx::typedObjectCast<QVDragHandlerWidget>(QVWidget::getCapturedWidget()), nullptr);

    // Over the top quarter of B's row 1: before it, the line between rows 0 and 1.
    const WidgetPoint before = pointIn(b, rowItem(srcB, 1), 2);
    move(before.x, before.y);
    settle();
    QVWidget* marker = b->dropMarkerWidget();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(handler.lastPosition, kDropBeforeRow);
    const jx::Rect line = QVWidget::getScrolledRectIn(marker, root(), false);
    EXPECT_EQ(line.y + line.height / 2, pointIn(b, rowItem(srcB, 1), 0).y);
    // The middle of row 1: on it.
    QVVirtualTreeRow* target = b->engine.realisedRowOf(rowItem(srcB, 1));
    const WidgetPoint on = pointIn(b, rowItem(srcB, 1), target->ownHeight() / 2);
    move(on.x, on.y);
    settle();
    EXPECT_EQ(b->dropMarkerWidget(), nullptr);
    EXPECT_TRUE(target->innerRow.hasClass(QVID("tree-drop-target")));
    // After row 1, then released there.
    const WidgetPoint after = pointIn(b, rowItem(srcB, 1), target->ownHeight() - 2);
    move(after.x, after.y);
    release(after.x, after.y);
    settle();
    EXPECT_EQ(handler.lastPosition, kDropAfterRow);
    EXPECT_EQ(srcA.childCount(srcA.rootIndex()), 4);
    ASSERT_EQ(srcB.childCount(srcB.rootIndex()), 4);
    EXPECT_EQ(std::string(srcB.getItemValue(rowItem(srcB, 2), 0).stringRef().sv()), "moved 3");
    ASSERT_NE(b->engine.realisedRowOf(rowItem(srcB, 2)), nullptr);
    EXPECT_FALSE(target->innerRow.hasClass(QVID("tree-drop-target")));
    EXPECT_EQ(b->dropMarkerWidget(), nullptr);
}

} // namespace
} // namespace qv::test
