// A tree view read from resource text, laid out in the headless back end,
// painted and driven by posted pointer and key events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/animation_manager.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/lists/tests/list_view_virtual_fixture.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

const char* kViewText = "QVTreeView\n\tid tree\n\tselect-mode single\n\ttree-lines true\n\tshow-header true\n"
                        "\tcolumns\n\t\tcolumn\n\t\t\tname Name\n"
                        "\titems\n"
                        "\t\titem\n\t\t\ttext Folder A\n\t\t\tid A\n"
                        "\t\t\titem\n\t\t\t\ttext a1\n\t\t\t\tid a1\n"
                        "\t\t\titem\n\t\t\t\ttext a2\n\t\t\t\tid a2\n"
                        "\t\t\titem\n\t\t\t\ttext Folder B\n\t\t\t\tid B\n"
                        "\t\t\t\titem\n\t\t\t\t\ttext b1\n\t\t\t\t\tid b1\n"
                        "\t\titem\n\t\t\ttext File C\n\t\t\tid C\n";

// Label cells with the items' text.
class LabelCells : public FixedCellDelegate {
public:
    QVWidget* createItemWidget(ItemSource* source, ItemSourceViewer*, ItemIndex index, int32_t,
                               QVWidget* reuse, int32_t&) override {
        auto* label = jx::typedObjectCast<QVLabel>(reuse);
        if (!label) label = new QVLabel;
        label->setText(source->getItemString(index, 0));
        return label;
    }
};

struct Seen {
    uint32_t type;
    ItemIndex item;
    uint32_t id;
    int32_t count;
};

class TreeEndToEnd : public ListBoxTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        setFrame(main, 0, 0, 300, 200);
        panel->setRect({0, 0, 300, 200});
        view = jx::typedObjectCast<QVTreeView>(load(kViewText));
        ASSERT_NE(view, nullptr);
        view->setRect({0, 0, 300, 200});
        ASSERT_EQ(view->source(), &view->itemList);
        // The cells come from the delegate; the columns stay those of the
        // resource text (a new source would bring its own).
        view->viewer().setSourceAndDelegate(&view->itemList, &labels, false);
        view->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.target == view && (e.type == kEventChanged || e.type == kEventClick))
                    seen.push_back({e.type, e.item, e.refId, e.count});
                if (e.type == kEventChanged && e.target && e.target != view) ++otherChanged;
                return false;
            },
            this);
        layout();
        QVWidget::setFocusedWidget(view, 4);
    }
    void TearDown() override {
        if (view) view->removeEventHandlers(this);
        panel->deleteAllChildren();
    }
    void settle() {
        for (int32_t i = 0; i < 10; ++i) {
            layout();
            if (!view->engine.passPending()) break;
        }
    }
    // A view of its own read from `text` in place of the fixture's, with
    // the label cells; null when the text makes none.
    void reload(const std::string& text) {
        view->removeEventHandlers(this);
        panel->deleteAllChildren();
        view = jx::typedObjectCast<QVTreeView>(load(text));
        if (!view) return;
        view->setRect({0, 0, 300, 200});
        view->viewer().setSourceAndDelegate(&view->itemList, &labels, false);
        settle();
    }
    ItemIndex top(int32_t i) { return view->itemList.childAt(i, view->itemList.rootIndex()); }
    ItemIndex child(const ItemIndex& p, int32_t i) { return view->itemList.childAt(i, p); }
    QVVirtualTreeRow* rowOf(const ItemIndex& i) { return view->engine.realisedRowOf(i); }
    // A point on the row's text cell, in the root's coordinates.
    WidgetPoint onText(const ItemIndex& i) {
        QVVirtualTreeRow* r = rowOf(i);
        QVWidget* cell = r->innerRow.lastChild();
        return QVWidget::convertBetween(cell, {2, cell->rect.height / 2}, root());
    }
    void pressAt(WidgetPoint p, bool release = true) {
        ctx().clock += 1.0;
        press(p.x, p.y);
        if (release) this->release(p.x, p.y);
        settle();
    }
    void doublePress(WidgetPoint p) {
        ctx().clock += 1.0;
        press(p.x, p.y);
        release(p.x, p.y);
        press(p.x, p.y);
        release(p.x, p.y);
        settle();
    }
    void keyDown(int32_t k) {
        key(k, true);
        key(k, false);
        settle();
    }
    size_t lineRects() {
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        size_t n = 0;
        for (const RectCommand& c : rec.rects()) n += (c.colour >> 24) == 102;
        return n;
    }
    std::vector<ItemIndex> shownItems() {
        std::vector<ItemIndex> out;
        for (QVVirtualTreeRow* r = view->rowContainer.rowAt(0); r; r = r->nextRowInOrder(true))
            if (!r->parked) out.push_back(r->item);
        return out;
    }

    LabelFonts fonts;
    LabelCells labels;
    QVTreeView* view = nullptr;
    std::vector<Seen> seen;
    int32_t otherChanged = 0;
};

TEST_F(TreeEndToEnd, ReadPaintedAndDrivenByPostedEvents) {
    const ItemIndex A = top(0), C = top(1);
    ASSERT_EQ(shownItems().size(), 2u);
    EXPECT_EQ(lineRects(), 0u);
    // A double press on Folder A expands it.
    doublePress(onText(A));
    const ItemIndex a1 = child(A, 0), a2 = child(A, 1), B = child(A, 2);
    std::vector<ItemIndex> rows = shownItems();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], a1);
    EXPECT_EQ(rows[3], B);
    EXPECT_EQ(rows[4], C);
    EXPECT_GT(lineRects(), 0u);
    // Folder B's expander expands it; no Changed of the expander arrives.
    otherChanged = 0;
    // The test has no skin: the expander gets a size of its own.
    rowOf(B)->expander.setLayoutParams(fixedSize(12, 12));
    view->noteStructureChange();
    settle();
    QVToggleButton& ex = rowOf(B)->expander;
    const WidgetPoint e = QVWidget::convertBetween(&ex, {ex.rect.width / 2, ex.rect.height / 2}, root());
    pressAt(e);
    EXPECT_TRUE(view->treeState.isExpanded(B));
    EXPECT_NE(rowOf(child(B, 0)), nullptr);
    EXPECT_EQ(otherChanged, 0);
    // A press on a1's text selects it at once.
    seen.clear();
    pressAt(onText(a1), false);
    EXPECT_TRUE(view->selection.isItemSelected(a1));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().type, uint32_t(kEventChanged));
    EXPECT_EQ(seen.front().id, QVID("SelectReasonClick").value);
    release(onText(a1).x, onText(a1).y);
    keyDown(key::kDown);
    EXPECT_TRUE(view->selection.isItemSelected(a2));
    keyDown(key::kLeft);
    EXPECT_EQ(view->currentItem(), A);
    keyDown(key::kLeft);
    EXPECT_FALSE(view->treeState.isExpanded(A));
    keyDown(key::kDown);
    EXPECT_EQ(view->currentItem(), C);
    seen.clear();
    keyDown(key::kEnter);
    bool clicked = false;
    for (const Seen& s : seen)
        clicked |= s.type == kEventClick && s.count == 2 && s.id == QVID("C").value && s.item == C;
    EXPECT_TRUE(clicked);
}

// The glyph runs a paint leaves visible: pen positions in root coordinates
// with the clip rectangles followed through translations, saves and
// restores.
std::vector<PaintedRun> visibleRuns(const RecordingList& rec) {
    struct State {
        float tx = 0, ty = 0, x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
    };
    std::vector<State> stack;
    State s;
    std::vector<PaintedRun> out;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        if (op == kOpSave) stack.push_back(s);
        if (op == kOpRestore && !stack.empty()) s = stack.back(), stack.pop_back();
        if (op == kOpTranslate) s.tx += readField<float>(p, 0), s.ty += readField<float>(p, 4);
        if (op == kOpClipRect) {
            const float x = s.tx + readField<float>(p, 0), y = s.ty + readField<float>(p, 4);
            s.x0 = std::max(s.x0, x);
            s.y0 = std::max(s.y0, y);
            s.x1 = std::min(s.x1, x + readField<float>(p, 8));
            s.y1 = std::min(s.y1, y + readField<float>(p, 12));
        }
        if (op == kOpGlyphs) {
            const float x = s.tx + readField<float>(p, 8), y = s.ty + readField<float>(p, 12);
            if (x >= s.x0 && x < s.x1 && y > s.y0 && y <= s.y1)
                out.push_back({x, y, size_t(readField<uint32_t>(p, 24))});
        }
    });
    return out;
}

// A folder's rows scrolled under its pinned header are cut off at the
// header's bottom: nothing of them shows through a header whose background
// is not opaque.
TEST_F(TreeEndToEnd, RowsScrolledUnderAPinnedHeaderDoNotShowThroughIt) {
    std::string text = "QVTreeView\n\tid tree\n\tcolumns\n\t\tcolumn\n\t\t\tname Name\n\titems\n"
                       "\t\titem\n\t\t\ttext Folder A\n";
    for (int32_t i = 0; i < 30; ++i) text += "\t\t\titem\n\t\t\t\ttext a" + std::to_string(i) + "\n";
    text += "\t\titem\n\t\t\ttext File C\n";
    reload(text);
    ASSERT_NE(view, nullptr);
    const ItemIndex A = top(0);
    rowOf(A)->setExpanded(true, false);
    settle();
    const int32_t rowHeight = rowOf(A)->ownHeight();
    ASSERT_GT(rowHeight, 4);
    // The viewport top lies half a row into the second child.
    view->scrollTo({0, 2 * rowHeight + rowHeight / 2}, true);
    settle();
    ASSERT_EQ(view->stickyRows.size(), 1u);
    QVVirtualTreeRow* header = rowOf(A);
    ASSERT_TRUE(header && header->pinned);
    const WidgetPoint at = QVWidget::convertBetween(&header->innerRow, {0, 0}, root());
    ASSERT_EQ(at.y, 0);
    RecordingList rec;
    PaintProps props;
    root()->paintRoot(rec.list, props);
    int32_t underHeader = 0, below = 0;
    for (const PaintedRun& r : visibleRuns(rec)) {
        if (r.y > 0 && r.y <= float(rowHeight)) ++underHeader;
        if (r.y > float(rowHeight)) ++below;
    }
    EXPECT_EQ(underHeader, 1); // the header's own text only
    EXPECT_GT(below, 3);
}

// A folder opened by a double press slides its rows in as a drawer: from
// the first frame on, the rows below it are still painted down to the
// bottom of the view, nothing of the view below the folder goes blank.
TEST_F(TreeEndToEnd, RowsBelowAFolderThatStartsOpeningStayPainted) {
    std::string text = "QVTreeView\n\tid tree\n\texpand-anim true\n\texpand-anim-duration "
                       "0.3\n\tcolumns\n\t\tcolumn\n\t\t\tname Name\n"
                       "\titems\n";
    for (int32_t i = 0; i < 20; ++i) {
        text += "\t\titem\n\t\t\ttext Row " + std::to_string(i) + "\n";
        if (i == 2)
            for (int32_t k = 0; k < 6; ++k)
                text += "\t\t\titem\n\t\t\t\ttext child " + std::to_string(k) + "\n";
    }
    reload(text);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getExpandRevealMode(), ExpandRevealMode::Drawer);
    double clock = 0;
    AnimationManager manager(&clock);
    setCurrentAnimationManager(&manager);
    struct Restore {
        QVTreeView* v;
        ~Restore() {
            v->stopAllExpandAnimations(false);
            setCurrentAnimationManager(nullptr);
        }
    } restore{view};
    const ItemIndex folder = top(2);
    doublePress(onText(folder));
    ASSERT_NE(view->findExpandAnimation(folder), nullptr) << "the folder opens animated";
    const int32_t rowHeight = rowOf(folder)->ownHeight();
    const WidgetPoint folderTop = QVWidget::convertBetween(rowOf(folder), {0, 0}, root());
    RecordingList rec;
    PaintProps props;
    root()->paintRoot(rec.list, props);
    int32_t below = 0;
    for (const PaintedRun& r : visibleRuns(rec))
        if (r.y > float(folderTop.y + rowHeight)) ++below;
    // The view is about ten rows high: the rows after the folder fill it.
    EXPECT_GE(below, 200 / rowHeight - 4);
}

TEST_F(TreeEndToEnd, HeaderClicksSortAscendingDescendingThenOff) {
    ASSERT_EQ(view->columnCount(), 1);
    EXPECT_EQ(view->columns()[0].getName().sv(), "Name") << "the resource text's column";
    QVWidget* button = view->header.firstChild();
    ASSERT_NE(button, nullptr);
    const WidgetPoint p =
        QVWidget::convertBetween(button, {button->rect.width / 2, button->rect.height / 2}, root());
    pressAt(p);
    EXPECT_EQ(view->header.sortColumn, 0);
    EXPECT_EQ(view->header.sortDirection, 1);
    pressAt(p);
    EXPECT_EQ(view->header.sortDirection, 2);
    std::vector<ItemIndex> rows = shownItems();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(view->itemList.getItemString(rows[0], 0).sv(), "Folder A");
    pressAt(p);
    EXPECT_EQ(view->header.sortColumn, -1);
    auto* b = jx::typedObjectCast<QVColumnButton>(button);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getSortDirection(), 0u);
}

TEST_F(TreeEndToEnd, AWheelTurnScrollsAViewTooShortForItsRows) {
    view->setRect({0, 0, 300, 60});
    doublePress(onText(top(0)));
    ASSERT_GT(view->getScrollInfo().yMax, 0);
    const int64_t before = view->getScrollInfo().y;
    core.postWheel(main, 100, 30, 0, -1.0f, 0);
    core.drainInputQueue();
    settle();
    if (view->getScrollInfo().y == before) {
        core.postWheel(main, 100, 30, 0, 1.0f, 0);
        core.drainInputQueue();
        settle();
    }
    EXPECT_NE(view->getScrollInfo().y, before);
}

} // namespace
} // namespace qv::test
