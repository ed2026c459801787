// End to end: a step grid, its value lane and a note grid read from
// resource text into the viewport, laid out, painted, and edited with
// posted pointer and key input, the standard shortcuts and the step menu.
#include <gtest/gtest.h>

#include "seq_fixture.h"
#include "sequencing/note_grid.h"
#include "sequencing/step_grid.h"
#include "sequencing/step_value_lane.h"

namespace qv::test {
namespace {

// Ticks in one sixteenth note. Sixteen of them make 3221225472, past the range of a signed 32-bit
// int, so tick positions need int64_t.
constexpr int64_t kSixteenth = 201326592;

// Tabs carry the nesting: the three editors sit one level under the layout and their properties
// one level deeper. The ids must match the lookups in SetUp.
const char* const kEditors =
    "QVBoxLayout\n\taxis y\n\tQVStepGrid\n\t\tid steps\n\t\toctave-wrap true\n\t\trows-per-octave 12\n"
    "\tQVStepValueLane\n\t\tid lane\n\tQVNoteGrid\n\t\tid notes\n";

class SequencingEndToEnd : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        // A skip in the base SetUp returns from the base alone, so this override has to stop by
        // itself.
        if (IsSkipped()) return;
        box = load(kEditors);
        ASSERT_NE(box, nullptr);
        grid = jx::typedObjectCast<QVStepGrid>(box->getWidget(QVID("steps")));
        lane = jx::typedObjectCast<QVStepValueLane>(box->getWidget(QVID("lane")));
        notes = jx::typedObjectCast<QVNoteGrid>(box->getWidget(QVID("notes")));
        // A null from any of the three casts ends SetUp here, and gtest then does not run the test
        // body.
        ASSERT_TRUE(grid && lane && notes);
        // The owner code.
        grid->setModel(&steps);
        grid->setOnChanged([this] { ++gridChanges; });
        grid->setOnSelectionChanged([this] { ++gridSelections; });
        lane->setGrid(grid);
        lane->setOnChanged([this] { ++laneChanges; });
        notes->setModel(&noteModel);
        notes->visibleSpan = seq::NoteGridModel::kWholeNote;
        notes->setOnChanged([this] { ++noteChanges; });
        LayoutParams laneSize;
        laneSize.prefWidth = 384, laneSize.prefHeight = 60;
        lane->setLayoutParams(laneSize);
        LayoutParams noteSize;
        noteSize.prefWidth = 800, noteSize.prefHeight = 288;
        notes->setLayoutParams(noteSize);
        // The editors ask for 192 + 60 + 288 = 540 of the 600 pixels, so each can have its
        // preferred height.
        box->setRect({0, 0, 800, 600});
        layout();
    }
    WidgetPoint inRoot(QVWidget* w, int32_t x, int32_t y) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + x, r.y + y};
    }
    // Half a cell in from the corner, for cells of 24 by 16. The result is right only after
    // layout, because it starts from the grid's place in the root.
    WidgetPoint cell(int32_t c, int32_t r) const {
        return inRoot(grid, grid->columnX(c) + 12, grid->rowY(r) + 8);
    }
    // Gives one entry per column, with 0 for a column that has no step on the row, so an expected
    // list also shows the gaps.
    std::vector<int> velocities(int row) const {
        std::vector<int> out;
        for (int c = 0; c < steps.stepCount(); ++c) {
            const int32_t i = steps.findStep(c, row);
            out.push_back(i < 0 ? 0 : steps.steps[size_t(i)].velocity);
        }
        return out;
    }
    QVWidget* box = nullptr;
    QVStepGrid* grid = nullptr;
    QVStepValueLane* lane = nullptr;
    QVNoteGrid* notes = nullptr;
    seq::StepEditModel steps{16, 12};
    seq::NoteGridModel noteModel;
    int gridChanges = 0, gridSelections = 0, laneChanges = 0, noteChanges = 0;
};

TEST_F(SequencingEndToEnd, EditorsFromResourceText) {
    EXPECT_EQ(steps.rowsPerOctave, 12);
    EXPECT_EQ(steps.octaveWrap, 1);
    // 1. Laid out and painted.
    EXPECT_EQ(grid->getRect().width, 384);
    EXPECT_EQ(grid->getRect().height, 192);
    EXPECT_EQ(lane->getRect().height, 60);
    EXPECT_EQ(notes->view.rowHeight, 12) << "the note grid refitted to its size";
    rec.list.clear();
    PaintProps props;
    root()->paintRoot(rec.list, props);
    EXPECT_FALSE(fillsOf(grid->look.backgroundColor).empty());
    EXPECT_FALSE(fillsOf(lane->backgroundColor).empty());
    EXPECT_FALSE(fillsOf(notes->whiteRowColor).empty());

    // 2. A run of six steps, then velocities drawn in the lane.
    drag({cell(2, 4), cell(7, 4)});
    EXPECT_EQ(velocities(4), (std::vector<int>{0, 0, 127, 127, 127, 127, 127, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_GE(gridChanges, 1);
    EXPECT_GE(gridSelections, 1) << "the painted steps are selected";
    EXPECT_EQ(lane->row(), 4) << "the lane follows the row of the press";
    const int laneX2 = grid->getRectInRoot().x + grid->columnX(2) + 12;
    const int laneX7 = grid->getRectInRoot().x + grid->columnX(7) + 12;
    const int laneTop = lane->getRectInRoot().y;
    // Just below the middle of the 60 pixel lane, so the value drops under the 127 the steps start
    // with. The drag is level, so both ends must get the same value.
    drag({{laneX2, laneTop + 31}, {laneX7, laneTop + 31}});
    const std::vector<int> drawn = velocities(4);
    EXPECT_EQ(drawn[2], drawn[7]);
    EXPECT_LT(drawn[2], 127);
    EXPECT_GE(laneChanges, 1);

    // 3. Ctrl+Z reaches the grid as "undo" and restores the velocities.
    const int before = gridChanges;
    // kA + 25 is Z. One undo has to restore all six columns, and the grid reports it although the
    // lane drew the values.
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(velocities(4), (std::vector<int>{0, 0, 127, 127, 127, 127, 127, 127, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_GT(gridChanges, before);

    // 4. The step menu's "Reverse".
    steps.setVelocity(2, 4, 10);
    const WidgetPoint at = cell(10, 1);
    later();
    press(at.x, at.y, 3);
    release(at.x, at.y, 3);
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("stepmenu"));
    const int beforeMenu = gridChanges;
    // Index 9 counts the separators as rows too.
    clickAt(rowCentre(menu, 9));
    // The mirror spans all 16 columns, not just the run: column c goes to 15 - c, so the 10 moves
    // from column 2 to 13 and the run's other end from 7 to 8.
    EXPECT_EQ(velocities(4), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 127, 127, 127, 127, 127, 10, 0, 0}))
        << "reversed";
    EXPECT_GT(gridChanges, beforeMenu);

    // 5. The note grid: a click adds a note at the snapped caret, a drag
    // moves it, and two undos leave no note.
    const double ppt = notes->view.pixelsPerTick;
    auto noteX = [&](double sixteenths) { return int(sixteenths * double(kSixteenth) * ppt); };
    // Pitch 60 gives a row, the row gives pixels at 12 each, and the scroll offset is taken off.
    // The 6 aims at the middle of the row.
    const int y60 = int(12 * notes->view.pitchRow[60] - notes->view.scrollY) + 6;
    const WidgetPoint first = inRoot(notes, noteX(2.5), y60);
    click(first.x, first.y);
    ASSERT_EQ(noteModel.notes.size(), 1u);
    EXPECT_EQ(noteModel.notes[0].start, 2 * kSixteenth);
    EXPECT_EQ(noteModel.notes[0].pitch, 60);
    EXPECT_EQ(notes->caretTime, 2 * kSixteenth);
    const int noteEdits = noteChanges;
    EXPECT_GE(noteEdits, 1);
    notes->drawMode = false;
    // Grabbing and dropping half a sixteenth in keeps both points clear of the snap lines. The
    // note moves by two sixteenths, from 2 to 4.
    drag({inRoot(notes, noteX(2.5), y60), inRoot(notes, noteX(4.5), y60)});
    EXPECT_EQ(noteModel.notes[0].start, 4 * kSixteenth);
    EXPECT_GT(noteChanges, noteEdits);
    // The first undo takes back the move, the second the added note.
    tap(key::kA + 25, kModCtrl);
    tap(key::kA + 25, kModCtrl);
    EXPECT_TRUE(noteModel.notes.empty());
    EXPECT_TRUE(noteModel.undoStack.empty());
}

} // namespace
} // namespace qv::test
