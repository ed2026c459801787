// The step grid: geometry with masks and fitting, what a paint records,
// the pointer gestures, keys, menu, clipboard, cursors and callbacks.
#include <gtest/gtest.h>

#include <string>

#include "seq_fixture.h"
#include "sequencing/model/step_cells_text.h"
#include "sequencing/step_grid.h"
#include "ui/core/widget_context.h"

namespace qv::test {
namespace {

using seq::EditStep;
using seq::StepEditModel;

// Sets up a grid of 16 columns by 12 rows at the root's origin, so the grid's own coordinates are
// also root coordinates. The callbacks count into fields, and tests compare counts taken before
// and after an action.
class StepGridTest : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        grid = make<QVStepGrid>({0, 0, 16 * 24, 12 * 16});
        grid->setModel(&model);
        grid->setOnChanged([this] { ++changes; });
        grid->setOnSelectionChanged([this] { ++selections; });
        grid->setOnPreviewRow([this](int32_t r, int32_t v) { previews.push_back({r, v}); });
    }
    // The centre of a cell.
    WidgetPoint cell(int32_t c, int32_t r) const { return {grid->columnX(c) + 12, grid->rowY(r) + 8}; }
    // Sorted by column and then row, so expectations do not depend on the order in which the model
    // keeps its steps. A doubled step would show as a repeated pair.
    std::vector<std::pair<int, int>> cells() const {
        std::vector<std::pair<int, int>> out;
        for (const EditStep& s : model.steps) out.push_back({s.step, s.row});
        std::sort(out.begin(), out.end());
        return out;
    }
    StepEditModel model{16, 12};
    QVStepGrid* grid = nullptr;
    int changes = 0, selections = 0;
    std::vector<std::pair<int, int>> previews;
};

TEST_F(StepGridTest, FittedColumnsAndMaskedRows) {
    grid->fitToSize = true;
    // Fitting shares the width among the columns: 400 / 16 = 25.
    grid->setRect({0, 0, 400, 192});
    EXPECT_EQ(grid->columnX(1), 25);
    EXPECT_EQ(grid->columnX(2), 50);
    grid->setRect({0, 0, 400, 191});
    EXPECT_EQ(grid->stepWidth, 25) << "onResized fits the columns";
    // The two sides differ: left of the grid there is no column, but past the right edge the
    // answer stays at the last one. 5000 / 25 would be 200 and comes back as 15.
    EXPECT_EQ(grid->columnAt(-1), -1);
    EXPECT_EQ(grid->columnAt(399), 15);
    EXPECT_EQ(grid->columnAt(5000), 15);

    grid->fitToSize = false;
    // Fitting has left 25 in stepWidth, so the fixed sizes are put back by hand before the mask is
    // tested.
    grid->stepWidth = 24;
    grid->rowHeight = 16;
    // Bit r shows row r, so rows 0, 2 and 4 are visible. A hidden row has no height and shares its
    // y with the next visible one.
    grid->rowMask = 0b10101;
    EXPECT_EQ(grid->rowY(0), 0);
    EXPECT_EQ(grid->rowY(1), 16);
    EXPECT_EQ(grid->rowY(2), 16) << "row 1 is hidden: no height";
    EXPECT_EQ(grid->rowY(3), 32);
    EXPECT_EQ(grid->totalRowHeight(), 48) << "three rows take all the height";
    // y counts visible bands, not rows: 24 / 16 is band 1, which is row 2, and 47 / 16 is band 2,
    // which is row 4.
    EXPECT_EQ(grid->rowAt(24), 2) << "the middle band";
    EXPECT_EQ(grid->rowAt(47), 4);
    EXPECT_EQ(grid->rowAt(-3), -1);
    grid->rowMask = uint64_t(1) << 40; // shows none of the twelve rows: every row counts
    EXPECT_EQ(grid->totalRowHeight(), 12 * 16);
    PreferredSize size;
    grid->calculateContentPreferredSize(size, {});
    EXPECT_EQ(size.prefWidth, 16 * 24);
    EXPECT_EQ(size.maxHeight, 12 * 16);
}

TEST_F(StepGridTest, LinesRowsAndVelocityColours) {
    paint(grid);
    for (int i = 0; i <= 16; ++i) {
        const uint32_t want = i % 16 == 0 ? 0xff777777u : i % 4 == 0 ? 0xff555555u : 0xff2b2b2bu;
        bool found = false;
        // A later line at the same x overwrites found, so the colour painted last, the one that
        // stays visible, decides.
        for (const RectCommand& r : rec.rects())
            if (r.x == float(grid->columnX(i)) && r.y == 0 && r.w == 1 && r.h == 192)
                found = r.colour == want;
        EXPECT_TRUE(found) << "column line " << i;
    }
    EXPECT_EQ(fillsOf(grid->look.currentRowColor).size(), 1u) << "row 0 is the current row";
    grid->look.highlightCurrentRow = false;
    grid->look.pianoRows = 1;
    grid->look.baseNote = 60;
    paint(grid);
    // Row 11 is the bottom row (pitch 60, C, white); row 10 is C# (black).
    int black = 0;
    for (const RectCommand& r : fillsOf(grid->look.rowAltColor)) black += r.h == 16 ? 1 : 0;
    // Row r has pitch 60 + 11 - r, so the black keys 61, 63, 66, 68 and 70 fall on rows 10, 8, 5,
    // 3 and 1.
    EXPECT_EQ(black, 5);
    bool cSharpBlack = false;
    for (const RectCommand& r : fillsOf(grid->look.rowAltColor)) cSharpBlack |= r.y == float(grid->rowY(10));
    EXPECT_TRUE(cSharpBlack);

    // The three greys lie on a straight line from 120 at velocity 1 to 180 at 127. Velocity 64 is
    // 63 / 126, or half way: 120 + 30 = 150, which is 0x96.
    EXPECT_EQ(grid->velocityColor(127), 0xffb4b4b4u);
    EXPECT_EQ(grid->velocityColor(64), 0xff969696u);
    EXPECT_EQ(grid->velocityColor(1), 0xff787878u);
}

TEST_F(StepGridTest, StepShapesRatchetsSpansAndOutlines) {
    model.addStep(2, 1, 127, false);
    model.setRatchet(2, 1, 3);
    paint(grid);
    const jx::RectF r = grid->stepRect(2, 1, 1);
    // A ratchet of n has n - 1 dividers, the first one n-th of the way across the step's own
    // rectangle rather than the column.
    EXPECT_EQ(fillsOf(grid->look.ratchetLineColor).size(), 2u) << "a ratchet of 3 has two dividers";
    EXPECT_FLOAT_EQ(fillsOf(grid->look.ratchetLineColor)[0].x, r.x + r.width / 3);

    model.clearAll();
    model.addStep(15, 0, 100, true);
    // This flag makes the step two columns wide. In the last column it then runs from x = 362 to
    // 407, past the grid's edge at 384, so the clip has to cut it.
    model.steps.back().flags = 1;
    paint(grid);
    // Each entry holds x, y, width, height and corner radius. The fill comes first and the outline
    // second, and the checks below index by that order.
    const auto shapes = rec.floatsOf(kOpRoundedRect, 5);
    ASSERT_EQ(shapes.size(), 2u) << "fill and selection outline";
    EXPECT_FLOAT_EQ(shapes[0][0], float(grid->columnX(15) + 2));
    EXPECT_FLOAT_EQ(shapes[0][2], float(grid->columnX(17) - 1 - grid->columnX(15) - 2)) << "two columns";
    const auto clips = rec.floatsOf(kOpClipRect, 4);
    ASSERT_FALSE(clips.empty());
    EXPECT_FLOAT_EQ(clips[0][2], 384) << "clipped at the grid's edge";
    // The outline lies outside by half its width, or inside.
    EXPECT_FLOAT_EQ(shapes[1][0], shapes[0][0] - 0.75f);
    // Shapes still holds the earlier paint, so the inner outline is measured against the same fill
    // edge, now 0.75 to the right of it instead of to the left.
    grid->look.outlineOutside = false;
    paint(grid);
    EXPECT_FLOAT_EQ(rec.floatsOf(kOpRoundedRect, 5)[1][0], shapes[0][0] + 0.75f);

    grid->look.cellHeight = 10;
    // Row 3 starts at 48 and (17 - 10) / 2 adds 3.5, so the cell's top is at 51.5.
    const jx::RectF c = grid->stepRect(0, 3, 1);
    EXPECT_FLOAT_EQ(c.height, 10);
    EXPECT_FLOAT_EQ(c.y, float(grid->rowY(3)) + (17 - 10) / 2.0f) << "centred in the row pitch";
    grid->look.cellHeight = 0;
    grid->look.dotShape = 1;
    paint(grid);
    const auto dot = rec.floatsOf(kOpRoundedRect, 5)[0];
    EXPECT_FLOAT_EQ(dot[2], dot[3]) << "a square";
    EXPECT_FLOAT_EQ(dot[4], dot[2] / 2) << "fully rounded";
}

TEST_F(StepGridTest, StepsOnHiddenRowsAreNotPainted) {
    // All three steps are selected, so each one painted should have an outline as well. A hidden
    // row has no height, but a stroke around an empty rectangle could still leave a mark, so
    // strokes are counted too.
    int hooked = 0;
    grid->setOnPaintStep([&](DrawList&, const EditStep&, const jx::RectF&) { ++hooked; });
    model.addStep(0, 0, 100, true);
    model.addStep(1, 1, 100, true);
    model.addStep(2, 2, 100, true);
    grid->rowMask = 0b101;
    paint(grid);
    EXPECT_EQ(hooked, 2) << "the step on row 1 is hidden";
    // The hook draws nothing here, so these two fills are the grid's own: setting a hook does not
    // replace the normal painting.
    EXPECT_EQ(pathFills().size(), 2u);
    EXPECT_EQ(rec.floatsOf(kOpStrokeColor, 1).size(), 2u) << "no outline sliver for the hidden step";
}

TEST_F(StepGridTest, PaintStrokeSpacingRatchetAndShift) {
    const WidgetPoint a = cell(3, 5);
    // Five columns to the right of the first cell, both ends included, gives six steps.
    drag({a, {a.x + 5 * 24, a.y}});
    ASSERT_EQ(model.steps.size(), 6u);
    for (const EditStep& s : model.steps) {
        EXPECT_EQ(s.row, 5);
        EXPECT_EQ(s.velocity, 127);
        EXPECT_TRUE(s.selected);
    }
    // The row is previewed once for the whole stroke, not once for each step it lays down.
    EXPECT_EQ(previews, (std::vector<std::pair<int, int>>{{5, 127}}));
    EXPECT_EQ(model.undoStack.size(), 1u) << "one gesture, one undo step";

    model.clearAll();
    // Dragging down sets the spacing and leaves the row alone: two rows below the press puts a
    // step in every second column, still on row 2.
    drag({cell(0, 2), {cell(0, 2).x + 6 * 24, cell(0, 4).y}});
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{0, 2}, {2, 2}, {4, 2}, {6, 2}})) << "every second";

    model.clearAll();
    // Dragging up sets the ratchet instead: three rows above the press gives a ratchet of 3 in
    // each of the columns 0 to 3.
    drag({cell(0, 6), {cell(3, 3).x, cell(3, 3).y}});
    ASSERT_EQ(model.steps.size(), 4u);
    for (const EditStep& s : model.steps) EXPECT_EQ(s.ratchet, 3);

    model.clearAll();
    // This step lies between the spaced ones at 0, 2 and 4. The stroke has to remember it, because
    // Shift can bring it back while the button is still down.
    model.addStep(1, 2, 40, false);
    press(cell(0, 2).x, cell(0, 2).y);
    move(cell(4, 4).x, cell(4, 4).y);
    EXPECT_EQ(model.findStep(1, 2), -1) << "cleared between the spaced steps";
    // The pointer stays where it is: the key event alone must work the stroke out again.
    key(key::kLeftShift, true, kModShift);
    EXPECT_NE(model.findStep(1, 2), -1) << "Shift keeps the steps between";
    key(key::kLeftShift, false);
    EXPECT_EQ(model.findStep(1, 2), -1) << "releasing Shift clears them again";
    release(cell(4, 4).x, cell(4, 4).y);
}

TEST_F(StepGridTest, EraseFollowsThePathIncludingSkippedCells) {
    for (int c = 0; c < 8; ++c) model.addStep(c, 3, 100, false);
    model.addStep(9, 3, 100, false);
    const size_t before = model.undoStack.size();
    // The press lands on an existing step, which turns the stroke into an eraser. Column 9 lies
    // outside the path and must survive.
    drag({cell(0, 3), cell(7, 3)});
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{9, 3}}));
    EXPECT_EQ(model.undoStack.size(), before + 1);
    // One undo brings back all eight erased steps, 8 + 1 = 9 with the untouched one.
    model.undo();
    EXPECT_EQ(model.steps.size(), 9u);
}

TEST_F(StepGridTest, MoveCopyAndRowKeep) {
    // With painting off, a press on a step picks it up instead of erasing it.
    grid->paintMode = false;
    model.addStep(2, 2, 100, false);
    model.addStep(5, 5, 100, true);
    // The press is on an unselected step, so the selected one at (5, 5) must not be dragged along.
    // The offset is two columns and one row, from (2, 2) to (4, 3).
    drag({cell(2, 2), cell(4, 3)});
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{4, 3}, {5, 5}}))
        << "the unselected step moves alone";

    press(cell(4, 3).x, cell(4, 3).y);
    move(cell(6, 3).x, cell(6, 3).y, kModAlt);
    EXPECT_EQ(grid->getCursor().kind, 13) << "copy";
    // Alt is still held at the release, so the original stays at (4, 3) and the copy lands on (6,
    // 3).
    release(cell(6, 3).x, cell(6, 3).y, 1, kModAlt);
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{4, 3}, {5, 5}, {6, 3}}));

    press(cell(6, 3).x, cell(6, 3).y);
    EXPECT_EQ(grid->getCursor().kind, 18) << "grabbing";
    // The pointer goes two columns right and four rows down, but with Shift only the columns
    // count: (6, 3) becomes (8, 3).
    move(cell(8, 7).x, cell(8, 7).y, kModShift);
    release(cell(8, 7).x, cell(8, 7).y, 1, kModShift);
    EXPECT_NE(model.findStep(8, 3), -1) << "Shift keeps the row";
    EXPECT_EQ(grid->getCursor().kind, 0);
}

TEST_F(StepGridTest, RubberBandModesAndLostCapture) {
    for (int c = 0; c < 4; ++c) model.addStep(c, 1, 100, c == 0);
    // Paint mode is still on. With Ctrl or Shift held the press starts a rubber band instead of a
    // stroke, even on top of a step.
    drag({cell(0, 1), cell(2, 1)}, kModCtrl);
    EXPECT_FALSE(model.steps[0].selected) << "Ctrl toggles";
    EXPECT_TRUE(model.steps[1].selected);
    EXPECT_TRUE(model.steps[2].selected);
    drag({cell(3, 0), cell(3, 2)}, kModShift);
    EXPECT_TRUE(model.steps[1].selected) << "Shift adds";
    EXPECT_TRUE(model.steps[3].selected);
    const size_t undo = model.undoStack.size();

    model.deselectAll();
    press(cell(0, 0).x, cell(0, 0).y, 1, kModShift);
    move(cell(3, 3).x, cell(3, 3).y, kModShift);
    EXPECT_EQ(grid->gesture(), QVStepGrid::Gesture::RubberBand);
    // Taking the capture away in the middle of the band must drop the gesture, not finish it: the
    // band covers all four steps, yet none may end up selected.
    QVWidget::releaseCaptureIfHeld(grid);
    EXPECT_EQ(grid->gesture(), QVStepGrid::Gesture::None);
    EXPECT_EQ(model.selectedCount(), 0) << "a lost capture selects nothing";
    // The button comes up after the gesture has ended and must not add an undo entry.
    release(cell(3, 3).x, cell(3, 3).y);
    EXPECT_EQ(model.undoStack.size(), undo) << "selection makes no undo step";
}

TEST_F(StepGridTest, KeysDeleteMoveAndMaskedDownInOneUndoStep) {
    model.addStep(1, 0, 100, true);
    grid->setFocusedWidget(grid, 2);
    tap(key::kRight);
    EXPECT_NE(model.findStep(2, 0), -1);
    grid->rowMask = 0b10101;
    const size_t undo = model.undoStack.size();
    // Down goes to the next visible row, so the step moves from 0 to 2. Moving a row at a time
    // would leave two undo entries, or stop on the hidden row.
    tap(key::kDown);
    EXPECT_NE(model.findStep(2, 2), -1) << "row 1 is hidden: the step lands on row 2";
    EXPECT_EQ(model.undoStack.size(), undo + 1) << "one press, one undo step";
    model.undo();
    EXPECT_NE(model.findStep(2, 0), -1) << "undo goes straight back to row 0";
    // Backspace works on the selection, so everything is selected first, whatever the undo left
    // selected.
    model.selectAll();
    key(14, true);
    EXPECT_TRUE(model.steps.empty()) << "Backspace deletes";
    model.addStep(0, 0, 100, true);
    tap(key::kDel);
    EXPECT_TRUE(model.steps.empty());
    model.addStep(0, 0, 100, true);
    tap(key::kUp, kModShift);
    EXPECT_NE(model.findStep(0, 0), -1) << "arrows with modifiers are not moves";
}

TEST_F(StepGridTest, KeysDuringAGestureAreLeftAlone) {
    grid->paintMode = false;
    model.addStep(1, 1, 100, true);
    grid->setFocusedWidget(grid, 2);
    press(cell(1, 1).x, cell(1, 1).y);
    move(cell(3, 1).x, cell(3, 1).y);
    // Right and Ctrl+Z arrive in the middle of the drag. If Right moved the step as well, it would
    // not land on column 1 + 3 = 4. An undo here would take back a gesture that is still open.
    tap(key::kRight);
    key(key::kA + 25, true, kModCtrl, 'z');
    key(key::kA + 25, false, kModCtrl, 'z');
    EXPECT_TRUE(model.dragActive) << "the drag goes on";
    move(cell(4, 1).x, cell(4, 1).y);
    release(cell(4, 1).x, cell(4, 1).y);
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{4, 1}}));
    model.undo();
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{1, 1}})) << "the whole gesture is one step";
}

TEST_F(StepGridTest, MenuItemsDisabledStatesAndChips) {
    // The menu items are shared by all grids. Their disabled flags are brought up to date when a
    // grid opens the menu, so tests read them after that.
    MenuItemSource& source = QVStepGrid::menuSource();
    const char* const texts[] = {"Cut",
                                 "Copy",
                                 "Paste",
                                 "Delete",
                                 "-",
                                 "Select All",
                                 "Invert Selection",
                                 "Duplicate",
                                 "-",
                                 "Reverse",
                                 "Flatten",
                                 "Shift Left",
                                 "Shift Right",
                                 "Transpose Up",
                                 "Transpose Down",
                                 "-",
                                 "Clear Pattern"};
    // Separators count as children, and the indices used for clicks elsewhere, such as 2 for Paste
    // and 9 for Reverse, rely on this order.
    ASSERT_EQ(source.rootItem().childCount(), 17);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(source.rootItem().childAt(i)->text.sv(), texts[i]) << i;
    auto item = [&](int i) { return source.rootItem().childAt(i); };
    // Bit 32 stands for Ctrl and the low bits hold the key. The codes follow the alphabet from A
    // at 69: C is 71, V is 90 and X is 92.
    EXPECT_EQ(item(0)->userValue, (uint64_t(1) << 32) | 92u) << "Ctrl+X";
    EXPECT_EQ(item(1)->userValue, (uint64_t(1) << 32) | 71u);
    EXPECT_EQ(item(2)->userValue, (uint64_t(1) << 32) | 90u);
    EXPECT_EQ(item(3)->userValue, 20u) << "Delete";
    EXPECT_EQ(item(5)->userValue, (uint64_t(1) << 32) | 69u);
    EXPECT_EQ(item(0)->id, QVID("cut"));
    EXPECT_EQ(item(16)->id, QVID("clear"));

    model.addStep(0, 0, 100, false);
    WidgetEvent e(kEventContextMenu);
    e.x = cell(3, 4).x, e.y = cell(3, 4).y;
    grid->onEvent(e);
    ASSERT_NE(topMenu(), nullptr);
    EXPECT_EQ(topMenu()->id, QVID("stepmenu"));
    EXPECT_TRUE(item(0)->hasFlag(kItemDisabled)) << "nothing selected";
    EXPECT_TRUE(item(2)->hasFlag(kItemDisabled)) << "empty clipboard";
    EXPECT_FALSE(item(5)->hasFlag(kItemDisabled));
    // Reverse needs no selection, unlike Cut.
    EXPECT_FALSE(item(9)->hasFlag(kItemDisabled));
    EXPECT_EQ(grid->contextColumn, 3);
    EXPECT_EQ(grid->contextRow, 4);
    topMenu()->close();
}

TEST_F(StepGridTest, ClipboardCopyAndBothPastes) {
    model.addStep(4, 6, 90, true);
    grid->setFocusedWidget(grid, 2);
    key(key::kA + 2, true, kModCtrl, 'c');
    key(key::kA + 2, false, kModCtrl, 'c');
    // A search that starts and ends at position 0 tests for a prefix. The text begins with version
    // 2, one cell, column 4 and row 6.
    EXPECT_EQ(clipboard.text.rfind("QVSTEPCELLS 2 1 4 6 ", 0), 0u) << clipboard.text;
    model.clearAll();
    key(key::kA + 21, true, kModCtrl, 'v');
    key(key::kA + 21, false, kModCtrl, 'v');
    // The step was copied from (4, 6), but a keyboard paste ignores both that place and the
    // pointer.
    EXPECT_EQ(cells(), (std::vector<std::pair<int, int>>{{0, 0}})) << "keyboard paste at column 0, row 0";

    WidgetEvent menu(kEventContextMenu);
    menu.x = cell(7, 2).x, menu.y = cell(7, 2).y;
    grid->onEvent(menu);
    ASSERT_NE(topMenu(), nullptr);
    // The paste uses the cell recorded when the menu opened, not the place of this click on the
    // menu row.
    clickAt(rowCentre(topMenu(), 2));
    EXPECT_NE(model.findStep(7, 2), -1) << "menu paste at the cell under the pointer";
}

TEST_F(StepGridTest, ClipboardTextsPastTheBoundAreNotRead) {
    // Valid step cells either way; only the trailing spacing differs.
    const std::string cells = "QVSTEPCELLS 1 1 0 0 0 0 90 0 1 0";
    // The model's own clipboard is emptied first, so the text alone decides whether Paste is
    // enabled. The menu is closed again so that the next call opens a fresh one.
    auto pasteEnabledWith = [&](size_t spacing) {
        model.clipboard.clear();
        clipboard.text = cells + std::string(spacing, ' ');
        WidgetEvent e(kEventContextMenu);
        e.x = cell(1, 1).x, e.y = cell(1, 1).y;
        grid->onEvent(e);
        const bool enabled = !QVStepGrid::menuSource().rootItem().childAt(2)->hasFlag(kItemDisabled);
        if (topMenu()) topMenu()->close();
        return enabled;
    };
    EXPECT_TRUE(pasteEnabledWith(seq::kMaxStepCellsTextBytes - cells.size()));
    // One byte over refuses the text as a whole. Cutting it at the bound would drop just a space
    // and still leave valid cells, so Paste would be enabled.
    EXPECT_FALSE(pasteEnabledWith(seq::kMaxStepCellsTextBytes - cells.size() + 1));
    EXPECT_TRUE(model.clipboard.empty());
    grid->setFocusedWidget(grid, 2);
    // The text that is one byte too long is still on the clipboard from the last call.
    key(key::kA + 21, true, kModCtrl, 'v');
    key(key::kA + 21, false, kModCtrl, 'v');
    EXPECT_TRUE(model.steps.empty()) << "the keyboard paste reads within the same bound";
}

TEST_F(StepGridTest, CursorsAndCallbacks) {
    EXPECT_EQ(grid->getCursor().kind, 9) << "crosshair in paint mode";
    // The cursor is chosen from the current key states, so setting the state is enough and no key
    // event is sent. It must be cleared again before the strokes below, which run without Ctrl.
    WidgetContext::current()->keyStates[key::kRightCtrl].word = 0x0100;
    EXPECT_EQ(grid->getCursor().kind, 0);
    WidgetContext::current()->keyStates[key::kRightCtrl].word = 0;
    press(cell(0, 0).x, cell(0, 0).y);
    const int afterPress = changes;
    EXPECT_GE(afterPress, 1);
    EXPECT_GE(selections, 1);
    move(cell(2, 0).x, cell(2, 0).y);
    EXPECT_GT(changes, afterPress) << "each editing event reports";
    release(cell(2, 0).x, cell(2, 0).y);
    const int before = changes;
    move(cell(5, 5).x, cell(5, 5).y);
    EXPECT_EQ(changes, before) << "a plain move edits nothing";
    int painted = 0;
    std::vector<jx::RectF> rects;
    grid->setOnPaintStep([&](DrawList&, const EditStep&, const jx::RectF& r) {
        ++painted;
        rects.push_back(r);
    });
    paint(grid);
    // The stroke covered columns 0 to 2, one call for each step. The rectangle passed on is the
    // step's own, 2 pixels inside its column.
    EXPECT_EQ(painted, 3);
    EXPECT_FLOAT_EQ(rects[0].x, float(grid->columnX(0) + 2));
}

TEST_F(StepGridTest, WithoutAModelNothingIsDrawnOrHandled) {
    grid->setModel(nullptr);
    paint(grid);
    // Without a model even the background is left out.
    EXPECT_TRUE(rec.opcodes().empty());
    WidgetEvent e(kEventMouseDown);
    e.target = grid, e.button = 1;
    // The press is reported as not handled, so the return value must stay false without a model.
    EXPECT_FALSE(grid->onEvent(e));
}

} // namespace
} // namespace qv::test
