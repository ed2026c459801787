// A virtual list end to end: resource text through the widgets reader,
// layout in a 300 x 200 viewport, painting with real glyph runs (only the
// realised rows draw) and posted pointer, key and wheel input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_box_fixture.h"
#include "list_view_virtual_fixture.h"
#include "ui/core/item_flags.h"
#include "ui/text/label.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

// Builds a 50-item list from resource text, shows it with label cells and drives it through one
// long test. SetUp loads the view and installs a handler that copies its change and click events
// into a vector, which the test reads after posting input. Selection is read from the view's
// selection object and painting from a recorded draw list. The steps of the test build on each
// other: each starts from the current item, selection and scroll position left by the one before,
// unless it resets them.
std::string viewText() {
    std::string t = "QVListViewVirtual\n\tid list\n\tselect-mode multi\n\titems\n";
    for (int i = 0; i < 50; ++i) {
        // Item 10 gets the text "-" and becomes the separator. With the disabled item 11 it forms
        // the gap that the Down key must jump later on.
        t += "\t\titem\n\t\t\ttext " + std::string(i == 10 ? "-" : "Entry " + std::to_string(i)) + "\n";
        t += "\t\t\tid e" + std::to_string(i) + "\n";
        if (i == 11) t += "\t\t\tdisabled true\n";
    }
    return t;
}

// Label cells for text items and a thin bar for separators.
class LabelCells : public FixedCellDelegate {
public:
    QVWidget* createItemWidget(ItemSource* source, ItemSourceViewer*, ItemIndex index, int32_t,
                               QVWidget* reuse, int32_t&) override {
        if (source->getItemFlags(index) & kItemSeparator) {
            // A reused cell may be of the other kind. A label is turned down here and a bar in the
            // branch below, and neither branch deletes the cell it turns down.
            if (reuse && !jx::typedObjectCast<QVLabel>(reuse)) return reuse;
            auto* bar = new QVWidget;
            bar->setLayoutParams(fixedSize(100, 6));
            return bar;
        }
        auto* label = jx::typedObjectCast<QVLabel>(reuse);
        if (!label) label = new QVLabel;
        label->setText(source->getItemString(index, 0));
        return label;
    }
};

// The values are copied out of the event, so the test can read them after the handler has
// returned.
struct Seen {
    uint32_t type;
    ItemIndex item;
    uint32_t id;
    int32_t count;
};

class VirtualListEndToEnd : public ListBoxTest {
protected:
    void SetUp() override {
        // A skip leaves view null while TearDown still runs, which is why TearDown tests the
        // pointer.
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        setFrame(main, 100, 50, 300, 200);
        panel->setRect({0, 0, 300, 200});
        view = jx::typedObjectCast<QVListViewVirtual>(load(viewText()));
        ASSERT_NE(view, nullptr);
        view->setRect({0, 0, 300, 200});
        ASSERT_EQ(view->source(), &view->itemList);
        // The reader has already attached the view to its own item list. Setting the same source
        // again only brings in the label delegate.
        view->setSourceAndRoot(&view->itemList, view->itemList.rootIndex(), &labels);
        view->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.target == view && (e.type == kEventChanged || e.type == kEventClick))
                    seen.push_back({e.type, e.item, e.refId, e.count});
                // The handler only watches: false leaves the event unhandled, so the view's own
                // processing goes on.
                return false;
            },
            this);
        layout();
    }
    void TearDown() override {
        // The handler is removed first, while the view still exists, and the children are deleted
        // after it.
        if (view) view->removeEventHandlers(this);
        panel->deleteAllChildren();
    }
    // Replays the recorded draw list and returns the number of glyph runs that are not empty. The
    // stack follows save and restore, so ty is the vertical translation in force at each run: a
    // run at 15 under a translation of 20 counts as 35. With no runs, lowest stays at -1e9.
    size_t glyphRuns(float& lowest) {
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        size_t runs = 0;
        lowest = -1e9f;
        std::vector<float> stack;
        float ty = 0;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpSave) stack.push_back(ty);
            if (op == kOpRestore && !stack.empty()) ty = stack.back(), stack.pop_back();
            if (op == kOpTranslate) ty += readField<float>(p, 4);
            if (op == kOpGlyphs && readField<uint32_t>(p, 24) > 0) {
                ++runs;
                lowest = std::max(lowest, ty + readField<float>(p, 12));
            }
        });
        return runs;
    }
    QVVirtualListRow* row(int32_t i) { return view->rowContainer.rowWidgetAt(i); }
    // The row must be realised, since its rect is read. The point lies 40 pixels in from the left
    // and halfway down.
    WidgetPoint inRow(int32_t i) {
        return QVWidget::convertBetween(row(i), {40, row(i)->rect.height / 2}, root());
    }
    void pressRow(int32_t i, int32_t mods = 0) {
        const WidgetPoint p = inRow(i);
        press(p.x, p.y, 1, mods);
        release(p.x, p.y, 1, mods);
        layout();
    }
    ItemIndex item(int32_t i) { return view->itemList.childAt(i, view->itemList.rootIndex()); }
    // Asks about all 50 items and not just the realised rows, so items selected off screen are
    // found too.
    std::vector<int32_t> selected() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 50; ++i)
            if (view->selection.isItemSelected(item(i))) out.push_back(i);
        return out;
    }
    void keyDown(int32_t k) {
        key(k, true);
        key(k, false);
        layout();
    }

    LabelFonts fonts;
    LabelCells labels;
    QVListViewVirtual* view = nullptr;
    std::vector<Seen> seen;
};

TEST_F(VirtualListEndToEnd, ReadLaidOutPaintedAndDrivenByPostedInput) {
    const int32_t realised = view->rowContainer.childCount();
    ASSERT_GT(realised, 3);
    ASSERT_LT(realised, 50) << "only the band is realised";
    EXPECT_EQ(view->rowContainer.firstRealisedRow, 0);

    // Painted: one text per realised row, none from the rows below.
    float lowest = 0;
    // The separator draws no text, so a band that reaches row 10 has one run fewer than rows: rows
    // 0 to 12 would give 12 runs.
    EXPECT_EQ(glyphRuns(lowest), size_t(realised - (view->rowContainer.lastRealisedRow >= 10 ? 1 : 0)));
    const QVVirtualListRow* bottom = row(view->rowContainer.lastRealisedRow);
    EXPECT_LE(lowest, float(bottom->getRectInRoot().y + bottom->rect.height)) << "no text below the band";

    // A press on row 1 selects it (Click reason) and activates it once.
    pressRow(1);
    EXPECT_EQ(selected(), std::vector<int32_t>{1});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, uint32_t(kEventChanged));
    EXPECT_EQ(seen[0].item, item(1));
    // refId depends on the event type: a change carries the reason for the selection, a click
    // carries the id given to the item in the resource text.
    EXPECT_EQ(seen[0].id, QVID("SelectReasonClick").value);
    int clicks = 0;
    for (const Seen& s : seen)
        if (s.type == kEventClick) {
            ++clicks;
            EXPECT_EQ(s.count, 1);
            EXPECT_EQ(s.id, QVID("e1").value);
        }
    EXPECT_EQ(clicks, 1);

    // Shift with a press on row 4 extends from row 1.
    pressRow(4, kModShift);
    EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2, 3, 4}));

    // Keys: Down moves the current item and the only selection.
    QVWidget::setFocusedWidget(view, 0);
    // The shift press left row 4 current, so Down goes to 5 and replaces the range 1 to 4.
    keyDown(key::kDown);
    EXPECT_EQ(selected(), std::vector<int32_t>{5});
    view->setValue(9);
    view->selection.setCurrentItem(item(9), SelectActionReplace, SelectReason::Key, false);
    keyDown(key::kDown);
    EXPECT_EQ(selected(), std::vector<int32_t>{12}) << "the separator and the disabled item are skipped";
    keyDown(22);
    EXPECT_EQ(selected(), std::vector<int32_t>{49});
    QVVirtualListRow* last = row(49);
    ASSERT_NE(last, nullptr);
    // rowOffset plus the row's own rect gives its bottom in the viewport. At most 200 means the
    // last row is not cut off.
    EXPECT_LE(view->rowContainer.rowOffset + last->rect.y + last->rect.height, 200);
    // Drops the events of the earlier steps, so a click with count 2 can only come from Enter.
    seen.clear();
    keyDown(key::kEnter);
    bool doubleActivation = false;
    for (const Seen& s : seen)
        if (s.type == kEventClick && s.count == 2 && s.item == item(49)) doubleActivation = true;
    EXPECT_TRUE(doubleActivation) << "Enter activates the current item with count 2";
    WidgetEvent all(kEventShortcut);
    all.target = view;
    all.refId = QVID("selectall").value;
    QVWidget::invokeEvent(view, all);
    // Select-all takes in the separator and the disabled item, which the arrow keys pass over.
    EXPECT_EQ(selected().size(), 50u);

    // A wheel turn at the top scrolls down and realises the rows that come in.
    keyDown(21);
    ASSERT_EQ(view->getScrollInfo().y, 0);
    const int32_t lastBefore = view->rowContainer.lastRealisedRow;
    core.postWheel(main, 50, 50, 0, 1, 0);
    // Posted input waits in the queue. Without the drain the wheel turn would not have reached the
    // view when the layout runs.
    core.drainInputQueue();
    layout();
    EXPECT_GT(view->getScrollInfo().y, 0);
    EXPECT_GT(view->rowContainer.lastRealisedRow, lastBefore);

    // A press on the separator row selects a neighbour.
    keyDown(21);
    // The key above leaves a selection behind. Clearing it makes the single selected row below the
    // result of the press.
    view->selection.clearSelection(true);
    ASSERT_TRUE(view->scrollItemIntoView(item(10), 0, 40));
    layout();
    ASSERT_NE(row(10), nullptr);
    // The y of 0 is the separator's top edge, next to row 9. The row on its other side, 11, is
    // disabled.
    const WidgetPoint sep = QVWidget::convertBetween(row(10), {40, 0}, root());
    press(sep.x, sep.y);
    release(sep.x, sep.y);
    const std::vector<int32_t> now = selected();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(now[0] == 9) << now[0];
}

} // namespace
} // namespace qv::test
